#include <windows.h>
#include "private_folder.h"
#include "folder_removal.h"
#include "folder_security.h"
#include "private_folder_name.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../extract/messages.h"
#include "../extract/target_paths.h"
#include "../base/boxes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/system_text.h"
#include "../base/program_state.h"

// A name that exists already is someone else's: another one is drawn, a few
// times, in case two runs drew alike.
const unsigned PRIVATE_FOLDER_ATTEMPTS = 4;
const unsigned FIND_PATTERN_SIZE = REMOVAL_PATH_SIZE + 2;  // the folder, "\\*" and the terminator
static_assert(REMOVAL_PATH_SIZE == PATH_BUFFER_SIZE, "the removal walks paths of the unzip folder's size");
// What is still in use when the program's job has ended (a virus scanner
// reading a new file, a console host on its way out) is tried again for two
// seconds.
const unsigned REMOVAL_ATTEMPTS = 20;
const DWORD REMOVAL_RETRY_MS = 100;

// The private folder, open from its making to its removal on Windows NT:
// denied delete sharing, nobody can delete, rename or replace it meanwhile.
static HANDLE folderHold = INVALID_HANDLE_VALUE;

// Windows 95 has no reparse points and cannot open a folder.
static bool windowsNt()
{
    return usesWideCalls();
}

// The item itself, a folder included, never what a link points at. The
// sharing of an open that asks for no data access counts for nothing:
// reading (listing a folder) is asked for so that the open denies deletion.
static HANDLE openItself(const char* path)
{
    FileHandle item = openFile(path, FS_HOLD_ITSELF);
    return item == FILE_FAILED ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<INT_PTR>(item));
}

static void takeAttributes(DWORD attributes, HeldItem& item)
{
    item.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    item.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What the opened item is, not what a listing said of its name.
static bool readHeldKind(HANDLE handle, HeldItem& item)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) return false;
    takeAttributes(information.dwFileAttributes, item);
    return true;
}

// True when this process runs with an elevated administrator's token
// (Windows Vista on); earlier systems have no such token.
static bool runsElevated()
{
    typedef BOOL(WINAPI * OpenTokenFunction)(HANDLE process, DWORD access, PHANDLE token);
    typedef BOOL(WINAPI * TokenInformationFunction)(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID information,
                                                    DWORD size, PDWORD returned);
    HMODULE advapi32 = GetModuleHandleA("ADVAPI32");
    if (!advapi32) return false;
    OpenTokenFunction openToken =
        reinterpret_cast<OpenTokenFunction>(reinterpret_cast<void*>(GetProcAddress(advapi32, "OpenProcessToken")));
    TokenInformationFunction tokenInformation = reinterpret_cast<TokenInformationFunction>(
        reinterpret_cast<void*>(GetProcAddress(advapi32, "GetTokenInformation")));
    HANDLE token;
    if (!openToken || !tokenInformation || !openToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation;
    DWORD returned;
    bool elevated = tokenInformation(token, TokenElevation, &elevation, sizeof elevation, &returned) &&
                    elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

// An elevated run's folder gets its own access list (folder_security.h),
// with the High label first; a system that refuses the label gets the list alone.
static bool createFolder(const char* folder, bool elevated)
{
    if (!elevated) return makeFolder(folder);
    unsigned char descriptor[FOLDER_SECURITY_SIZE];
    SECURITY_ATTRIBUTES security;
    security.nLength = sizeof security;
    security.lpSecurityDescriptor = descriptor;
    security.bInheritHandle = FALSE;
    buildFolderSecurity(descriptor, true);
    if (makeFolder(folder, &security)) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
    buildFolderSecurity(descriptor, false);
    return makeFolder(folder, &security);
}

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
    bool elevated = runsElevated();
    for (unsigned attempt = 0; attempt < PRIVATE_FOLDER_ATTEMPTS; ++attempt) {
        unsigned char random[PRIVATE_NAME_RANDOM_BYTES];
        drawRandomBytes(random);
        char name[PRIVATE_NAME_SIZE];
        formatPrivateFolderName(name, random);
        if (!joinEntryPath(folder, PATH_BUFFER_SIZE, temporary, name)) return false;
        if (createFolder(folder, elevated)) {
            if (windowsNt()) folderHold = openItself(folder);
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// The private folder is removed only while it is still the folder that was
// made: the hold shows whether it was replaced by a link.
static bool stillPlainFolder()
{
    if (folderHold == INVALID_HANDLE_VALUE) return true;
    HeldItem root;
    bool plain = readHeldKind(folderHold, root) && root.isFolder && !root.isLink;
    CloseHandle(folderHold);
    folderHold = INVALID_HANDLE_VALUE;
    return plain;
}

void removePrivateFolder(const char* folder)
{
    char left[REMOVAL_PATH_SIZE];
    copyBytes(left, folder, textLength(folder) + 1);
    if (stillPlainFolder()) {
        for (unsigned attempt = 1; !removeFolderTree(folder, left); ++attempt) {
            if (attempt == REMOVAL_ATTEMPTS) break;
            Sleep(REMOVAL_RETRY_MS);
        }
    }
    if (!left[0]) return;
    // The program has ended and its exit code stands: what stays is told, not failed.
    formatNamed(messageBuffer, MESSAGE_BUFFER_SIZE, MSG_LEFT_BEHIND, left);
    if (silentMode)
        logLine(messageBuffer);
    else
        showBox(0, messageBuffer, PROGRAM_TITLE, MB_ICONWARNING);
}

// What the removal walk needs of the file system (file_system.h). The
// listing gives names only: what an item is comes from opening it.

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
    static_assert(sizeof found.name <= sizeof entry.name, "a found name fits the entry");
    copyBytes(entry.name, found.name, sizeof found.name);
    return search;
}

bool nextListed(void* listing, ListedEntry& entry)
{
    FoundName found;
    if (!findNextName(listing, found)) return false;
    copyBytes(entry.name, found.name, sizeof found.name);
    return true;
}

void closeListing(void* listing)
{
    closeFind(listing);
}

bool holdItem(const char* path, HeldItem& item, void*& held)
{
    if (!windowsNt()) {
        uint32_t attributes = attributesOf(path);
        takeAttributes(attributes, item);
        return attributes != FS_NO_ATTRIBUTES;
    }
    HANDLE handle = openItself(path);
    if (handle == INVALID_HANDLE_VALUE) return false;
    held = handle;
    if (!readHeldKind(handle, item)) return false;
    // While held the name cannot move to another item: what the name says
    // counts too, for a file system that tells a link only by its name (Wine
    // shows a Unix link so).
    uint32_t attributes = attributesOf(path);
    if (attributes != FS_NO_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) item.isLink = true;
    return true;
}

void releaseItem(void* held)
{
    CloseHandle(static_cast<HANDLE>(held));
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
