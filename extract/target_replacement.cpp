#include "target_replacement.h"
#include "extract_state.h"
#include "messages.h"
#include "path_text.h"
#include "../catalogue/catalogue.h"
#include "../base/bytes.h"
#include "../base/system_text.h"

// "bx" and six hex digits: short enough for an 8.3 name, so a folder just
// short of the path limit still has room for it.
const unsigned FRESH_NAME_LENGTH = 8;
const uint32_t FRESH_NAME_MASK = 0xFFFFFF;
const unsigned FRESH_NAME_TRIES = 64;
const uint32_t FRESH_NAME_MIX = 0x9E3779B1;  // an odd multiplier that spreads every bit upward
// A target with any of these is refused, as _lcreat refused it.
const DWORD REFUSED_ATTRIBUTES =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// The attributes SetFileAttributes can give the replacement.
const DWORD KEPT_ATTRIBUTES =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
const DWORD NO_ATTRIBUTES_TO_KEEP = 0;

static DWORD targetAttributes;
static uint32_t freshNameState;
static FileHandle freshFile;

void checkReplaceableTarget()
{
    uint32_t attributes = attributesOf(entryName);
    if (attributes == FS_NO_ATTRIBUTES || (attributes & REFUSED_ATTRIBUTES))
        reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
    targetAttributes = attributes;
    // The access the replacement needs, beside every sharing a reader may
    // ask for: a program that holds the file without allowing it shows here.
    FileHandle target = openFile(entryName, FS_REPLACE_PROBE);
    if (target == FILE_FAILED) reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
    closeFile(target);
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
    freshFile = openFile(path, FS_CREATE_FRESH);
    return freshFile != FILE_FAILED;
}

FileHandle createFreshFile(char* path)
{
    return useFreshName(path, createAt) ? freshFile : FILE_FAILED;
}

static bool moveTargetTo(const char* path)
{
    return moveNamed(entryName, path);
}

// Windows 9x: the old file steps aside under a fresh name, and goes only
// once the fresh file bears the target's name; a failed rename brings it
// back. Should the system stop in between, it is still there to recover.
static bool replaceByRenames(const char* fresh)
{
    char kept[NAME_BUFFER_SIZE];
    if (!useFreshName(kept, moveTargetTo)) return false;
    if (!moveNamed(fresh, entryName)) {
        moveNamed(kept, entryName);
        return false;
    }
    deleteNamedFile(kept);
    return true;
}

bool replaceTarget(const char* fresh)
{
    // Windows 95, 98 and Me, with the ANSI calls: no delete sharing, no MoveFileEx that works.
    if (!(usesWideCalls() ? replaceInOneStep(entryName, fresh) : replaceByRenames(fresh))) return false;
    DWORD kept = targetAttributes & KEPT_ATTRIBUTES;
    if (targetAttributes != NO_ATTRIBUTES_TO_KEEP) setAttributesOf(entryName, kept ? kept : FILE_ATTRIBUTE_NORMAL);
    return true;
}
