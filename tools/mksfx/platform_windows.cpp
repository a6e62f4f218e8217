// The builder's system layer on Windows: every name goes through the W
// calls as UTF-16, so a path works whatever the system's code page.
#include "platform.h"
#include "build_error.h"
#include <windows.h>
#include <shellapi.h>
#include <ntsecapi.h>

// FILETIME counts 100 ns steps from 1601; this is 1970 in those steps.
static const int64_t FILETIME_1970 = 116444736000000000LL;
// The number of 100 ns FILETIME steps in one second.
static const int64_t FILETIME_PER_SECOND = 10000000;
// The number of random names tried before giving up.
static const unsigned UNIQUE_NAME_TRIES = 100;

static std::wstring wide(const std::string& text)
{
    // Zero-length input makes MultiByteToWideChar return 0, which would read as failure, so empty
    // text is handled first.
    if (text.empty()) return std::wstring();
    // The first call only measures the length and the second converts. MB_ERR_INVALID_CHARS makes
    // invalid UTF-8 fail instead of turning it into U+FFFD.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0) throw BuildError("not a valid UTF-8 name: " + text);
    std::wstring result(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), &result[0], length);
    return result;
}

static std::string utf8(const wchar_t* text, size_t count)
{
    if (count == 0) return std::string();
    // WC_ERR_INVALID_CHARS makes a lone surrogate fail instead of being replaced.
    int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(count), nullptr, 0, nullptr, nullptr);
    if (length <= 0) throw BuildError("a name holds UTF-16 that is not valid (a lone surrogate)");
    std::string result(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(count), &result[0], length, nullptr, nullptr);
    return result;
}

static std::string utf8(const std::wstring& text)
{
    return utf8(text.data(), text.size());
}

static BuildError systemError(const std::string& what, const std::string& path)
{
    // The error code is read first, before any other call can change it.
    DWORD code = GetLastError();
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length && text) {
        while (length && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) --length;
        reason = utf8(text, length);
    } else {
        reason = "system error " + std::to_string(code);
    }
    // FORMAT_MESSAGE_ALLOCATE_BUFFER allocates the text, which LocalFree releases.
    if (text) LocalFree(text);
    return BuildError(what + " " + path + ": " + reason);
}

static HANDLE handleOf(FileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

static OVERLAPPED at(uint64_t offset)
{
    OVERLAPPED place = {};
    // The 64-bit offset is split into two halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
    // Passing it through OVERLAPPED makes each read or write positional.
    place.Offset = DWORD(offset);
    place.OffsetHigh = DWORD(offset >> 32);
    return place;
}

FileHandle openFileForReading(const std::string& path, uint64_t& size)
{
    // FILE_SHARE_READ lets others read the file while it is open, but not write to it.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw systemError("cannot open", path);
    LARGE_INTEGER length;
    // FILE_TYPE_DISK excludes pipes, consoles and character devices.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length)) {
        CloseHandle(file);
        throw BuildError("not a regular file: " + path);
    }
    size = uint64_t(length.QuadPart);
    return reinterpret_cast<FileHandle>(file);
}

size_t readFileAt(FileHandle file, const std::string& path, uint64_t offset, uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        OVERLAPPED place = at(offset + done);
        // Each call moves at most 1 MiB, so a large count never overflows the DWORD length.
        DWORD step = count - done > 0x100000 ? 0x100000 : DWORD(count - done);
        DWORD got = 0;
        if (!ReadFile(handleOf(file), bytes + done, step, &got, &place)) {
            // A positional read at or beyond the end can fail with ERROR_HANDLE_EOF, which is
            // taken as the end, just like got == 0.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            throw systemError("cannot read", path);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

FileHandle createUniqueFile(const std::string& prefix, std::string& path)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (unsigned attempt = 0; attempt < UNIQUE_NAME_TRIES; ++attempt) {
        uint8_t random[6];
        randomBytes(random, sizeof random);
        std::string name = prefix;
        // Each random byte modulo 36 picks one of the 36 letters and digits, which gives a
        // six-character suffix.
        for (uint8_t byte : random) name += LETTERS[byte % (sizeof LETTERS - 1)];
        // CREATE_NEW fails when the name exists, which leads to another try; a share mode of 0
        // keeps the file from others while it is open.
        HANDLE file = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            path = name;
            return reinterpret_cast<FileHandle>(file);
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            throw systemError("cannot create", name);
    }
    throw BuildError("cannot create a file named " + prefix + "...: every name tried exists");
}

void writeFileAt(FileHandle file, const std::string& path, uint64_t offset, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        OVERLAPPED place = at(offset + done);
        DWORD step = count - done > 0x100000 ? 0x100000 : DWORD(count - done);
        DWORD put = 0;
        // A write of 0 bytes is a failure, so the loop always makes progress.
        if (!WriteFile(handleOf(file), bytes + done, step, &put, &place) || put == 0)
            throw systemError("cannot write", path);
        done += put;
    }
}

void finishFile(FileHandle file, const std::string& path)
{
    // Windows has no executable bit, so finishing only flushes the file to disk.
    if (!FlushFileBuffers(handleOf(file))) throw systemError("cannot write", path);
}

void closeFile(FileHandle file)
{
    CloseHandle(handleOf(file));
}

void replaceFile(const std::string& from, const std::string& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed.
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw systemError("cannot rename the output to", to);
}

void removeFile(const std::string& path)
{
    DeleteFileW(wide(path).c_str());
}

static PathKind kindOf(DWORD attributes)
{
    // Never yields PATH_OTHER: anything that is not a directory counts as a file.
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? PATH_FOLDER : PATH_FILE;
}

PathKind pathKind(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // Any failure, including denied access, reads as PATH_MISSING.
    return attributes == INVALID_FILE_ATTRIBUTES ? PATH_MISSING : kindOf(attributes);
}

static int64_t secondsSince1970(const FILETIME& time)
{
    int64_t ticks = (int64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime) - FILETIME_1970;
    // Rounds toward minus infinity for times before 1970: -1 tick becomes -1 second instead of 0.
    return ticks >= 0 ? ticks / FILETIME_PER_SECOND : -((-ticks + FILETIME_PER_SECOND - 1) / FILETIME_PER_SECOND);
}

// What path leads to, links and other reparse points followed: false,
// with the system's reason in GetLastError, when it leads nowhere.
static bool targetInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& information)
{
    // An access of 0 only queries information. FILE_FLAG_BACKUP_SEMANTICS allows a folder to be
    // opened, and since the reparse point itself is not asked for, the link is followed to its
    // target.
    HANDLE target = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(target, &information) != 0;
    // CloseHandle may change the last error, so the reason is saved and restored for the caller.
    DWORD failure = GetLastError();
    CloseHandle(target);
    SetLastError(failure);
    return known;
}

// A name as the folder lists it; a link counts as what it leads to.
static FolderItem itemOf(const std::string& folder, const std::string& name, const WIN32_FIND_DATAW& found)
{
    // An ordinary name uses what the search already returned; only a reparse point costs another
    // open.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {name, kindOf(found.dwFileAttributes), secondsSince1970(found.ftLastWriteTime)};
    BY_HANDLE_FILE_INFORMATION target;
    if (!targetInformation(joinPath(folder, name), target))
        throw systemError("cannot follow the link", joinPath(folder, name));
    return {name, kindOf(target.dwFileAttributes), secondsSince1970(target.ftLastWriteTime)};
}

std::vector<FolderItem> readFolder(const std::string& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(joinPath(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) throw systemError("cannot read folder", folder);
    std::vector<FolderItem> items;
    try {
        do {
            // continue in a do-while jumps to the condition, so FindNextFileW still runs after "."
            // and "..".
            std::string name = utf8(found.cFileName, wcslen(found.cFileName));
            if (name == "." || name == "..") continue;
            items.push_back(itemOf(folder, name, found));
        } while (FindNextFileW(search, &found));
        // The loop ends when FindNextFileW fails, and only ERROR_NO_MORE_FILES means the listing
        // is complete.
        if (GetLastError() != ERROR_NO_MORE_FILES) throw systemError("cannot read folder", folder);
    } catch (...) {
        // The search is closed on any exception, including those from utf8 and itemOf.
        FindClose(search);
        throw;
    }
    FindClose(search);
    return items;
}

FolderIdentity folderIdentity(const std::string& folder)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!targetInformation(folder, information)) throw systemError("cannot read folder", folder);
    // The two 32-bit halves of the file index form one 64-bit index.
    return {information.dwVolumeSerialNumber, uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

void createFolders(const std::string& folder)
{
    if (folder.empty() || pathKind(folder) == PATH_FOLDER) return;
    createFolders(parentPath(folder));
    // ERROR_ALREADY_EXISTS is not an error here.
    if (!CreateDirectoryW(wide(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        throw systemError("cannot create the folder", folder);
}

static bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    // Either separator at the end of folder is reused, so no separator is doubled.
    return isSeparator(folder.back()) ? folder + name : folder + "\\" + name;
}

std::string parentPath(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return "";
    // "C:\name" keeps the root of its drive, "\name" the root of the current one.
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    // Otherwise the separator is dropped: "C:\a\b" gives "C:\a", while "C:\a" gives "C:\" and "\a"
    // gives "\".
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryFolder()
{
    wchar_t folder[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A length above MAX_PATH is the size the path would need, meaning the buffer was too small.
    if (length == 0 || length > MAX_PATH) throw BuildError("cannot find the temporary folder");
    return utf8(folder, length);
}

std::string ownFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
        if (length == 0) throw BuildError("cannot find the folder of mksfx; name the stub with --stub");
        // A truncated name fills the whole buffer, so a length equal to its size doubles the
        // buffer and retries: 260, then 520, and so on.
        if (length < path.size()) {
            path.resize(length);
            return parentPath(utf8(path));
        }
        path.resize(path.size() * 2);
    }
}

std::vector<std::string> commandLineArguments(int, char**)
{
    int count = 0;
    // argc and argv are ignored. The array from CommandLineToArgvW is freed with LocalFree on both
    // the normal path and the exception path.
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) throw BuildError("cannot read the command line");
    std::vector<std::string> arguments;
    try {
        for (int i = 0; i < count; ++i) arguments.push_back(utf8(words[i], wcslen(words[i])));
    } catch (...) {
        LocalFree(words);
        throw;
    }
    LocalFree(words);
    return arguments;
}

// Lines end in CR LF, as Windows text does. A console gets UTF-16, with any
// byte that is no UTF-8 shown as U+FFFD; a file or pipe gets the UTF-8 bytes.
void printText(bool toError, const std::string& text)
{
    HANDLE stream = GetStdHandle(toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    // A missing standard handle or empty text writes nothing.
    if (stream == INVALID_HANDLE_VALUE || stream == nullptr || text.empty()) return;
    std::string lines;
    for (char c : text) {
        // Each LF gets a CR before it: "a\nb" becomes "a\r\nb".
        if (c == '\n') lines += '\r';
        lines += c;
    }
    DWORD mode, done;
    int length = MultiByteToWideChar(CP_UTF8, 0, lines.data(), int(lines.size()), nullptr, 0);
    // GetConsoleMode succeeds only for a console, so this is decided on every call and a
    // redirected stream falls through to WriteFile.
    if (GetConsoleMode(stream, &mode) && length > 0) {
        std::wstring shown(size_t(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, lines.data(), int(lines.size()), &shown[0], length);
        WriteConsoleW(stream, shown.data(), DWORD(shown.size()), &done, nullptr);
        return;
    }
    WriteFile(stream, lines.data(), DWORD(lines.size()), &done, nullptr);
}

bool environmentVariable(const char* name, std::string& value)
{
    std::wstring key = wide(name);
    // Called with no buffer, the function returns the length including the terminator; the second
    // call returns the length without it, and the resize drops the terminator.
    DWORD length = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (length == 0) return false;
    std::wstring text(length, L'\0');
    length = GetEnvironmentVariableW(key.c_str(), &text[0], length);
    text.resize(length);
    value = utf8(text);
    return true;
}

LocalTime localTimeOf(int64_t secondsSince1970)
{
    // The inverse of secondsSince1970. A time before 1601 gives negative ticks and is refused.
    int64_t ticks = secondsSince1970 * FILETIME_PER_SECOND + FILETIME_1970;
    FILETIME moment = {DWORD(ticks), DWORD(uint64_t(ticks) >> 32)};
    SYSTEMTIME universal, local;
    if (ticks < 0 || !FileTimeToSystemTime(&moment, &universal) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        throw BuildError("cannot convert a file time to the local time");
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

CodePageConverter::CodePageConverter(unsigned number) : codePage(number), forward(0), backward(0)
{
    // Only validity is checked here; Windows converts through the code page number, so forward and
    // backward stay unused.
    if (!IsValidCodePage(codePage)) throw BuildError("code page " + std::to_string(codePage) + " is not known");
}

CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::convert(const char* character, size_t length, std::string& bytes)
{
    wchar_t units[2];
    // One character gives at most two UTF-16 units, which is a surrogate pair.
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character, int(length), units, 2);
    if (count <= 0) return false;
    char out[8];
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS refuses look-alikes, and usedDefault reports a substituted default
    // character, so only exact characters pass.
    int produced = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, count, out, sizeof out, nullptr,
                                       &usedDefault);
    if (produced <= 0 || usedDefault) return false;
    bytes.assign(out, size_t(produced));
    return true;
}

bool CodePageConverter::isLeadByte(unsigned char byte)
{
    return IsDBCSLeadByteEx(codePage, byte) != 0;
}

bool CodePageConverter::toUtf8(const char* bytes, size_t length, std::string& text)
{
    wchar_t units[4];
    // MB_ERR_INVALID_CHARS refuses bytes that are not characters of the code page, and the output
    // is limited to four UTF-16 units.
    int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, int(length), units, 4);
    if (count <= 0) return false;
    text = utf8(units, size_t(count));
    return true;
}

void randomBytes(uint8_t* bytes, size_t count)
{
    // RtlGenRandom takes its count as a ULONG.
    if (!RtlGenRandom(bytes, ULONG(count))) throw BuildError("cannot read random bytes from the system");
}
