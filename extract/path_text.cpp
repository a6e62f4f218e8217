/*
 * Path helpers that work on text alone: finding the file-name part, adding or removing a final
 * separator, joining the unzip folder with an entry name, and comparing a folder against a known
 * one.
 */
#include "path_text.h"
#include "../base/bytes.h"

const char* fileNamePart(const char* path)
{
    const char* part = path;
    if (path[0] == 0) return path;
    // The scan starts at the second character, so "\\a" is returned whole.
    for (const char* scan = path + 1; *scan; ++scan)
        if (isPathSeparator(*scan)) part = scan + 1;
    return part;
}

void addTrailingSeparator(char* path, unsigned size)
{
    unsigned length = textLength(path);
    if (length > 0 && isPathSeparator(path[length - 1])) return;
    // Two bytes are needed, one for the separator and one for the terminator.
    if (length + 2 > size) return;
    path[length] = '\\';
    path[length + 1] = 0;
}

void stripTrailingSeparator(char* path)
{
    unsigned length = textLength(path);
    // "C:\\" keeps its separator because of the colon, and "\\\\" is too short to lose one.
    if (length > 2 && path[length - 1] == '\\' && path[length - 2] != '\\' && path[length - 2] != ':')
        path[length - 1] = 0;
}

bool joinEntryPath(char* target, unsigned size, const char* folder, const char* name)
{
    unsigned length = 0;
    if (folder[0]) {
        for (; folder[length]; ++length) {
            // Each copied character needs room for itself and the terminator; on overflow the
            // target is emptied.
            if (length + 1 >= size) { target[0] = 0; return false; }
            target[length] = folder[length];
        }
        // The folder is non-empty here, so length is at least 1.
        if (!isPathSeparator(target[length - 1])) {
            if (length + 1 >= size) { target[0] = 0; return false; }
            target[length++] = '\\';
        }
        // One leading separator of the name is dropped only when there is a folder to join it to.
        if (isPathSeparator(name[0])) ++name;
    }
    for (; *name; ++name) {
        if (length + 1 >= size) { target[0] = 0; return false; }
        target[length++] = *name;
    }
    target[length] = 0;
    // Slashes from both the folder and the name are converted after joining.
    for (unsigned i = 0; i < length; ++i)
        if (target[i] == '/') target[i] = '\\';
    return true;
}

bool isFolderAtOrAbove(const char* folder, const char* known)
{
    if (folder[0] == 0) return false;
    for (; *folder; ++folder, ++known)
        if (*folder != *known) return false;
    // Example: folder "C:\\a" against known "C:\\ab" stops on 'b', which is no '\\', so it is
    // false.
    return *known == 0 || *known == '\\';
}
