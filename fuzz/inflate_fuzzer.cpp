// Fuzz target for the deflate decoder. The first input byte picks the refill
// size of file mode and the size of the memory-mode block; the rest is the
// stream. Each stream is decoded
//  - in memory mode into a block of that size with guard bytes behind it,
//  - in file mode through refills of that size and 2048-byte flushes,
// and the two must agree; when zlib decodes the stream to its end, ours must
// succeed with the same bytes. Any write outside the block or mismatch
// aborts.
#include <zlib.h>
#include "decode/inflate.h"
#include "file_mode_ends.h"

namespace {

const unsigned CAPACITY = 1 << 18;
// Odd sizes, and sizes around the input margins of the decoder's fast loop
// (16 bytes with a 32-bit bit buffer, 32 with a 64-bit one).
const unsigned CHUNK_SIZES[16] = {1, 2, 3, 5, 7, 15, 16, 17, 31, 32, 33, 100, 255, 1000, 2047, 2048};
const unsigned CAPACITIES[16] = {CAPACITY, 0, 1, 100, 2047, 2048, 2049, 4096, 32767, 32768, 32769,
                                 40000, 65536, 100000, CAPACITY, CAPACITY};
const unsigned GUARD_SIZE = 256;
const unsigned char GUARD = 0xA5;

unsigned char window[WINDOW_ALLOCATION];
unsigned char block[CAPACITY + GUARD_SIZE];
unsigned char zlibOutput[CAPACITY];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static bool ready = false;
    if (!ready) {
        buildCrcTable();
        inflateWindow = window;
        ready = true;
    }
    chunkSize = CHUNK_SIZES[data[0] & 15];
    unsigned capacity = CAPACITIES[data[0] >> 4];
    const unsigned char* packed = data + 1;
    size_t length = size - 1;

    std::memset(window, 0, sizeof window);
    std::memset(block, 0, capacity);
    std::memset(block + capacity, GUARD, GUARD_SIZE);
    int memoryResult = decodeIntoMemory(packed, unsigned(length), block, capacity);
    for (unsigned i = 0; i < GUARD_SIZE; ++i) check(block[capacity + i] == GUARD);
    size_t produced = size_t(entryOutput.cursor - block);
    check(produced <= capacity);
    bool filled = produced == capacity;

    std::memset(window, 0, sizeof window);
    startFileMode(packed, length);
    int fileResult = decodeStream();
    check(~entryOutput.crc == uint32_t(crc32(0, fileOutput.data(), unsigned(fileOutput.size()))));
    fileOutput.insert(fileOutput.end(), entryOutput.buffer, entryOutput.buffer + entryOutput.count);
    check(fileResult == memoryResult);
    check(filled ? fileOutput.size() >= capacity : fileOutput.size() == produced);
    check(produced == 0 || std::memcmp(fileOutput.data(), block, produced) == 0);

    z_stream stream = {};
    check(inflateInit2(&stream, -15) == Z_OK);
    stream.next_in = const_cast<unsigned char*>(packed);
    stream.avail_in = unsigned(length);
    stream.next_out = zlibOutput;
    stream.avail_out = CAPACITY;
    if (inflate(&stream, Z_FINISH) == Z_STREAM_END) {
        check(memoryResult == INFLATE_OK);
        size_t common = stream.total_out < produced ? stream.total_out : produced;
        check(stream.total_out == produced || (filled && stream.total_out > produced));
        check(common == 0 || std::memcmp(zlibOutput, block, common) == 0);
    }
    inflateEnd(&stream);
    return 0;
}
