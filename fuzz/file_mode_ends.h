// The stub's two ends of an entry, as a fuzzer supplies them: the entry's
// compressed bytes refilled from memory at most chunkSize at a time, and each
// full output buffer collected in fileOutput after the CRC has run over it.
// Included by one source file of each fuzzer program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "decode/crc32.h"
#include "extract/entry_stream.h"

// Names the broken expectation before aborting.
#define check(condition) \
    ((condition) ? void(0) \
                 : (std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__), \
                    std::abort()))

namespace {

unsigned char inputBuffer[IO_BUFFER_ALLOCATION];
unsigned char outputBuffer[IO_BUFFER_ALLOCATION];

const unsigned char* fileData;
size_t fileLeft;
unsigned chunkSize;
std::vector<unsigned char> fileOutput;

// Points the ends at `length` bytes of input, empty output, a fresh CRC.
void startFileMode(const unsigned char* data, size_t length)
{
    archiveInput.buffer = inputBuffer;
    entryOutput.buffer = outputBuffer;
    fileData = data;
    fileLeft = length;
    fileOutput.clear();
    archiveInput.available = 0;
    archiveInput.remaining = 0;
    entryOutput.cursor = entryOutput.buffer;
    entryOutput.count = 0;
    entryOutput.crc = 0xFFFFFFFF;
}

}  // namespace

uint32_t refillInput()
{
    check(!entryOutput.memoryMode);
    unsigned got = unsigned(fileLeft < chunkSize ? fileLeft : chunkSize);
    archiveInput.available = 0;
    if (got == 0) return 0;
    std::memcpy(archiveInput.buffer, fileData, got);
    fileData += got;
    fileLeft -= got;
    archiveInput.cursor = archiveInput.buffer;
    archiveInput.available = int32_t(got) - 1;
    return got;
}

void flushOutputToFile()
{
    check(entryOutput.count == IO_CHUNK_SIZE);
    check(entryOutput.cursor == entryOutput.buffer + IO_CHUNK_SIZE);
    crcUpdate(entryOutput.buffer, entryOutput.count);
    fileOutput.insert(fileOutput.end(), entryOutput.buffer, entryOutput.buffer + entryOutput.count);
    entryOutput.cursor = entryOutput.buffer;
    entryOutput.count = 0;
}
