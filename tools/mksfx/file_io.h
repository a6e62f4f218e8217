// Reading the inputs by offset and writing the output under a temporary name,
// so that a failed build never leaves a half-written file behind.
#pragma once
#include "platform.h"
#include <stdint.h>
#include <string>
#include <vector>

// An input file opened for reads at any offset. Closed by its destructor.
struct InputFile {
    FileHandle handle = NO_FILE;
    uint64_t size = 0;
    std::string path;

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();
};

void openInput(InputFile& file, const std::string& path);
// Exactly length bytes at offset; fewer is a damaged input.
std::vector<uint8_t> readAt(const InputFile& file, uint64_t offset, size_t length);
std::vector<uint8_t> readWholeFile(const std::string& path);

// The output as it is being written: a temporary file beside the final name.
// Unless commitOutput renamed it into place, the destructor removes it.
struct OutputFile {
    FileHandle handle = NO_FILE;
    uint64_t written = 0;
    std::string tempPath;
    std::string finalPath;

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();
};

void createOutput(OutputFile& file, const std::string& finalPath);
void writeBytes(OutputFile& file, const uint8_t* bytes, size_t count);
void writeBytes(OutputFile& file, const std::vector<uint8_t>& bytes);
void copyRange(OutputFile& file, const InputFile& input, uint64_t offset, uint64_t length);
// Overwrites bytes written before, at offset from the file's start.
void rewriteBytes(OutputFile& file, uint64_t offset, const std::vector<uint8_t>& bytes);
// Flushes, makes the file executable as the umask allows (on Linux), and
// renames it into place, replacing a file of that name.
void commitOutput(OutputFile& file);

// A temporary file path that is removed when this goes out of scope.
struct TempPath {
    std::string path;

    TempPath() = default;
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    ~TempPath();
};

void createTempPath(TempPath& temp, const std::string& prefix);
