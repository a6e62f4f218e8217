/*
 * Converts UTF-8 texts to and from the form the chosen family of system calls takes.
 * chooseSystemCalls must run first: it sets the static flag that every other function reads to
 * choose between the wide and the ANSI buffer of a SystemText. Paths go through a strict
 * conversion that refuses what does not convert exactly, while texts only to be shown are cut and
 * patched until they convert.
 */
#include "system_text.h"
#include "utf8.h"
#include "bytes.h"

static bool wideCalls;

void chooseSystemCalls(DWORD version)
{
    // The high bit of GetVersion's result is set on Windows 95, 98 and Me, so only with it clear
    // are the W calls used.
    wideCalls = !(version & 0x80000000);
}

bool usesWideCalls()
{
    return wideCalls;
}

// UTF-16 into the ANSI code page, exactly: converted back, it must give the
// same units. Windows before 2000 may not know WC_NO_BEST_FIT_CHARS; the
// comparison alone refuses every best fit there.
static bool wideToAnsiExactly(const WCHAR* wide, int count, char* ansi, int size)
{
    int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, ansi, size - 1, 0, 0);
    if (length == 0 && GetLastError() == ERROR_INVALID_FLAGS)
        length = WideCharToMultiByte(CP_ACP, 0, wide, count, ansi, size - 1, 0, 0);
    // Zero output counts as failure only when there was input; an empty text keeps length 0, and
    // the round trip below then compares nothing.
    if (length == 0 && count > 0) return false;
    WCHAR back[SYSTEM_TEXT_UNITS];
    if (MultiByteToWideChar(CP_ACP, 0, ansi, length, back, SYSTEM_TEXT_UNITS) != count) return false;
    if (!equalBytes(back, wide, static_cast<unsigned>(count) * sizeof(WCHAR))) return false;
    ansi[length] = 0;
    return true;
}

bool toSystemPath(const char* utf8, SystemText& text)
{
    WCHAR wide[SYSTEM_TEXT_UNITS];
    int count = utf8ToUtf16(utf8, textLength(utf8), wide, SYSTEM_TEXT_UNITS - 1);
    if (count == UTF_INVALID) return false;
    if (!wideCalls) return wideToAnsiExactly(wide, count, text.ansi, sizeof text.ansi);
    copyBytes(text.wide, wide, static_cast<unsigned>(count) * sizeof(WCHAR));
    text.wide[count] = 0;
    return true;
}

void toShownText(const char* utf8, SystemText& text)
{
    unsigned length = textLength(utf8);
    WCHAR wide[SYSTEM_TEXT_UNITS];
    // With replaceInvalid set, only output that overflows the buffer gives UTF_INVALID, so each
    // pass drops an eighth of the bytes plus one until the text fits: 2000 bytes become 1749, then
    // 1530.
    int count;
    // A text cut inside a sequence shows a replacement character at the cut.
    while ((count = utf8ToUtf16(utf8, length, wide, SYSTEM_TEXT_UNITS - 1, true)) == UTF_INVALID)
        length -= length / 8 + 1;
    if (wideCalls) {
        copyBytes(text.wide, wide, static_cast<unsigned>(count) * sizeof(WCHAR));
        text.wide[count] = 0;
        return;
    }
    int written = WideCharToMultiByte(CP_ACP, 0, wide, count, text.ansi, sizeof text.ansi - 1, 0, 0);
    text.ansi[written > 0 ? written : 0] = 0;
}

bool fromWideText(const WCHAR* wide, int count, char* utf8, unsigned size)
{
    if (count < 0) count = lstrlenW(wide);
    int length = utf16ToUtf8(wide, static_cast<unsigned>(count), utf8, size - 1);
    if (length == UTF_INVALID) return false;
    utf8[length] = 0;
    return true;
}

bool fromAnsiText(const char* ansi, int count, char* utf8, unsigned size)
{
    if (count < 0) count = static_cast<int>(textLength(ansi));
    WCHAR wide[SYSTEM_TEXT_UNITS];
    int units = MultiByteToWideChar(CP_ACP, 0, ansi, count, wide, SYSTEM_TEXT_UNITS);
    if (units == 0 && count > 0) return false;
    return fromWideText(wide, units, utf8, size);
}

bool fromSystemText(const SystemText& text, char* utf8, unsigned size)
{
    return wideCalls ? fromWideText(text.wide, -1, utf8, size) : fromAnsiText(text.ansi, -1, utf8, size);
}
