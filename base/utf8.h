// UTF-8 and UTF-16, both ways, with no help from the system: Windows 95
// lacks CP_UTF8, and the system's decoders differ in what they let through.
// Paths and names are UTF-8 inside the program; the file-system layer turns
// them into what the system's calls take. UTF-16 units are held in wchar_t:
// 16 bits on Windows, and wide enough on the host, where the pure code is
// tested.
#pragma once

const int UTF_INVALID = -1;

// Decodes length bytes of UTF-8 into at most capacity UTF-16 units; writes
// no terminator. Strict: an overlong form, an encoded surrogate, a code point
// beyond U+10FFFF, a stray or a missing continuation byte give UTF_INVALID,
// as does output that would not fit. With replaceInvalid each such byte
// becomes U+FFFD instead, for a text that is only shown.
int utf8ToUtf16(const char* text, unsigned length, wchar_t* units, unsigned capacity, bool replaceInvalid = false);

// Encodes count UTF-16 units as UTF-8 into at most capacity bytes; writes no
// terminator. A lone surrogate, or output that would not fit, gives UTF_INVALID.
int utf16ToUtf8(const wchar_t* units, unsigned count, char* text, unsigned capacity);
