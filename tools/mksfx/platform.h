// What the builder needs of the system it runs on, and the only place that
// asks the system for it: files and folders by name, the program's own
// folder and command line, local time, code pages and random bytes.
// platform_posix.cpp serves Linux, platform_windows.cpp serves Windows; the
// build compiles one of them. Every name and path is UTF-8 on both, so the
// rest of the builder never sees a platform difference. Failures throw
// BuildError with the system's reason.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// An open file: a descriptor on Linux, a HANDLE on Windows.
typedef intptr_t FileHandle;
const FileHandle NO_FILE = -1;

// Opens an existing regular file for reading; size receives its length.
FileHandle openFileForReading(const std::string& path, uint64_t& size);
// Up to count bytes at offset; fewer only at the end of the file.
size_t readFileAt(FileHandle file, const std::string& path, uint64_t offset, uint8_t* bytes, size_t count);
// Creates a new file that did not exist, named prefix plus a random
// suffix, for writing; path receives its name.
FileHandle createUniqueFile(const std::string& prefix, std::string& path);
// Writes all count bytes at offset.
void writeFileAt(FileHandle file, const std::string& path, uint64_t offset, const uint8_t* bytes, size_t count);
// Makes the written bytes durable, and on Linux marks the file executable
// as the umask allows.
void finishFile(FileHandle file, const std::string& path);
void closeFile(FileHandle file);
// Renames from to to, replacing a file of that name.
void replaceFile(const std::string& from, const std::string& to);
// Removes a file; a failure is ignored (a leftover temporary file at worst).
void removeFile(const std::string& path);

enum PathKind { PATH_MISSING, PATH_FILE, PATH_FOLDER, PATH_OTHER };
// What a name refers to, following a link to its target.
PathKind pathKind(const std::string& path);

// One name in a folder, with its last write time in seconds since 1970 (UTC).
// A link counts as what it leads to, with its target's time; a link that
// leads nowhere is refused with the system's reason.
struct FolderItem {
    std::string name;
    PathKind kind;
    int64_t modified;
};
// Everything in one folder but "." and "..", in no particular order.
std::vector<FolderItem> readFolder(const std::string& folder);
// Which folder a path reaches, links followed: the device and inode on
// Linux, the volume's serial number and the file index on Windows. Two
// paths reach the same folder exactly when their identities are equal.
struct FolderIdentity {
    uint64_t volume;
    uint64_t index;
};
FolderIdentity folderIdentity(const std::string& folder);
// Creates the folder and the folders above it that are missing.
void createFolders(const std::string& folder);

// folder and name joined with the system's separator.
std::string joinPath(const std::string& folder, const std::string& name);
// The part of path before its last separator ("" for a bare name), and after it.
std::string parentPath(const std::string& path);
std::string lastComponent(const std::string& path);
std::string temporaryFolder();
// The folder that holds the running program.
std::string ownFolder();
// The program's arguments as UTF-8, the program name first. On Windows they
// come from the UTF-16 command line, whatever the system's code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Writes UTF-8 text to standard output or standard error; a Windows
// console shows it through the UTF-16 call, whatever its code page.
void printText(bool toError, const std::string& text);
// A variable of the environment; false when it is not set.
bool environmentVariable(const char* name, std::string& value);

// A moment in the local time zone of the system.
struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime localTimeOf(int64_t secondsSince1970);

// Turns UTF-8 characters, one at a time, into a Windows code page; a
// character the code page cannot hold exactly (no best fit, no default
// character) is refused.
class CodePageConverter {
public:
    // Throws BuildError when the system does not know the code page.
    explicit CodePageConverter(unsigned codePage);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;
    // The bytes of one whole UTF-8 character in the code page; false when
    // the code page cannot hold it.
    bool convert(const char* character, size_t length, std::string& bytes);
    // Whether byte starts a double-byte character of the code page.
    bool isLeadByte(unsigned char byte);
    // Bytes of the code page (whole characters) as UTF-8; false when they
    // are no characters of it.
    bool toUtf8(const char* bytes, size_t length, std::string& utf8);

private:
    unsigned codePage;
    intptr_t forward;    // the system's converters, where it needs them
    intptr_t backward;
};

// Fills bytes from the system's cryptographic random generator.
void randomBytes(uint8_t* bytes, size_t count);
