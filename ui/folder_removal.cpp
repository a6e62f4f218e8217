#include "folder_removal.h"
#include "../extract/name_rule.h"
#include "../base/bytes.h"

static bool isDotEntry(const char* name)
{
    return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]));
}

// Only a name that Windows reads as itself may be joined to its folder:
// ".. " or "..." would be read as "..", "con" as the console.
static bool namesItself(const char* name, unsigned length)
{
    for (unsigned i = 0; i < length; ++i)
        if (name[i] == '\\' || name[i] == '/') return false;
    return utf8NameFault(name, length) == NAME_SAFE;
}

// path holds a folder of `length` characters; every level of the walk adds
// at least two, so the recursion is at most REMOVAL_PATH_SIZE / 2 deep.
static void emptyFolder(char* path, unsigned length)
{
    ListedEntry entry;
    void* listing = openListing(path, entry);
    if (!listing) return;
    do {
        if (isDotEntry(entry.name)) continue;
        unsigned nameLength = textLength(entry.name);
        if (!namesItself(entry.name, nameLength) || length + 1 + nameLength > REMOVAL_PATH_SIZE - 1) continue;
        path[length] = '\\';
        copyBytes(path + length + 1, entry.name, nameLength + 1);
        if (entry.isFolder && !entry.isLink) emptyFolder(path, length + 1 + nameLength);
        if (entry.isFolder)
            removeEmptyFolder(path);
        else
            removeFile(path);
        path[length] = 0;
    } while (nextListed(listing, entry));
    closeListing(listing);
}

bool removeFolderTree(const char* root)
{
    char path[REMOVAL_PATH_SIZE];
    unsigned length = textLength(root);
    if (length == 0 || length > REMOVAL_PATH_SIZE - 1) return false;
    copyBytes(path, root, length + 1);
    emptyFolder(path, length);
    return removeEmptyFolder(path);
}
