// Deleting the private folder of an installer run with everything in it,
// bottom up, without ever acting outside it.
#pragma once
#include "../extract/name_rule.h"

const unsigned REMOVAL_PATH_SIZE = 261;  // 260 characters and the terminator

struct ListedEntry {
    char name[REMOVAL_PATH_SIZE];  // one component, as the listing gives it
};

// What an item is, as opened.
struct HeldItem {
    bool isFolder;
    bool isLink;  // a reparse point: removed as itself, never entered
};

// What the walk needs of the file system. The stub supplies them with the
// Win32 calls; the unit tests with a tree in memory.
// Lists folder and fills the first entry's name; null when nothing can be listed.
void* openListing(const char* folder, ListedEntry& entry);
bool nextListed(void* listing, ListedEntry& entry);
void closeListing(void* listing);
// Opens the item at path itself, never what a link points at, and sets
// item.isFolder and item.isLink from what was opened, not from a listing:
// the name may have been swapped since. While held, the item can be neither
// deleted nor renamed by anyone else. False when it cannot be opened; held
// may stay null where the system holds nothing (Windows 95 has no links).
bool holdItem(const char* path, HeldItem& item, void*& held);
void releaseItem(void* held);
bool removeFile(const char* path);
bool removeEmptyFolder(const char* path);

// Deletes every file and folder below root, bottom up, then root itself,
// which must be a folder and no link. What cannot go (a file still in use)
// stays, and so do the folders that hold it. A link goes as a link; what it
// points at is never entered. A name that would not name an entry of its
// folder (one Windows would read as "..", a device, or a path too long to
// write) is left alone; the listing gives names in UTF-8. True when root is
// gone; else left (REMOVAL_PATH_SIZE bytes) names the first item that stayed.
bool removeFolderTree(const char* root, char* left);
