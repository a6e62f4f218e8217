#include "name_rule.h"
#include "path_text.h"
#include "../base/bytes.h"

static char upperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Nothing but dots and spaces, two dots or more: Windows drops trailing dots
// and spaces from a component, so "... " may walk up like "..".
static bool climbsUp(const char* start, const char* end)
{
    unsigned dots = 0;
    for (const char* c = start; c < end; ++c) {
        if (*c == '.') ++dots;
        else if (*c != ' ') return false;
    }
    return dots >= 2;
}

// Windows strips a trailing dot or space, so "a." and "a" would land on one
// file; "." alone stays allowed, since it names the folder it stands in.
static bool endsInDotOrSpace(const char* start, const char* end)
{
    if (end == start || (end - start == 1 && *start == '.')) return false;
    return end[-1] == '.' || end[-1] == ' ';
}

// The digits that complete COM and LPT: 1 to 9, and the superscripts of the
// Windows code pages (0xB9, 0xB2, 0xB3), which Windows reads as 1, 2 and 3.
static bool isPortDigit(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    return (b >= '1' && b <= '9') || b == 0xB9 || b == 0xB2 || b == 0xB3;
}

static bool startsWith(const char* start, const char* prefix)
{
    for (unsigned i = 0; prefix[i]; ++i)
        if (upperCase(start[i]) != prefix[i]) return false;
    return true;
}

// The DOS device names are reserved in every folder, with any extension:
// "con.txt" below the unzip folder opens the console, not a file.
static bool namesDevice(const char* start, const char* end)
{
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    const char* baseEnd = start;
    while (baseEnd < end && *baseEnd != '.') ++baseEnd;
    while (baseEnd > start && baseEnd[-1] == ' ') --baseEnd;
    unsigned length = static_cast<unsigned>(baseEnd - start);
    if (length == 4 && isPortDigit(start[3]) && (startsWith(start, "COM") || startsWith(start, "LPT"))) return true;
    for (const char* device : devices)
        if (length == textLength(device) && startsWith(start, device)) return true;
    return false;
}

bool isLeadByte(const LeadBytes& leadBytes, unsigned char byte)
{
    return (leadBytes.bits[byte / 8] >> (byte % 8)) & 1;
}

void markLeadByte(LeadBytes& leadBytes, unsigned char byte)
{
    leadBytes.bits[byte / 8] = static_cast<unsigned char>(leadBytes.bits[byte / 8] | 1 << (byte % 8));
}

// No double-byte code page has a trail byte below 0x40, where ':' and every
// reserved character but '|' lie: such a byte after a lead byte is tested.
static bool isTrailByte(char c)
{
    return static_cast<unsigned char>(c) >= 0x40;
}

static bool isReservedCharacter(char c)
{
    return c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*';
}

NameFault entryNameFault(const char* name, unsigned length, const LeadBytes& leadBytes)
{
    const char* end = name + length;
    for (const char* c = name; c < end; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) return NAME_CONTROL_BYTE;
    // Joining drops one leading separator; whatever is left must be relative.
    if (name < end && isPathSeparator(*name)) ++name;
    if (name == end) return NAME_EMPTY;
    if (isPathSeparator(*name)) return NAME_ABSOLUTE;
    for (const char* c = name; c < end; ++c) {
        if (isLeadByte(leadBytes, static_cast<unsigned char>(*c)) && c + 1 < end && isTrailByte(c[1])) {
            ++c;
            continue;
        }
        if (*c == ':') return NAME_COLON;
        if (isReservedCharacter(*c)) return NAME_RESERVED_CHARACTER;
    }
    // The separator tests and the component tests below stay byte-wise: they
    // see every separator Windows sees (a trail byte '\\' included) and more,
    // so a name can only be refused more often for it, never slip past.
    const char* component = name;
    for (;;) {
        const char* componentEnd = component;
        while (componentEnd < end && !isPathSeparator(*componentEnd)) ++componentEnd;
        if (climbsUp(component, componentEnd)) return NAME_CLIMBS;
        if (endsInDotOrSpace(component, componentEnd)) return NAME_TRAILING_DOT_OR_SPACE;
        if (namesDevice(component, componentEnd)) return NAME_DEVICE;
        if (componentEnd == end) return NAME_SAFE;
        component = componentEnd + 1;
    }
}
