// Where an entry lands: its target path, the folders above it, and the
// question before an existing file is overwritten.
#include <windows.h>
#include "target_paths.h"
#include "entry_output.h"
#include "messages.h"
#include "extract_state.h"
#include "front_end.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../base/boxes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/program_state.h"
#include "../base/recovery.h"

// Room for a folder of 260 characters, a separator and a name of 200.
const unsigned FOLDER_PATH_SIZE = 520;

static void appendText(char* destination, unsigned size, const char* text)
{
    unsigned length = lstrlenA(destination);
    if (length + 1 < size) lstrcpynA(destination + length, text, size - length);
}

void joinTargetPath()
{
    char target[NAME_BUFFER_SIZE];
    if (!joinEntryPath(target, NAME_BUFFER_SIZE, unzipFolder, entryName))
        reportNamed(MSG_PATH_TOO_LONG, currentName);
    lstrcpynA(entryName, target, NAME_BUFFER_SIZE);
}

// What this run has learnt about its target, so that no entry asks again:
// the drives found valid, and the deepest folder found or created, all of
// whose ancestors exist too. Every run starts afresh.
static bool driveValid[256];
static char knownFolder[FOLDER_PATH_SIZE];

void forgetTargetFolders()
{
    fillBytes(driveValid, 0, sizeof driveValid);
    knownFolder[0] = 0;
}

bool isValidDrive(const char* path)
{
    char root[4] = {path[0], ':', '\\', 0};
    return driveTypeOf(root) > DRIVE_NO_ROOT_DIR;
}

// The drive test once per drive and run: asking the system is a
// cross-process call.
static bool isValidDriveForRun(const char* path)
{
    unsigned char letter = static_cast<unsigned char>(path[0]);
    if (!driveValid[letter]) driveValid[letter] = isValidDrive(path);
    return driveValid[letter];
}

// A path that ends in a separator names nothing, and '*' and '?' are no
// wildcards here: they make a name that does not exist.
bool pathExists(const char* path, bool* isFolder)
{
    // UTF-8 has no multi-byte character that ends in a separator's byte.
    if (path[0] && isPathSeparator(path[lstrlenA(path) - 1])) return false;
    uint32_t attributes = attributesOf(path);
    if (attributes == FS_NO_ATTRIBUTES) return false;
    if (isFolder) *isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

bool createFolder(const char* path)
{
    return makeFolder(path);
}

// The position where folders start to be created: behind a leading
// separator, and behind the server and share of a UNC name, which are never
// created.
static char* firstFolder(char* path)
{
    char* scan = path;
    if (path[0] == '\\' && path[1] == '\\') {
        scan = path + 2;
        while (*scan && !isPathSeparator(*scan)) ++scan;
        if (*scan) {
            ++scan;
            while (*scan && !isPathSeparator(*scan)) ++scan;
        }
    }
    if (isPathSeparator(*scan)) ++scan;
    return scan;
}

void createTargetFolders()
{
    char path[FOLDER_PATH_SIZE];
    unsigned nameLength = lstrlenA(entryName);
    if (nameLength > 0 && isPathSeparator(entryName[nameLength - 1])) {
        // A folder entry: its raw name below the unzip folder.
        lstrcpynA(path, unzipFolder, FOLDER_PATH_SIZE);
        unsigned folderLength = lstrlenA(path);
        if (folderLength > 0 && !isPathSeparator(path[folderLength - 1])) appendText(path, FOLDER_PATH_SIZE, "\\");
        appendText(path, FOLDER_PATH_SIZE, entryName);
    } else {
        lstrcpynA(path, entryName, FOLDER_PATH_SIZE);
    }

    if (path[0] && path[1] == ':' && !isValidDriveForRun(path)) {
        path[1] = 0;
        reportNamed(MSG_INVALID_DRIVE, path);
    }

    char* scan = firstFolder(path);
    const char* end = fileNamePart(path);
    char* deepest = 0;
    while (scan < end) {
        while (*scan && !isPathSeparator(*scan)) ++scan;
        char separator = *scan;
        *scan = 0;
        deepest = scan;
        bool bareDrive = path[1] == ':' && path[2] == 0;
        if (!bareDrive && !isFolderAtOrAbove(path, knownFolder) && !pathExists(path, 0) && !createFolder(path))
            reportNamed(MSG_CANNOT_CREATE_FOLDER, path);
        if (separator == 0) break;
        *scan++ = '\\';
    }
    if (deepest) {
        char separator = *deepest;
        *deepest = 0;
        lstrcpynA(knownFolder, path, FOLDER_PATH_SIZE);
        *deepest = separator;
    }
}

bool confirmOverwrite()
{
    if (overwriteWithoutPrompt) return true;
    lstrcpynA(currentName, entryName, NAME_BUFFER_SIZE);
    formatNamed(messageBuffer, MESSAGE_BUFFER_SIZE, MSG_OVERWRITE_QUESTION, currentName);
    int answer = frontEnd->askOverwrite(messageBuffer);
    if (answer == IDCANCEL) unwind(UNWIND_CANCEL);
    return answer == IDYES;
}

// A value is taken when it was there and fitted the buffer whole.
static bool takeEnvironmentFolder(const char* name, char* folder)
{
    unsigned length = readEnvironment(name, folder, PATH_BUFFER_SIZE);
    return length > 0 && length < PATH_BUFFER_SIZE && folder[0];
}

const unsigned WINDOWS_FOLDER_LIMIT = 250;  // room for "\\TEMP" behind it

static bool takeWindowsTempFolder(char* folder)
{
    unsigned length = windowsFolder(folder, WINDOWS_FOLDER_LIMIT);
    if (length == 0) return false;
    addTrailingSeparator(folder, PATH_BUFFER_SIZE);
    appendText(folder, PATH_BUFFER_SIZE, catalogueEntry(MSG_TEMP));
    bool isFolder = false;
    if (pathExists(folder, &isFolder)) {
        if (!isFolder) return false;
    } else if (!createFolder(folder)) {
        return false;
    }
    return true;
}

bool chooseTempFolder(char* folder)
{
    char chosen[PATH_BUFFER_SIZE];
    if (!takeEnvironmentFolder("TMP", chosen) && !takeEnvironmentFolder("TEMP", chosen) &&
        !takeWindowsTempFolder(chosen))
        return false;
    stripTrailingSeparator(chosen);
    lstrcpynA(folder, chosen, PATH_BUFFER_SIZE);
    return true;
}
