#include "volume_names.h"
#include "path_text.h"
#include "../base/bytes.h"

static const char LABEL_PREFIX[] = "PKBACK#";
static const unsigned LABEL_PREFIX_LENGTH = 7;

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

uint16_t diskNumberFromLabel(const char* label)
{
    // A shorter label differs at its terminator, before any byte past it is read.
    for (unsigned i = 0; i < LABEL_PREFIX_LENGTH; ++i)
        if (label[i] != LABEL_PREFIX[i]) return NO_USABLE_LABEL;
    const char* scan = label;
    while (*scan && *scan != ' ' && *scan != '.') ++scan;
    if (!*scan) return NO_USABLE_LABEL;
    while (*scan && !isDigit(*scan)) ++scan;
    if (!*scan) return NO_USABLE_LABEL;
    uint16_t number = 0;
    for (; isDigit(*scan); ++scan) number = static_cast<uint16_t>(number * 10 + (*scan - '0'));
    return number;
}

// The extension is that of the file name: a dot in a folder name does not count.
unsigned extensionStart(const char* path, unsigned length)
{
    for (unsigned i = length; i > 0; --i) {
        if (isPathSeparator(path[i - 1])) break;
        if (path[i - 1] == '.') return i - 1;
    }
    return length;
}

void makeVolumePath(char* destination, const char* path, bool exe)
{
    unsigned length = 0;
    while (path[length] && length < NAME_BUFFER_SIZE - 1) ++length;
    unsigned end = extensionStart(path, length);
    copyBytes(destination, path, end);
    copyBytes(destination + end, exe ? ".EXE" : ".ZIP", 5);
}
