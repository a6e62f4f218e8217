#include "name_rule.h"
#include "../base/utf8.h"

static bool isSeparator(wchar_t c)
{
    return c == '\\' || c == '/';
}

// Characters that Windows' best-fit tables turn into a dot: a component of
// them becomes ".." once a name passes through an ANSI call.
static bool isDot(wchar_t c)
{
    return c == '.' || c == 0xFF0E || c == 0x2024 || c == 0xFE52;
}

// Characters that Windows' best-fit tables turn into a separator, a colon or
// a reserved character: refused everywhere, whatever the system's calls.
static bool isLookAlike(wchar_t c)
{
    static const wchar_t lookAlikes[] = {
        0xFF02, 0xFF0A, 0xFF0F, 0xFF1A, 0xFF1C, 0xFF1E, 0xFF1F, 0xFF3C, 0xFF5C,  // fullwidth " * / : < > ? \ |
        0x2215, 0x2216, 0x2044, 0xFE68, 0xFE55, 0x02D0, 0x2236,                  // slashes and colons
        0x02BA, 0x201C, 0x201D, 0x201E, 0x2033, 0x3003, 0x2039, 0x203A, 0x2217,   // quotes, angles, star
    };
    for (wchar_t lookAlike : lookAlikes)
        if (c == lookAlike) return true;
    return false;
}

static wchar_t upperCase(wchar_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<wchar_t>(c - 'a' + 'A') : c;
}

// Nothing but dots and spaces, two dots or more: Windows drops trailing dots
// and spaces from a component, so "... " may walk up like "..".
static bool climbsUp(const wchar_t* start, const wchar_t* end)
{
    unsigned dots = 0;
    for (const wchar_t* c = start; c < end; ++c) {
        if (isDot(*c)) ++dots;
        else if (*c != ' ') return false;
    }
    return dots >= 2;
}

// Windows strips a trailing dot or space, so "a." and "a" would land on one
// file; "." alone stays allowed, since it names the folder it stands in.
static bool endsInDotOrSpace(const wchar_t* start, const wchar_t* end)
{
    if (end == start || (end - start == 1 && *start == '.')) return false;
    return isDot(end[-1]) || end[-1] == ' ';
}

// The digits that complete COM and LPT: 1 to 9, and the superscripts one,
// two and three, which Windows reads as 1, 2 and 3.
static bool isPortDigit(wchar_t c)
{
    return (c >= '1' && c <= '9') || c == 0xB9 || c == 0xB2 || c == 0xB3;
}

static bool startsWith(const wchar_t* start, const char* prefix)
{
    for (unsigned i = 0; prefix[i]; ++i)
        if (upperCase(start[i]) != static_cast<wchar_t>(prefix[i])) return false;
    return true;
}

static unsigned asciiLength(const char* text)
{
    unsigned length = 0;
    while (text[length]) ++length;
    return length;
}

// The DOS device names are reserved in every folder, with any extension:
// "con.txt" below the unzip folder opens the console, not a file.
static bool namesDevice(const wchar_t* start, const wchar_t* end)
{
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    const wchar_t* baseEnd = start;
    while (baseEnd < end && *baseEnd != '.') ++baseEnd;
    while (baseEnd > start && baseEnd[-1] == ' ') --baseEnd;
    unsigned length = static_cast<unsigned>(baseEnd - start);
    if (length == 4 && isPortDigit(start[3]) && (startsWith(start, "COM") || startsWith(start, "LPT"))) return true;
    for (const char* device : devices)
        if (length == asciiLength(device) && startsWith(start, device)) return true;
    return false;
}

static bool isReservedCharacter(wchar_t c)
{
    return c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
}

// A high surrogate not followed by a low one, or a low one on its own.
static bool hasLoneSurrogate(const wchar_t* name, const wchar_t* end)
{
    for (const wchar_t* c = name; c < end; ++c) {
        bool high = *c >= 0xD800 && *c <= 0xDBFF, low = *c >= 0xDC00 && *c <= 0xDFFF;
        if (high && c + 1 < end && c[1] >= 0xDC00 && c[1] <= 0xDFFF) ++c;
        else if (high || low) return true;
    }
    return false;
}

NameFault entryNameFault(const wchar_t* name, unsigned length)
{
    const wchar_t* end = name + length;
    for (const wchar_t* c = name; c < end; ++c)
        if (*c < 0x20) return NAME_CONTROL_BYTE;
    if (hasLoneSurrogate(name, end)) return NAME_NOT_UNICODE;
    // Joining drops one leading separator; whatever is left must be relative.
    if (name < end && isSeparator(*name)) ++name;
    if (name == end) return NAME_EMPTY;
    if (isSeparator(*name)) return NAME_ABSOLUTE;
    for (const wchar_t* c = name; c < end; ++c) {
        if (*c == ':') return NAME_COLON;
        if (isReservedCharacter(*c)) return NAME_RESERVED_CHARACTER;
        if (isLookAlike(*c)) return NAME_LOOK_ALIKE;
    }
    const wchar_t* component = name;
    for (;;) {
        const wchar_t* componentEnd = component;
        while (componentEnd < end && !isSeparator(*componentEnd)) ++componentEnd;
        if (climbsUp(component, componentEnd)) return NAME_CLIMBS;
        if (endsInDotOrSpace(component, componentEnd)) return NAME_TRAILING_DOT_OR_SPACE;
        if (namesDevice(component, componentEnd)) return NAME_DEVICE;
        if (componentEnd == end) return NAME_SAFE;
        component = componentEnd + 1;
    }
}

NameFault utf8NameFault(const char* name, unsigned length)
{
    wchar_t units[NAME_RULE_UNITS];
    int count = utf8ToUtf16(name, length, units, NAME_RULE_UNITS);
    if (count == UTF_INVALID) return NAME_NOT_UNICODE;
    return entryNameFault(units, static_cast<unsigned>(count));
}
