#include "target_replacement.h"
#include "extract_state.h"
#include "messages.h"
#include "path_text.h"
#include "../catalogue/catalogue.h"
#include "../base/bytes.h"

// "bx" and six hex digits: short enough for an 8.3 name, so a folder just
// short of the path limit still has room for it.
const unsigned FRESH_NAME_LENGTH = 8;
const uint32_t FRESH_NAME_MASK = 0xFFFFFF;
const unsigned FRESH_NAME_TRIES = 64;
const uint32_t FRESH_NAME_MIX = 0x9E3779B1;  // an odd multiplier that spreads every bit upward
// A target with any of these is refused, as _lcreat refused it.
const DWORD REFUSED_ATTRIBUTES =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The attributes SetFileAttributesA can give the replacement.
const DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
const DWORD NO_ATTRIBUTES_TO_KEEP = 0;

static DWORD targetAttributes;
static uint32_t freshNameState;
static HANDLE freshFile;

// Windows 95, 98 and Me: no delete sharing, no MoveFileExA that works.
static bool isWindows9x()
{
    return (GetVersion() & 0x80000000) != 0;
}

void checkReplaceableTarget()
{
    DWORD attributes = GetFileAttributesA(entryName);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & REFUSED_ATTRIBUTES))
        reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
    targetAttributes = attributes;
    // The access the replacement needs, beside every sharing a reader may
    // ask for: a program that holds the file without allowing it shows here.
    // Windows 9x knows no delete access; a writer's open is what it can test.
    bool old = isWindows9x();
    DWORD access = old ? GENERIC_WRITE : DELETE;
    DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | (old ? 0 : FILE_SHARE_DELETE);
    HANDLE target = CreateFileA(entryName, access, sharing, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (target == INVALID_HANDLE_VALUE) reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
    CloseHandle(target);
}

void takeOwnTarget()
{
    targetAttributes = NO_ATTRIBUTES_TO_KEEP;
}

// Not secret, but not to be foretold by another program: the clock, the
// process and the counter, stirred into what came before.
static uint32_t nextFreshNumber()
{
    LARGE_INTEGER counter;
    counter.LowPart = 0;
    QueryPerformanceCounter(&counter);
    freshNameState = (freshNameState + (counter.LowPart ^ GetTickCount() ^ (GetCurrentProcessId() << 12))) *
                     FRESH_NAME_MIX;
    return (freshNameState >> 8) & FRESH_NAME_MASK;
}

typedef bool (*FreshNameUse)(const char* path);

// Tries fresh names in entryName's folder until `use` succeeds with one, or
// fails for another reason than the name being taken, or the tries run out.
static bool useFreshName(char* path, FreshNameUse use)
{
    unsigned folderLength = static_cast<unsigned>(fileNamePart(entryName) - entryName);
    if (folderLength + FRESH_NAME_LENGTH >= MAX_PATH) return false;
    copyBytes(path, entryName, folderLength);
    for (unsigned tries = 0; tries < FRESH_NAME_TRIES; ++tries) {
        wsprintfA(path + folderLength, "bx%06lx", nextFreshNumber());
        if (use(path)) return true;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

static bool createAt(const char* path)
{
    freshFile = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, 0);
    return freshFile != INVALID_HANDLE_VALUE;
}

HANDLE createFreshFile(char* path)
{
    return useFreshName(path, createAt) ? freshFile : INVALID_HANDLE_VALUE;
}

static bool moveTargetTo(const char* path)
{
    return MoveFileA(entryName, path) != 0;
}

// Windows 9x: the old file steps aside under a fresh name, and goes only
// once the fresh file bears the target's name; a failed rename brings it
// back. Should the system stop in between, it is still there to recover.
static bool replaceByRenames(const char* fresh)
{
    char kept[NAME_BUFFER_SIZE];
    if (!useFreshName(kept, moveTargetTo)) return false;
    if (!MoveFileA(fresh, entryName)) {
        MoveFileA(kept, entryName);
        return false;
    }
    DeleteFileA(kept);
    return true;
}

typedef BOOL(WINAPI* ReplaceFileFunction)(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD flags,
                                          LPVOID exclude, LPVOID reserved);
typedef BOOL(WINAPI* MoveFileExFunction)(LPCSTR from, LPCSTR to, DWORD flags);

// ReplaceFileA (Windows 2000 on) keeps the old file's attributes, security
// and streams; where it is missing or fails, MoveFileExA replaces in one step.
static bool replaceInOneStep(const char* fresh)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ReplaceFileFunction replaceFile =
        reinterpret_cast<ReplaceFileFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "ReplaceFileA")));
    if (replaceFile && replaceFile(entryName, fresh, 0, REPLACEFILE_IGNORE_MERGE_ERRORS, 0, 0)) return true;
    MoveFileExFunction moveFileEx =
        reinterpret_cast<MoveFileExFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "MoveFileExA")));
    return moveFileEx && moveFileEx(fresh, entryName, MOVEFILE_REPLACE_EXISTING);
}

bool replaceTarget(const char* fresh)
{
    if (!(isWindows9x() ? replaceByRenames(fresh) : replaceInOneStep(fresh))) return false;
    DWORD kept = targetAttributes & KEPT_ATTRIBUTES;
    if (targetAttributes != NO_ATTRIBUTES_TO_KEEP) SetFileAttributesA(entryName, kept ? kept : FILE_ATTRIBUTE_NORMAL);
    return true;
}
