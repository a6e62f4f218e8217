/*
 * Wraps the Win32 calls for files, searches, processes, the environment and the registry behind
 * UTF-8 texts. Each call that names a path first converts it with toSystemPath into a SystemText.
 * Then, through SYSTEM_CALL or its own test of usesWideCalls, it calls the W form on the NT family
 * or the A form otherwise. A text that does not convert fails the call before the system is asked.
 * Answers come back through fromWideText, fromAnsiText or fromSystemText into the caller's buffer.
 * A search runs findFirstName, then findNextName while it returns true, then closeFind on a
 * non-null handle.
 */
#include <windows.h>
#include <shellapi.h>
#include "file_system.h"
#include "system_text.h"
#include "bytes.h"
#include "program_handles.h"

// The ANSI and wide forms of one call, given a SystemText made by toSystemPath.
#define SYSTEM_CALL(name, text, ...) \
    (usesWideCalls() ? name##W((text).wide, ##__VA_ARGS__) : name##A((text).ansi, ##__VA_ARGS__))

// FileHandle keeps CreateFile's HANDLE as an int; this turns it back, the inverse of the cast at
// the end of openFile.
static HANDLE handleOf(FileHandle file)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
}

FileHandle openFile(const char* path, FileAccess access)
{
    // What _lopen and _lcreat asked for, in CreateFile's terms, then the
    // fresh files, the replacement's probe and the hold.
    static const DWORD ACCESS[] = {GENERIC_READ, GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE,
                                   GENERIC_READ | GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, DELETE,
                                   FILE_READ_ATTRIBUTES | FILE_READ_DATA};
    const DWORD ANY = FILE_SHARE_READ | FILE_SHARE_WRITE;
    static const DWORD SHARING[] = {FILE_SHARE_READ, ANY, ANY, ANY, ANY, FILE_SHARE_READ, ANY | FILE_SHARE_DELETE,
                                    ANY};
    static const DWORD DISPOSITION[] = {OPEN_EXISTING, OPEN_EXISTING, OPEN_EXISTING, CREATE_ALWAYS, CREATE_NEW,
                                        CREATE_NEW, OPEN_EXISTING, OPEN_EXISTING};
    // Only FS_HOLD_ITSELF opens folders as well as files (backup semantics) and opens a link
    // itself rather than its target (reparse point).
    static const DWORD FLAGS[] = {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL,
                                  FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL,
                                  FILE_ATTRIBUTE_NORMAL, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT};
    // All four tables are indexed by FileAccess in enum order, so a new kind needs an entry in
    // each; the assertion checks only the length of ACCESS.
    static_assert(sizeof ACCESS / sizeof ACCESS[0] == FS_HOLD_ITSELF + 1, "one access for each kind");
    SystemText name;
    if (!toSystemPath(path, name)) {
        // An inexact path fails like a bad name, so callers reading GetLastError see
        // ERROR_INVALID_NAME and no file is touched.
        SetLastError(ERROR_INVALID_NAME);
        return FILE_FAILED;
    }
    DWORD wanted = ACCESS[access], sharing = SHARING[access];
    // Windows 9x knows no delete access and no delete sharing: a writer's open is what it can test.
    if (access == FS_REPLACE_PROBE && !usesWideCalls()) {
        wanted = GENERIC_WRITE;
        sharing = ANY;
    }
    HANDLE file = SYSTEM_CALL(CreateFile, name, wanted, sharing, 0, DISPOSITION[access], FLAGS[access], 0);
    // On failure GetLastError still holds CreateFile's reason for the caller.
    return file == INVALID_HANDLE_VALUE ? FILE_FAILED : static_cast<FileHandle>(reinterpret_cast<INT_PTR>(file));
}

int readFromFile(FileHandle file, void* destination, unsigned count)
{
    DWORD got = 0;
    // A result of zero with success is the file's end, not a failure.
    if (!ReadFile(handleOf(file), destination, count, &got, 0)) return IO_FAILED;
    return static_cast<int>(got);
}

int writeToFile(FileHandle file, const void* source, unsigned count)
{
    DWORD written = 0;
    if (!WriteFile(handleOf(file), source, count, &written, 0)) return IO_FAILED;
    return static_cast<int>(written);
}

FilePosition seekFile(FileHandle file, FilePosition distance, SeekOrigin origin)
{
    // The distance splits into 32-bit halves: 0x100000005 gives high 1 and low 5, and
    // SetFilePointer hands the new position back the same way.
    LONG high = static_cast<LONG>(distance >> 32);
    // 0xFFFFFFFF is also the low part of a good position: the error code decides.
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(handleOf(file), static_cast<LONG>(distance), &high, origin);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return SEEK_FAILED;
    // The halves are rejoined unsigned, so a low part with its top bit set does not sign-extend
    // into the high part.
    return static_cast<FilePosition>(static_cast<uint64_t>(static_cast<DWORD>(high)) << 32 | low);
}

void closeFile(FileHandle file)
{
    CloseHandle(handleOf(file));
}

uint32_t attributesOf(const char* path)
{
    SystemText name;
    // An unconvertible path answers as a missing file would, since FS_NO_ATTRIBUTES is the
    // system's own INVALID_FILE_ATTRIBUTES.
    if (!toSystemPath(path, name)) return FS_NO_ATTRIBUTES;
    return SYSTEM_CALL(GetFileAttributes, name);
}

bool setAttributesOf(const char* path, uint32_t attributes)
{
    SystemText name;
    // The system call runs only after the conversion succeeds, and a failed conversion reads as
    // the call's failure.
    return toSystemPath(path, name) && SYSTEM_CALL(SetFileAttributes, name, attributes);
}

bool makeFolder(const char* path, void* security)
{
    SystemText name;
    return toSystemPath(path, name) && SYSTEM_CALL(CreateDirectory, name, static_cast<LPSECURITY_ATTRIBUTES>(security));
}

bool deleteNamedFile(const char* path)
{
    SystemText name;
    return toSystemPath(path, name) && SYSTEM_CALL(DeleteFile, name);
}

bool removeNamedFolder(const char* path)
{
    SystemText name;
    return toSystemPath(path, name) && SYSTEM_CALL(RemoveDirectory, name);
}

bool moveNamed(const char* from, const char* to)
{
    SystemText source, target;
    return toSystemPath(from, source) && toSystemPath(to, target) &&
           (usesWideCalls() ? MoveFileW(source.wide, target.wide) : MoveFileA(source.ansi, target.ansi));
}

bool replaceInOneStep(const char* target, const char* fresh)
{
    SystemText replaced, replacement;
    // Windows 9x gets false at once, without converting either name.
    if (!usesWideCalls() || !toSystemPath(target, replaced) || !toSystemPath(fresh, replacement)) return false;
    typedef BOOL(WINAPI * ReplaceFileFunction)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                                               LPVOID exclude, LPVOID reserved);
    typedef BOOL(WINAPI * MoveFileExFunction)(LPCWSTR from, LPCWSTR to, DWORD flags);
    // Both calls are looked up at run time, so the program still loads where kernel32 lacks them;
    // kernel32 is in every process, so GetModuleHandle needs no load.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ReplaceFileFunction replaceFile =
        reinterpret_cast<ReplaceFileFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "ReplaceFileW")));
    // Merge errors are ignored, so a target whose attributes or streams cannot all be carried over
    // is still replaced.
    if (replaceFile && replaceFile(replaced.wide, replacement.wide, 0, REPLACEFILE_IGNORE_MERGE_ERRORS, 0, 0))
        return true;
    MoveFileExFunction moveFileEx =
        reinterpret_cast<MoveFileExFunction>(reinterpret_cast<void*>(GetProcAddress(kernel, "MoveFileExW")));
    // MoveFileEx takes the source first: the fresh file moves onto the target's name.
    return moveFileEx && moveFileEx(replacement.wide, replaced.wide, MOVEFILE_REPLACE_EXISTING);
}

// The found entry's name as UTF-8; false for one that does not convert.
static bool takeFound(const void* data, FoundName& found)
{
    // A length of -1 converts up to and including the terminator, bounded by the FoundName buffer,
    // so a name too long for it fails here and is skipped.
    if (usesWideCalls())
        return fromWideText(static_cast<const WIN32_FIND_DATAW*>(data)->cFileName, -1, found.name, sizeof found.name);
    return fromAnsiText(static_cast<const WIN32_FIND_DATAA*>(data)->cFileName, -1, found.name, sizeof found.name);
}

// One step of a search: the next entry that converts, or false at the end.
static bool findNext(HANDLE search, FoundName& found)
{
    // Loops past every entry that fails to convert, so a listing never yields a garbled or cut
    // name.
    for (;;) {
        WIN32_FIND_DATAW wide;
        WIN32_FIND_DATAA ansi;
        // Both structures are on the stack, but only the one of the chosen form is filled,
        // matching the form that opened the search.
        bool more = usesWideCalls() ? FindNextFileW(search, &wide) : FindNextFileA(search, &ansi);
        if (!more) return false;
        if (takeFound(usesWideCalls() ? static_cast<const void*>(&wide) : &ansi, found)) return true;
    }
}

void* findFirstName(const char* pattern, FoundName& found)
{
    SystemText name;
    if (!toSystemPath(pattern, name)) return 0;
    WIN32_FIND_DATAW wide;
    WIN32_FIND_DATAA ansi;
    HANDLE search = usesWideCalls() ? FindFirstFileW(name.wide, &wide) : FindFirstFileA(name.ansi, &ansi);
    if (search == INVALID_HANDLE_VALUE) return 0;
    // The first entry comes from FindFirstFile itself; when it does not convert, the search goes
    // on. A search with no usable entry is closed, so a caller that gets null holds no handle.
    if (takeFound(usesWideCalls() ? static_cast<const void*>(&wide) : &ansi, found) || findNext(search, found))
        return search;
    FindClose(search);
    return 0;
}

bool findNextName(void* search, FoundName& found)
{
    return findNext(static_cast<HANDLE>(search), found);
}

void closeFind(void* search)
{
    FindClose(static_cast<HANDLE>(search));
}

unsigned driveTypeOf(const char* root)
{
    SystemText name;
    // An unconvertible root gets the system's answer for a root that does not exist.
    if (!toSystemPath(root, name)) return DRIVE_NO_ROOT_DIR;
    return SYSTEM_CALL(GetDriveType, name);
}

bool volumeLabelOf(const char* root, char* label, unsigned size)
{
    SystemText name, found;
    if (!toSystemPath(root, name)) return false;
    // Only the volume name is asked for; the serial number, flags and file-system name are skipped
    // with null pointers.
    bool known = usesWideCalls() ? GetVolumeInformationW(name.wide, found.wide, MAX_PATH, 0, 0, 0, 0, 0)
                                 : GetVolumeInformationA(name.ansi, found.ansi, MAX_PATH, 0, 0, 0, 0, 0);
    return known && fromSystemText(found, label, size);
}

bool ownModulePath(char* path, unsigned size)
{
    SystemText found;
    DWORD length = usesWideCalls() ? GetModuleFileNameW(0, found.wide, SYSTEM_TEXT_UNITS)
                                   : GetModuleFileNameA(0, found.ansi, sizeof found.ansi);
    // When GetModuleFileName cuts a path it returns the buffer's full count, so SYSTEM_TEXT_UNITS
    // or more counts as too long, as does an empty result.
    if (length == 0 || length >= SYSTEM_TEXT_UNITS) return false;
    return fromSystemText(found, path, size);
}

char* commandLineText()
{
    // Each UTF-16 unit takes at most three bytes of UTF-8, each ANSI byte too.
    const char* ansi = usesWideCalls() ? 0 : GetCommandLineA();
    const WCHAR* wide = usesWideCalls() ? GetCommandLineW() : 0;
    unsigned units = ansi ? textLength(ansi) : static_cast<unsigned>(lstrlenW(wide));
    // A 100-unit command line gets 301 bytes: three per unit and the terminator, the worst case of
    // either conversion.
    unsigned size = 3 * units + 1;
    char* text = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, size));
    // Without memory the answer is a constant empty text, so callers never see null.
    if (!text) return const_cast<char*>("");
    if (ansi) {
        // ANSI text reaches UTF-8 through UTF-16; each ANSI byte yields at most one unit, so units
        // + 1 units are enough.
        WCHAR* converted = static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, (units + 1) * sizeof(WCHAR)));
        // Exactly units bytes are converted, so the result has no terminator and count bounds what
        // fromWideText reads. When the conversion fails, fromWideText is skipped and the
        // zero-filled text is empty.
        int count = converted ? MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(units), converted, units) : 0;
        if (count > 0) fromWideText(converted, count, text, size);
        if (converted) LocalFree(converted);
    } else {
        fromWideText(wide, static_cast<int>(units), text, size);
    }
    return text;
}

unsigned readEnvironment(const char* name, char* value, unsigned size)
{
    SystemText variable, found;
    // An unconvertible name reads as an unset variable.
    if (!toSystemPath(name, variable)) return 0;
    DWORD length = usesWideCalls() ? GetEnvironmentVariableW(variable.wide, found.wide, SYSTEM_TEXT_UNITS)
                                   : GetEnvironmentVariableA(variable.ansi, found.ansi, SYSTEM_TEXT_UNITS);
    if (length == 0) return 0;
    // When the value outgrows its buffer, the system returns the size it needs, terminator
    // included. That case and a value too long for the caller both return size.
    if (length >= SYSTEM_TEXT_UNITS || !fromSystemText(found, value, size)) return size;
    return textLength(value);
}

unsigned expandReferences(const char* text, char* expanded, unsigned size)
{
    SystemText source, result;
    if (!toSystemPath(text, source)) return 0;
    DWORD needed = usesWideCalls() ? ExpandEnvironmentStringsW(source.wide, result.wide, SYSTEM_TEXT_UNITS)
                                   : ExpandEnvironmentStringsA(source.ansi, result.ansi, SYSTEM_TEXT_UNITS);
    if (needed == 0) return 0;
    // ExpandEnvironmentStrings counts the terminator, so needed above SYSTEM_TEXT_UNITS means the
    // result was cut; size + 1 tells the caller it does not fit.
    if (needed > SYSTEM_TEXT_UNITS || !fromSystemText(result, expanded, size)) return size + 1;
    // The terminator is counted as the system counts it: %A% set to xyz returns 4.
    return textLength(expanded) + 1;
}

// A folder the system reports; its length in bytes, 0 on failure or when it
// does not fit size bytes.
static unsigned takeFolder(const SystemText& found, DWORD length, char* folder, unsigned size)
{
    // These calls return the needed size, terminator included, when the buffer is short, so
    // MAX_PATH or more means no path was written.
    if (length == 0 || length >= MAX_PATH || !fromSystemText(found, folder, size)) return 0;
    return textLength(folder);
}

unsigned windowsFolder(char* folder, unsigned size)
{
    SystemText found;
    DWORD length = usesWideCalls() ? GetWindowsDirectoryW(found.wide, MAX_PATH) : GetWindowsDirectoryA(found.ansi, MAX_PATH);
    return takeFolder(found, length, folder, size);
}

unsigned currentFolder(char* folder, unsigned size)
{
    SystemText found;
    DWORD length = usesWideCalls() ? GetCurrentDirectoryW(MAX_PATH, found.wide) : GetCurrentDirectoryA(MAX_PATH, found.ansi);
    return takeFolder(found, length, folder, size);
}

bool enterFolder(const char* folder)
{
    SystemText name;
    return toSystemPath(folder, name) && SYSTEM_CALL(SetCurrentDirectory, name);
}

static DWORD lastError()
{
    DWORD error = GetLastError();
    // A failure that left no error code still returns nonzero, so callers that treat 0 as success
    // never mistake it.
    return error ? error : ERROR_GEN_FAILURE;
}

unsigned long startProgram(const char* application, const char* commandLine, const char* folder,
                           unsigned long flags, void** process, void** thread)
{
    SystemText program, line, directory;
    if (!toSystemPath(application, program) || !toSystemPath(commandLine, line) || !toSystemPath(folder, directory))
        return ERROR_INVALID_NAME;
    PROCESS_INFORMATION started;
    BOOL created;
    if (usesWideCalls()) {
        STARTUPINFOW startup;
        fillBytes(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        // No handles are inherited, and the null environment gives the child this process's
        // environment.
        created = CreateProcessW(program.wide, line.wide, 0, 0, FALSE, flags, 0, directory.wide, &startup, &started);
    } else {
        STARTUPINFOA startup;
        fillBytes(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        created = CreateProcessA(program.ansi, line.ansi, 0, 0, FALSE, flags, 0, directory.ansi, &startup, &started);
    }
    // On success the caller owns both handles; nothing here closes them.
    if (!created) return lastError();
    *thread = started.hThread;
    *process = started.hProcess;
    return 0;
}

unsigned long openWithShell(const char* path, const char* parameters, const char* folder, void** process)
{
    // shellExecuteEx is null when the shell's entry point was not found, and that reads as a
    // missing procedure.
    if (!shellExecuteEx) return ERROR_PROC_NOT_FOUND;
    SystemText file, arguments, directory;
    if (!toSystemPath(path, file) || !toSystemPath(parameters, arguments) || !toSystemPath(folder, directory))
        return ERROR_INVALID_NAME;
    // The two forms of the structure differ only in the width of their texts.
    SHELLEXECUTEINFOW open;
    static_assert(sizeof(SHELLEXECUTEINFOW) == sizeof(SHELLEXECUTEINFOA), "one layout for both forms");
    fillBytes(&open, 0, sizeof open);
    open.cbSize = sizeof open;
    // NOCLOSEPROCESS asks for the process handle, NO_UI keeps the shell from showing its own error
    // boxes, and DDEWAIT lets a DDE conversation finish before the call returns.
    open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_FLAG_DDEWAIT;
    open.lpFile = file.wide;
    // When there are no parameters, null is passed.
    open.lpParameters = parameters[0] ? arguments.wide : 0;
    open.lpDirectory = directory.wide;
    open.nShow = SW_SHOWNORMAL;
    // hProcess can be null after success when the shell started no new process, as when an open
    // instance takes the document.
    if (!shellExecuteEx(&open)) return lastError();
    *process = open.hProcess;
    return 0;
}

bool runCommandLine(const char* commandLine)
{
    // WinExec's results up to 31 are failures: nothing was started.
    const UINT WINEXEC_LAST_FAILURE = 31;
    SystemText line;
    if (!toSystemPath(commandLine, line)) return false;
    if (!usesWideCalls()) return WinExec(line.ansi, SW_SHOWNORMAL) > WINEXEC_LAST_FAILURE;
    // WinExec has no wide form; this is what it does on the NT family.
    STARTUPINFOW startup;
    fillBytes(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started;
    // With no application name, the system takes the program from the line's first token.
    // CreateProcessW may write into line.wide, which is this function's own buffer.
    if (!CreateProcessW(0, line.wide, 0, 0, FALSE, 0, 0, 0, &startup, &started)) return false;
    // Neither handle is needed here; closing them leaves the started program running.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

bool isSystemPath(const char* path)
{
    SystemText name;
    return toSystemPath(path, name);
}

long readRegistryText(void* root, const char* key, char* value, unsigned size, unsigned characters)
{
    SystemText name, found;
    if (!toSystemPath(key, name)) return ERROR_FILE_NOT_FOUND;
    HKEY rootKey = static_cast<HKEY>(root);
    if (!usesWideCalls()) {
        // On the A form characters counts bytes; this is the room in found the system may fill, so
        // characters must fit within SystemText.
        LONG bytes = static_cast<LONG>(characters);
        LONG result = RegQueryValueA(rootKey, name.ansi, found.ansi, &bytes);
        if (result != ERROR_SUCCESS) return result;
        // A value that does not fit size bytes of UTF-8 reports ERROR_MORE_DATA, the code the
        // system gives for a short buffer.
        return fromAnsiText(found.ansi, -1, value, size) ? ERROR_SUCCESS : ERROR_MORE_DATA;
    }
    // On the W form the room is doubled: 260 characters give 520 bytes.
    LONG bytes = static_cast<LONG>(characters * sizeof(WCHAR));
    LONG result = RegQueryValueW(rootKey, name.wide, found.wide, &bytes);
    if (result != ERROR_SUCCESS) return result;
    return fromWideText(found.wide, -1, value, size) ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

bool withinPathLimit(const char* path)
{
    // systemPathLength counts UTF-16 units or ANSI bytes as the system will: 260 passes, 261 does
    // not.
    return systemPathLength(path) <= PATH_CHARACTER_LIMIT;
}
