// Test doubles for what the stub supplies to the pure extraction code: the
// file-mode refill and flush. Plus helpers
// that run one stream in file mode or in memory mode.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Thrown by the flush double when asked to, as a user abort would unwind.
struct FlushAborted {};
// Thrown by the readError double with the error's code (the stub reports it
// and unwinds).
struct ReadFailed {
    int code;
};

// Runs `read`: the code of the read error it ended with, 0 when it returned.
template <typename Read>
int readErrorOf(Read read)
{
    try {
        read();
    } catch (const ReadFailed& failure) {
        return failure.code;
    }
    return 0;
}

struct FakeArchive {
    Bytes data;                  // the entry's compressed bytes (readArchive reads them too)
    size_t position = 0;
    unsigned chunkSize = 2048;   // most bytes per refill
    unsigned refills = 0;        // calls of refillInput, also those at the end
};

struct FakeOutputFile {
    Bytes written;                    // every flushed buffer, in order
    std::vector<unsigned> flushSizes; // count at each flushOutputToFile
    int abortAtFlush = -1;            // throw FlushAborted at this flush (0 = first)
};

extern FakeArchive fakeArchive;
extern FakeOutputFile fakeOutputFile;

// Fresh zero-filled window, empty doubles, zero counters.
void resetDoubles();

struct FileModeRun {
    int result;
    Bytes output;      // flushed buffers followed by what is left in the buffer
    uint32_t crc;      // CRC-32 of the flushed buffers (register inverted)
    unsigned leftInBuffer;
};
// Decodes a stream the way an entry is decoded: input through refills of at
// most chunkSize bytes, output through the 2048-byte buffer, by `decode`
// (inflate's decodeStream unless another is given).
FileModeRun decodeFileMode(const Bytes& packed, unsigned chunkSize = 2048, int (*decode)() = nullptr);

// Decodes into a block of `capacity` bytes followed by guard bytes; checks
// (gtest) that the guards are untouched. *result gets decodeStream's result.
Bytes decodeMemoryMode(const Bytes& packed, unsigned capacity, int* result);

// Raw deflate (no header) by zlib.
Bytes zlibDeflate(const Bytes& data, int level, int strategy = 0);
