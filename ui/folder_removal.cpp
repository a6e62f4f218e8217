#include "folder_removal.h"
#include "../extract/bounded_text.h"
#include "../base/bytes.h"

static bool isDotEntry(const char* name)
{
    return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]));
}

// Only a name that Windows reads as itself may be joined to its folder:
// ".. " or "..." would be read as "..", "con" as the console. The listing
// gives names in UTF-8, where no byte of another character is a separator.
static bool namesItself(const char* name, unsigned length)
{
    for (unsigned i = 0; i < length; ++i)
        if (name[i] == '\\' || name[i] == '/') return false;
    return utf8NameFault(name, length) == NAME_SAFE;
}

struct RemovalWalk {
    char path[REMOVAL_PATH_SIZE];
    char* left;  // empty until something stays
};

static void noteLeft(RemovalWalk& walk)
{
    if (!walk.left[0]) copyBytes(walk.left, walk.path, textLength(walk.path) + 1);
}

static void removeItem(RemovalWalk& walk, unsigned length, bool isRoot);

// walk.path holds a folder of `length` characters; every level of the walk
// adds at least two, so the recursion is at most REMOVAL_PATH_SIZE / 2 deep.
static void emptyFolder(RemovalWalk& walk, unsigned length)
{
    ListedEntry entry;
    void* listing = openListing(walk.path, entry);
    if (!listing) {
        noteLeft(walk);
        return;
    }
    do {
        if (isDotEntry(entry.name)) continue;
        unsigned nameLength = textLength(entry.name);
        // An entry that cannot be named here stays; its folder is what is named.
        if (!namesItself(entry.name, nameLength) ||
            length + 1 + nameLength > REMOVAL_PATH_SIZE - 1) {
            noteLeft(walk);
            continue;
        }
        walk.path[length] = '\\';
        copyBytes(walk.path + length + 1, entry.name, nameLength + 1);
        removeItem(walk, length + 1 + nameLength, false);
        walk.path[length] = 0;
    } while (nextListed(listing, entry));
    closeListing(listing);
}

// The item is told apart by what it is when opened, and held open while its
// contents go, so that it cannot be swapped for a link meanwhile.
static void removeItem(RemovalWalk& walk, unsigned length, bool isRoot)
{
    HeldItem item;
    void* held = 0;
    if (!holdItem(walk.path, item, held) || (isRoot && (item.isLink || !item.isFolder))) {
        if (held) releaseItem(held);
        noteLeft(walk);
        return;
    }
    if (item.isFolder && !item.isLink) emptyFolder(walk, length);
    if (held) releaseItem(held);
    bool removed = item.isFolder ? removeEmptyFolder(walk.path) : removeFile(walk.path);
    if (!removed) noteLeft(walk);
}

bool removeFolderTree(const char* root, char* left)
{
    RemovalWalk walk;
    walk.left = left;
    left[0] = 0;
    unsigned length = textLength(root);
    if (length == 0 || length > REMOVAL_PATH_SIZE - 1) {
        copyTextCut(left, root, REMOVAL_PATH_SIZE - 1);
        return false;
    }
    copyBytes(walk.path, root, length + 1);
    removeItem(walk, length, true);
    return !left[0];
}
