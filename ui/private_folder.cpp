#include <windows.h>
#include "private_folder.h"
#include "folder_removal.h"
#include "private_folder_name.h"
#include "../extract/target_paths.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/program_state.h"

// A name that exists already is someone else's: another one is drawn, a few
// times, in case two runs drew alike.
const unsigned PRIVATE_FOLDER_ATTEMPTS = 4;
const unsigned FIND_PATTERN_SIZE = REMOVAL_PATH_SIZE + 2;  // the folder, "\\*" and the terminator
static_assert(REMOVAL_PATH_SIZE == PATH_BUFFER_SIZE, "the removal walks paths of the unzip folder's size");

// The system's random generator where it has one (Windows XP on, in
// advapi32 as "SystemFunction036"); before it, what differs between runs and
// machines: the high-resolution counter, the tick count, the process and
// thread.
static void drawRandomBytes(unsigned char* bytes)
{
    typedef BOOLEAN(WINAPI * GenerateRandomFunction)(PVOID buffer, ULONG length);
    HMODULE advapi32 = GetModuleHandleA("ADVAPI32");
    GenerateRandomFunction generate = advapi32 ? reinterpret_cast<GenerateRandomFunction>(
                                                     reinterpret_cast<void*>(GetProcAddress(advapi32, "SystemFunction036")))
                                               : 0;
    if (generate && generate(bytes, PRIVATE_NAME_RANDOM_BYTES)) return;
    LARGE_INTEGER counter;
    static_assert(sizeof counter == PRIVATE_NAME_RANDOM_BYTES, "the fallback fills every random byte");
    counter.QuadPart = 0;
    QueryPerformanceCounter(&counter);
    counter.LowPart ^= GetTickCount() ^ (GetCurrentProcessId() << 16);
    counter.HighPart ^= GetCurrentThreadId() << 8;
    copyBytes(bytes, &counter, sizeof counter);
}

bool makePrivateFolder(char* folder)
{
    char temporary[PATH_BUFFER_SIZE];
    if (!chooseTempFolder(temporary)) return false;
    for (unsigned attempt = 0; attempt < PRIVATE_FOLDER_ATTEMPTS; ++attempt) {
        unsigned char random[PRIVATE_NAME_RANDOM_BYTES];
        drawRandomBytes(random);
        char name[PRIVATE_NAME_SIZE];
        formatPrivateFolderName(name, random);
        if (!joinEntryPath(folder, PATH_BUFFER_SIZE, temporary, name)) return false;
        if (makeFolder(folder)) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// What the removal walk needs of the file system (file_system.h): Windows 95
// knows no reparse points and never reports one.

static void takeFound(const FoundName& found, ListedEntry& entry)
{
    static_assert(sizeof found.name <= sizeof entry.name, "a found name fits the entry");
    copyBytes(entry.name, found.name, sizeof found.name);
    entry.isFolder = found.isFolder;
    entry.isLink = found.isLink;
}

void* openListing(const char* folder, ListedEntry& entry)
{
    char pattern[FIND_PATTERN_SIZE];
    unsigned length = textLength(folder);
    if (length > REMOVAL_PATH_SIZE - 1) return 0;
    copyBytes(pattern, folder, length);
    copyBytes(pattern + length, "\\*", 3);
    FoundName found;
    void* search = findFirstName(pattern, found);
    if (!search) return 0;
    takeFound(found, entry);
    return search;
}

bool nextListed(void* listing, ListedEntry& entry)
{
    FoundName found;
    if (!findNextName(listing, found)) return false;
    takeFound(found, entry);
    return true;
}

void closeListing(void* listing)
{
    closeFind(listing);
}

// A read-only file goes too; a link keeps its attributes, whatever it points at.
bool removeFile(const char* path)
{
    if (deleteNamedFile(path)) return true;
    uint32_t attributes = attributesOf(path);
    if (attributes == FS_NO_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    setAttributesOf(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return deleteNamedFile(path);
}

bool removeEmptyFolder(const char* path)
{
    return removeNamedFolder(path);
}
