// The one choice between the two families of system calls, and the one type
// that carries a text to them. Inside the program every path and every name
// is UTF-8; the NT family takes them as UTF-16 through the W calls, Windows
// 95, 98 and Me in the ANSI code page through the A calls. Only this module,
// the file system's and the window texts' know both families; the engine
// never calls an A or W file function itself.
#pragma once
#include <windows.h>

// Enough for a command line or an expanded folder; paths are far shorter.
const unsigned SYSTEM_TEXT_UNITS = 1024;

// A text as the chosen family of calls takes it: wide on the NT family,
// ANSI (up to two bytes a unit) on Windows 9x. Always terminated.
struct SystemText {
    union {
        WCHAR wide[SYSTEM_TEXT_UNITS];
        char ansi[2 * SYSTEM_TEXT_UNITS];
    };
};

// Chooses the family once, from GetVersion's platform bit.
void chooseSystemCalls(DWORD version);
bool usesWideCalls();

// A path or name for a system call. UTF-8 that does not decode, a text too
// long, and on Windows 9x a character the ANSI code page cannot hold exactly
// (a best fit, such as a fullwidth '\' becoming '\', is refused too) give false.
bool toSystemPath(const char* utf8, SystemText& text);

// A text only to be shown: never refused; what cannot be shown becomes a
// replacement character, and an over-long text is cut.
void toShownText(const char* utf8, SystemText& text);

// A text the system gave, in the chosen family, as UTF-8 into size bytes,
// terminated. False when it does not fit or does not convert.
bool fromSystemText(const SystemText& text, char* utf8, unsigned size);
bool fromWideText(const WCHAR* wide, int count, char* utf8, unsigned size);
bool fromAnsiText(const char* ansi, int count, char* utf8, unsigned size);
