/*
 * Defines the doubles that stream_doubles.h declares: archive reads, refills and output flushes,
 * backed by the in-memory fakeArchive and fakeOutputFile, plus drivers that run one stream.
 * resetDoubles must run first, since it points the inflate window, the archive input buffer and
 * the entry output buffer at static arrays here and builds the CRC table. decodeFileMode then
 * loads the packed bytes, resets the cursors and the CRC register, runs a decoder and gathers
 * flushed output along with the unflushed tail. decodeMemoryMode instead decodes into a block
 * guarded at its end.
 */
#include "stream_doubles.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "decode/inflate.h"
#include "extract/archive_reads.h"
#include "decode/crc32.h"
#include "extract/entry_output.h"
#include "extract/entry_stream.h"

FakeArchive fakeArchive;
FakeOutputFile fakeOutputFile;

static unsigned char testWindow[WINDOW_ALLOCATION];
static unsigned char inputBuffer[IO_BUFFER_ALLOCATION];
static unsigned char outputBuffer[IO_BUFFER_ALLOCATION];

// Copies the smallest of what is left, chunkSize and IO_CHUNK_SIZE into the input buffer, counting
// every call, even one at the end that returns 0.
uint32_t refillInput()
{
    ++fakeArchive.refills;
    size_t left = fakeArchive.data.size() - fakeArchive.position;
    unsigned got = unsigned(std::min<size_t>({left, fakeArchive.chunkSize, IO_CHUNK_SIZE}));
    // Cleared first so that a refill at the end of the data leaves no stale count.
    archiveInput.available = 0;
    if (got == 0) return 0;
    std::memcpy(archiveInput.buffer, fakeArchive.data.data() + fakeArchive.position, got);
    fakeArchive.position += got;
    archiveInput.cursor = archiveInput.buffer;
    archiveInput.available = int32_t(got) - 1;
    return got;
}

void readArchive(void* destination, unsigned count, int errorCode)
{
    size_t left = fakeArchive.data.size() - fakeArchive.position;
    size_t got = std::min<size_t>(left, count);
    std::memcpy(destination, fakeArchive.data.data() + fakeArchive.position, got);
    fakeArchive.position += got;
    // A short read still copies and consumes the bytes that were there, then throws ReadFailed
    // with `errorCode`.
    if (got != count) readError(errorCode);
}

void skipArchive(uint64_t count)
{
    // Clamped to what is left, so `position` never passes the end of `data`.
    fakeArchive.position += size_t(std::min<uint64_t>(fakeArchive.data.size() - fakeArchive.position, count));
}

void readEntryData(void* destination, unsigned count)
{
    // Reads of entry data report error code 2.
    readArchive(destination, count, 2);
}

void readError(int code)
{
    throw ReadFailed{code};
}

void flushOutputToFile()
{
    // Throws before recording, so `flushSizes` lists only the flushes that completed.
    if (int(fakeOutputFile.flushSizes.size()) == fakeOutputFile.abortAtFlush) throw FlushAborted();
    fakeOutputFile.flushSizes.push_back(entryOutput.count);
    // The CRC is taken here, at flush time, so it covers flushed bytes only and not the tail still
    // in the buffer.
    crcUpdate(entryOutput.buffer, entryOutput.count);
    fakeOutputFile.written.insert(fakeOutputFile.written.end(), entryOutput.buffer,
                                  entryOutput.buffer + entryOutput.count);
    entryOutput.cursor = entryOutput.buffer;
    entryOutput.count = 0;
}

void resetDoubles()
{
    fakeArchive = FakeArchive();
    fakeOutputFile = FakeOutputFile();
    std::memset(testWindow, 0, sizeof testWindow);
    inflateWindow = testWindow;
    archiveInput = ArchiveInput();
    archiveInput.buffer = inputBuffer;
    entryOutput = EntryOutput();
    entryOutput.buffer = outputBuffer;
    entryOutput.cursor = outputBuffer;
    buildCrcTable();
}

FileModeRun decodeFileMode(const Bytes& packed, unsigned chunkSize, int (*decode)())
{
    fakeArchive.data = packed;
    fakeArchive.position = 0;
    fakeArchive.chunkSize = chunkSize;
    fakeOutputFile.written.clear();
    fakeOutputFile.flushSizes.clear();
    archiveInput.available = 0;
    entryOutput.cursor = entryOutput.buffer;
    entryOutput.count = 0;
    // The CRC-32 register starts at all ones and is inverted after decoding to give the checksum.
    entryOutput.crc = 0xFFFFFFFF;
    FileModeRun run;
    // A null `decode` means inflate's decodeStream.
    run.result = decode ? decode() : decodeStream();
    run.crc = ~entryOutput.crc;
    run.leftInBuffer = entryOutput.count;
    run.output = fakeOutputFile.written;
    // The tail left in the buffer is appended, so `output` holds every decoded byte, flushed or
    // not.
    run.output.insert(run.output.end(), entryOutput.buffer, entryOutput.buffer + entryOutput.count);
    return run;
}

Bytes decodeMemoryMode(const Bytes& packed, unsigned capacity, int* result)
{
    // 64 bytes of 0xA5 after the destination catch any write past `capacity`.
    const unsigned guardSize = 64;
    const unsigned char guard = 0xA5;
    Bytes block(capacity + guardSize, 0);
    std::memset(block.data() + capacity, guard, guardSize);
    *result = decodeIntoMemory(packed.data(), unsigned(packed.size()), block.data(), capacity);
    for (unsigned i = 0; i < guardSize; ++i)
        EXPECT_EQ(block[capacity + i], guard) << "write past the destination at +" << i;
    // Memory mode must be switched off again once the call returns.
    EXPECT_FALSE(entryOutput.memoryMode);
    block.resize(capacity);
    return block;
}

Bytes zlibDeflate(const Bytes& data, int level, int strategy)
{
    z_stream stream = {};
    // windowBits -15 gives raw deflate with a 32 KiB window and no zlib header or trailer, at
    // memLevel 9.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    // deflateBound plus 16 bytes of slack, so one Z_FINISH call ends the stream.
    Bytes packed(deflateBound(&stream, data.size()) + 16);
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = unsigned(data.size());
    stream.next_out = packed.data();
    stream.avail_out = unsigned(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}
