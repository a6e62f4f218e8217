// Bounds for texts formatted with an inserted name: the name is cut so that
// the formatted text always fits its buffer.
#pragma once

// Most characters of a name that can go into the first %s of format so that
// the result fits size bytes with its terminator, every other conversion
// counted at its widest (11 characters, "-2147483648"). -1 when even the
// format with an empty name might not fit: then it must not be formatted.
int insertRoom(const char* format, unsigned size);

// The bytes of text a message shows of a name: as many characters as a path
// holds (PATH_CHARACTER_LIMIT UTF-16 units of its UTF-8, a sequence never
// split there), and at most maxLength bytes.
unsigned shownNameLength(const char* text, unsigned maxLength);

// Copies at most maxLength characters of source and a terminator;
// destination holds maxLength + 1 bytes.
void copyTextCut(char* destination, const char* source, unsigned maxLength);
