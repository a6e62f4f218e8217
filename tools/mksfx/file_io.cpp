/*
 * Reads input files at exact offsets and writes the output to a uniquely named temporary file
 * beside its final path, which commitOutput renames into place. The calls run in order:
 * createOutput, then writeBytes, copyRange or rewriteBytes, then commitOutput. OutputFile.written
 * is the append position for writeBytes, and it bounds which bytes rewriteBytes may patch. The
 * destructors close any open handle and delete any temporary file whose path was not cleared.
 */
#include "file_io.h"
#include "build_error.h"

InputFile::~InputFile()
{
    if (handle != NO_FILE) closeFile(handle);
}

void openInput(InputFile& file, const std::string& path)
{
    file.path = path;
    file.handle = openFileForReading(path, file.size);
}

std::vector<uint8_t> readAt(const InputFile& file, uint64_t offset, size_t length)
{
    // The bound is written as a subtraction so offset plus length cannot overflow. For example,
    // size 100, offset 90 and length 20 give 20 > 10, which throws.
    if (offset > file.size || length > file.size - offset)
        throw BuildError("damaged zip " + file.path + ": a record runs past the end of the file");
    std::vector<uint8_t> bytes(length);
    if (readFileAt(file.handle, file.path, offset, bytes.data(), length) != length)
        throw BuildError("damaged zip " + file.path + ": the file ends early");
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
    if (handle != NO_FILE) closeFile(handle);
    // commitOutput clears tempPath, so only an output that was never committed is deleted here.
    if (!tempPath.empty()) removeFile(tempPath);
}

void createOutput(OutputFile& file, const std::string& finalPath)
{
    file.finalPath = finalPath;
    file.handle = createUniqueFile(finalPath + ".tmp-", file.tempPath);
}

void writeBytes(OutputFile& file, const uint8_t* bytes, size_t count)
{
    writeFileAt(file.handle, file.tempPath, file.written, bytes, count);
    file.written += count;
}

void writeBytes(OutputFile& file, const std::vector<uint8_t>& bytes)
{
    writeBytes(file, bytes.data(), bytes.size());
}

void copyRange(OutputFile& file, const InputFile& input, uint64_t offset, uint64_t length)
{
    // Chunks of 1 MiB bound the memory a copy uses: a 2.5 MiB range goes as 1, 1 and 0.5 MiB.
    const size_t COPY_CHUNK = 1 << 20;
    while (length > 0) {
        size_t step = length < COPY_CHUNK ? size_t(length) : COPY_CHUNK;
        writeBytes(file, readAt(input, offset, step));
        offset += step;
        length -= step;
    }
}

void rewriteBytes(OutputFile& file, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    // Only bytes already written can be overwritten, and written does not move, so later appends
    // continue where they left off.
    if (offset > file.written || bytes.size() > file.written - offset)
        throw BuildError("internal error: a rewrite past the written bytes");
    writeFileAt(file.handle, file.tempPath, offset, bytes.data(), bytes.size());
}

void commitOutput(OutputFile& file)
{
    finishFile(file.handle, file.tempPath);
    // The handle is set to NO_FILE before closing, so the destructor cannot close it a second time
    // if the rename throws.
    FileHandle handle = file.handle;
    file.handle = NO_FILE;
    closeFile(handle);
    replaceFile(file.tempPath, file.finalPath);
    // Clearing the path keeps the destructor from deleting the file that now sits under its final
    // name.
    file.tempPath.clear();
}

TempPath::~TempPath()
{
    if (!path.empty()) removeFile(path);
}

void createTempPath(TempPath& temp, const std::string& prefix)
{
    // The handle is closed at once: only the unique name is kept, and the destructor removes it.
    FileHandle file = createUniqueFile(joinPath(temporaryFolder(), prefix), temp.path);
    closeFile(file);
}
