#include "file_io.h"
#include "build_error.h"
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

static std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + strerror(errno);
}

InputFile::~InputFile()
{
    if (fd >= 0) close(fd);
}

void openInput(InputFile& file, const std::string& path)
{
    file.path = path;
    file.fd = open(path.c_str(), O_RDONLY);
    if (file.fd < 0) throw BuildError(systemError("cannot open", path));
    struct stat info;
    if (fstat(file.fd, &info) != 0) throw BuildError(systemError("cannot read", path));
    if (!S_ISREG(info.st_mode)) throw BuildError("not a regular file: " + path);
    file.size = uint64_t(info.st_size);
}

std::vector<uint8_t> readAt(const InputFile& file, uint64_t offset, size_t length)
{
    if (offset > file.size || length > file.size - offset)
        throw BuildError("damaged zip " + file.path + ": a record runs past the end of the file");
    std::vector<uint8_t> bytes(length);
    size_t done = 0;
    while (done < length) {
        ssize_t got = pread(file.fd, bytes.data() + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw BuildError(systemError("cannot read", file.path));
        if (got == 0) throw BuildError("damaged zip " + file.path + ": the file ends early");
        done += size_t(got);
    }
    return bytes;
}

std::vector<uint8_t> readWholeFile(const std::string& path)
{
    InputFile file;
    openInput(file, path);
    return readAt(file, 0, size_t(file.size));
}

OutputFile::~OutputFile()
{
    if (fd >= 0) close(fd);
    if (!tempPath.empty()) unlink(tempPath.c_str());
}

void createOutput(OutputFile& file, const std::string& finalPath)
{
    file.finalPath = finalPath;
    std::string pattern = finalPath + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    file.fd = mkstemp(name.data());
    if (file.fd < 0) throw BuildError(systemError("cannot create", pattern));
    file.tempPath = name.data();
}

void writeBytes(OutputFile& file, const uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t put = write(file.fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw BuildError(systemError("cannot write", file.tempPath));
        done += size_t(put);
    }
    file.written += count;
}

void writeBytes(OutputFile& file, const std::vector<uint8_t>& bytes)
{
    writeBytes(file, bytes.data(), bytes.size());
}

void copyRange(OutputFile& file, const InputFile& input, uint64_t offset, uint64_t length)
{
    const size_t COPY_CHUNK = 1 << 20;
    while (length > 0) {
        size_t step = length < COPY_CHUNK ? size_t(length) : COPY_CHUNK;
        writeBytes(file, readAt(input, offset, step));
        offset += step;
        length -= step;
    }
}

void commitOutput(OutputFile& file)
{
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(file.fd, 0777 & ~mask) != 0 || fsync(file.fd) != 0)
        throw BuildError(systemError("cannot write", file.tempPath));
    int fd = file.fd;
    file.fd = -1;
    if (close(fd) != 0) throw BuildError(systemError("cannot write", file.tempPath));
    if (rename(file.tempPath.c_str(), file.finalPath.c_str()) != 0)
        throw BuildError(systemError("cannot rename the output to", file.finalPath));
    file.tempPath.clear();
}

TempPath::~TempPath()
{
    if (!path.empty()) unlink(path.c_str());
}

void createTempPath(TempPath& temp, const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) throw BuildError(systemError("cannot create", pattern));
    close(fd);
    temp.path = name.data();
}
