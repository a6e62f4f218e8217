// Deleting the private folder of an installer run with everything in it,
// bottom up, without ever acting outside it.
#pragma once

const unsigned REMOVAL_PATH_SIZE = 261;  // 260 characters and the terminator

struct ListedEntry {
    char name[REMOVAL_PATH_SIZE];  // one component, as the listing gives it
    bool isFolder;
    bool isLink;  // a reparse point: removed as itself, never entered
};

// What the walk needs of the file system. The stub supplies them with the
// Win32 calls; the unit tests with a tree in memory.
// Lists folder and fills the first entry; null when nothing can be listed.
void* openListing(const char* folder, ListedEntry& entry);
bool nextListed(void* listing, ListedEntry& entry);
void closeListing(void* listing);
bool removeFile(const char* path);
bool removeEmptyFolder(const char* path);

// Deletes every file and folder below root, bottom up, then root itself.
// What cannot go (a file still in use) stays, and so do the folders that
// hold it. A link goes as a link; what it points at is never entered. A
// name that would not name an entry of its folder (one Windows would read
// as "..", a device, or a path too long to write) is left alone. True when
// root is gone.
bool removeFolderTree(const char* root);
