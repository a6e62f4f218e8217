#include "path_text.h"
#include "../stub/bytes.h"

const char* fileNamePart(const char* path)
{
    const char* part = path;
    if (path[0] == 0) return path;
    for (const char* scan = path + 1; *scan; ++scan)
        if (isPathSeparator(*scan)) part = scan + 1;
    return part;
}

void addTrailingSeparator(char* path, unsigned size)
{
    unsigned length = textLength(path);
    if (length > 0 && isPathSeparator(path[length - 1])) return;
    if (length + 2 > size) return;
    path[length] = '\\';
    path[length + 1] = 0;
}

void stripTrailingSeparator(char* path)
{
    unsigned length = textLength(path);
    if (length > 2 && path[length - 1] == '\\' && path[length - 2] != '\\' && path[length - 2] != ':')
        path[length - 1] = 0;
}

static char upperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Nothing but dots and spaces, two dots or more: Windows drops trailing dots
// and spaces from a component, so "... " may walk up like "..".
static bool isDotsComponent(const char* start, const char* end)
{
    unsigned dots = 0;
    for (const char* c = start; c < end; ++c) {
        if (*c == '.') ++dots;
        else if (*c != ' ') return false;
    }
    return dots >= 2;
}

// The DOS device names are reserved in every folder, with any extension:
// "con.txt" below the unzip folder opens the console, not a file.
static bool isDeviceComponent(const char* start, const char* end)
{
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    const char* baseEnd = start;
    while (baseEnd < end && *baseEnd != '.') ++baseEnd;
    while (baseEnd > start && baseEnd[-1] == ' ') --baseEnd;
    unsigned length = static_cast<unsigned>(baseEnd - start);
    if (length == 4 && baseEnd[-1] >= '1' && baseEnd[-1] <= '9') {
        char a = upperCase(start[0]), b = upperCase(start[1]), c = upperCase(start[2]);
        if ((a == 'C' && b == 'O' && c == 'M') || (a == 'L' && b == 'P' && c == 'T')) return true;
    }
    for (const char* device : devices) {
        unsigned i = 0;
        while (i < length && device[i] && upperCase(start[i]) == device[i]) ++i;
        if (i == length && device[i] == 0) return true;
    }
    return false;
}

bool isUnsafeEntryName(const char* name)
{
    // Joining drops one leading separator; whatever is left must be relative.
    if (isPathSeparator(name[0])) ++name;
    if (name[0] == 0 || isPathSeparator(name[0])) return true;
    for (const char* c = name; *c; ++c)
        if (*c == ':') return true;
    const char* component = name;
    for (;;) {
        const char* end = component;
        while (*end && !isPathSeparator(*end)) ++end;
        if (isDotsComponent(component, end) || isDeviceComponent(component, end)) return true;
        if (*end == 0) return false;
        component = end + 1;
    }
}

bool joinEntryPath(char* target, unsigned size, const char* folder, const char* name)
{
    unsigned length = 0;
    if (folder[0]) {
        for (; folder[length]; ++length) {
            if (length + 1 >= size) { target[0] = 0; return false; }
            target[length] = folder[length];
        }
        if (!isPathSeparator(target[length - 1])) {
            if (length + 1 >= size) { target[0] = 0; return false; }
            target[length++] = '\\';
        }
        if (isPathSeparator(name[0])) ++name;
    }
    for (; *name; ++name) {
        if (length + 1 >= size) { target[0] = 0; return false; }
        target[length++] = *name;
    }
    target[length] = 0;
    for (unsigned i = 0; i < length; ++i)
        if (target[i] == '/') target[i] = '\\';
    return true;
}

bool isFolderAtOrAbove(const char* folder, const char* known)
{
    if (folder[0] == 0) return false;
    for (; *folder; ++folder, ++known)
        if (*folder != *known) return false;
    return *known == 0 || *known == '\\';
}
