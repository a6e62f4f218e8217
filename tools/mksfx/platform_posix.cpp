// The builder's system layer on Linux.
#include "platform.h"
#include "build_error.h"
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// The message reads errno, so it must be built before any call that could change errno; callers
// below create the error first and close afterwards.
static BuildError systemError(const std::string& what, const std::string& path)
{
    return BuildError(what + " " + path + ": " + strerror(errno));
}

FileHandle openFileForReading(const std::string& path, uint64_t& size)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw systemError("cannot open", path);
    struct stat info;
    if (fstat(fd, &info) != 0) {
        // The error is built before close, so that close cannot replace the errno it reports.
        BuildError error = systemError("cannot read", path);
        close(fd);
        throw error;
    }
    // Directories, devices and FIFOs are refused, since st_size gives a meaningful length only for
    // a regular file.
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        throw BuildError("not a regular file: " + path);
    }
    size = uint64_t(info.st_size);
    return fd;
}

size_t readFileAt(FileHandle file, const std::string& path, uint64_t offset, uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // pread takes an explicit offset and leaves the file position alone. An interruption is
        // retried, and a return of 0 means end of file: 10 bytes asked for at offset 95 of a
        // 100-byte file return 5.
        ssize_t got = pread(int(file), bytes + done, count - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw systemError("cannot read", path);
        if (got == 0) break;
        done += size_t(got);
    }
    return done;
}

FileHandle createUniqueFile(const std::string& prefix, std::string& path)
{
    std::string pattern = prefix + "XXXXXX";
    // mkostemp replaces the six X's in place and creates the file exclusively; O_CLOEXEC keeps the
    // descriptor out of child processes.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) throw systemError("cannot create", pattern);
    path = pattern;
    return fd;
}

void writeFileAt(FileHandle file, const std::string& path, uint64_t offset, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(int(file), bytes + done, count - done, off_t(offset + done));
        if (put < 0 && errno == EINTR) continue;
        // A return of 0 is also a failure, so the loop cannot spin without progress.
        if (put <= 0) throw systemError("cannot write", path);
        done += size_t(put);
    }
}

void finishFile(FileHandle file, const std::string& path)
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once. With umask
    // 022 the file gets mode 0755.
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(int(file), 0777 & ~mask) != 0 || fsync(int(file)) != 0) throw systemError("cannot write", path);
}

void closeFile(FileHandle file)
{
    close(int(file));
}

void replaceFile(const std::string& from, const std::string& to)
{
    // rename replaces the target in one step, and it needs both names on the same file system.
    if (rename(from.c_str(), to.c_str()) != 0) throw systemError("cannot rename the output to", to);
}

void removeFile(const std::string& path)
{
    unlink(path.c_str());
}

PathKind pathKind(const std::string& path)
{
    struct stat info;
    // stat follows links, so a dangling link reads as PATH_MISSING, as does any other failure such
    // as denied access.
    if (stat(path.c_str(), &info) != 0) return PATH_MISSING;
    return S_ISREG(info.st_mode) ? PATH_FILE : S_ISDIR(info.st_mode) ? PATH_FOLDER : PATH_OTHER;
}

// Why a name in a folder cannot be read: a link that leads nowhere (or
// round in a circle of links) is named as one.
static BuildError unreadableItem(const std::string& path)
{
    // errno is saved around lstat and restored, so the reason reported is the original stat
    // failure, for example ENOENT for a dangling link or ELOOP for a circle of links.
    int failure = errno;
    struct stat own;
    bool link = lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    errno = failure;
    return systemError(link ? "cannot follow the link" : "cannot read", path);
}

std::vector<FolderItem> readFolder(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir) throw systemError("cannot read folder", folder);
    std::vector<FolderItem> items;
    // readdir returns null both at the end and on error, and only errno tells the two apart, so it
    // is zeroed before every readdir call.
    errno = 0;
    while (struct dirent* found = readdir(dir)) {
        std::string name = found->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        // stat follows a link, so the kind and time recorded are those of its target.
        if (stat(joinPath(folder, name).c_str(), &info) != 0) {
            BuildError error = unreadableItem(joinPath(folder, name));
            closedir(dir);
            throw error;
        }
        PathKind kind = S_ISREG(info.st_mode) ? PATH_FILE : S_ISDIR(info.st_mode) ? PATH_FOLDER : PATH_OTHER;
        items.push_back({name, kind, int64_t(info.st_mtime)});
        errno = 0;
    }
    // closedir may change errno, so the readdir failure is kept and put back for systemError.
    int failure = errno;
    closedir(dir);
    errno = failure;
    if (failure) throw systemError("cannot read folder", folder);
    return items;
}

FolderIdentity folderIdentity(const std::string& folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) throw systemError("cannot read folder", folder);
    return {uint64_t(info.st_dev), uint64_t(info.st_ino)};
}

void createFolders(const std::string& folder)
{
    // Parents are created first, recursively. "a/b/c" with only "a" present creates "a/b" and then
    // "a/b/c"; the recursion stops at "" or at a name that is already a folder, such as "/".
    if (folder.empty() || pathKind(folder) == PATH_FOLDER) return;
    createFolders(parentPath(folder));
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throw systemError("cannot create the folder", folder);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    // No separator is doubled: "/" joined with "x" gives "/x".
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string parentPath(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    // "/x" gives "/", "a/b" gives "a", and a bare "x" gives "".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryFolder()
{
    const char* folder = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder && *folder ? folder : "/tmp";
}

std::string ownFolder()
{
    std::vector<char> path(4096);
    // readlink neither terminates the text nor reports truncation, so a result that fills the
    // whole buffer is refused as possibly cut short.
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || size_t(length) >= path.size())
        throw BuildError("cannot find the folder of mksfx; name the stub with --stub");
    return parentPath(std::string(path.data(), size_t(length)));
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    // The argv bytes are taken as they are, as UTF-8.
    return std::vector<std::string>(argv, argv + argc);
}

void printText(bool toError, const std::string& text)
{
    FILE* stream = toError ? stderr : stdout;
    fwrite(text.data(), 1, text.size(), stream);
    fflush(stream);
}

bool environmentVariable(const char* name, std::string& value)
{
    const char* found = getenv(name);
    if (!found) return false;
    value = found;
    return true;
}

LocalTime localTimeOf(int64_t secondsSince1970)
{
    time_t moment = time_t(secondsSince1970);
    struct tm parts;
    if (!localtime_r(&moment, &parts)) throw BuildError("cannot convert a file time to the local time");
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

CodePageConverter::CodePageConverter(unsigned number) : codePage(number), forward(-1), backward(-1)
{
    // iconv names the Windows code pages as "CP" plus the number, e.g. "CP1252".
    std::string name = "CP" + std::to_string(codePage);
    iconv_t there = iconv_open(name.c_str(), "UTF-8");
    if (there == iconv_t(-1)) throw BuildError("code page " + std::to_string(codePage) + " is not known");
    iconv_t back = iconv_open("UTF-8", name.c_str());
    if (back == iconv_t(-1)) {
        // A throwing constructor runs no destructor, so the direction already opened is closed
        // here.
        iconv_close(there);
        throw BuildError("code page " + std::to_string(codePage) + " is not known");
    }
    forward = intptr_t(there);
    backward = intptr_t(back);
}

CodePageConverter::~CodePageConverter()
{
    iconv_close(iconv_t(forward));
    iconv_close(iconv_t(backward));
}

// The whole of in through cd, with the shift state reset before and after.
static bool convertAll(iconv_t cd, const std::string& in, std::string& out)
{
    // The output must fit in 16 bytes; longer output makes iconv fail, so the result is false.
    char buffer[16];
    char* from = const_cast<char*>(in.data());
    char* put = buffer;
    size_t inLeft = in.size(), outLeft = sizeof buffer;
    // Resets the shift state so that no earlier conversion affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &from, &inLeft, &put, &outLeft) == size_t(-1) || inLeft != 0) return false;
    // The flushing call writes any closing shift sequence the code page needs.
    if (iconv(cd, nullptr, nullptr, &put, &outLeft) == size_t(-1)) return false;
    out.assign(buffer, size_t(put - buffer));
    return true;
}

// iconv maps some characters to a look-alike (932 turns the yen sign into
// the backslash byte); Windows, asked for no best fit, refuses them. Only a
// character that comes back unchanged is taken, as on Windows.
bool CodePageConverter::convert(const char* character, size_t length, std::string& bytes)
{
    std::string utf8(character, length), back;
    // Example: in 932 the yen sign converts to 0x5C, which converts back to a backslash; the two
    // differ, so the character is refused.
    return convertAll(iconv_t(forward), utf8, bytes) && convertAll(iconv_t(backward), bytes, back) && back == utf8;
}

// A lead byte alone is an incomplete character to iconv.
bool CodePageConverter::isLeadByte(unsigned char byte)
{
    char single = char(byte);
    char buffer[16];
    char* from = &single;
    char* put = buffer;
    size_t inLeft = 1, outLeft = sizeof buffer;
    iconv(iconv_t(backward), nullptr, nullptr, nullptr, nullptr);
    // Only EINVAL (incomplete input) marks a lead byte. A single-byte character converts and
    // returns false, and an invalid byte gives EILSEQ, which is false as well.
    return iconv(iconv_t(backward), &from, &inLeft, &put, &outLeft) == size_t(-1) && errno == EINVAL;
}

bool CodePageConverter::toUtf8(const char* bytes, size_t length, std::string& utf8)
{
    return convertAll(iconv_t(backward), std::string(bytes, length), utf8);
}

void randomBytes(uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // getrandom may return fewer bytes than requested, so it is repeated until count bytes are
        // filled; an interruption is retried.
        ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw BuildError(std::string("cannot read random bytes: ") + strerror(errno));
        done += size_t(got);
    }
}
