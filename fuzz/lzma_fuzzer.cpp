// Fuzz target for the LZMA decoder. The first input byte picks the refill
// size (low four bits) and whether the entry's flags announce the end marker
// (bit 4); the next three give the entry's declared size (18 bits); the rest
// is the entry's data: zip header, properties, stream. The data is decoded
// as the stub decodes an entry, in file mode through a window of exactly the
// size the decoder asks for, and compared with liblzma's decoding of the
// same data and size (the end marker required when announced, else allowed
// at the size): where one decodes to the end, so must the other, with the
// same bytes. Any access outside the window or mismatch aborts.
#include <zlib.h>
#include "decode/lzma.h"
#include "file_mode_ends.h"
#include "tests/unit/lzma_encode.h"

namespace {

const unsigned CHUNK_SIZES[16] = {1, 2, 3, 5, 7, 15, 16, 17, 31, 32, 33, 100, 255, 1000, 2047, 2048};
const unsigned CONTROL_SIZE = 4;
const unsigned SIZE_MASK = (1u << 18) - 1;
const unsigned DICTIONARY_AT = 5;  // in the entry's data
const uint32_t LARGEST_DICTIONARY = 1u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < CONTROL_SIZE) return 0;
    static bool ready = false;
    if (!ready) {
        buildCrcTable();
        ready = true;
    }
    chunkSize = CHUNK_SIZES[data[0] & 15];
    bool endMarker = (data[0] & 0x10) != 0;
    uint32_t entrySize = (data[1] | data[2] << 8 | data[3] << 16) & SIZE_MASK;
    std::vector<unsigned char> packed(data + CONTROL_SIZE, data + size);
    // liblzma works with a dictionary rounded up to 16 bytes and allocates
    // all of it: the dictionary is made a multiple of 16, and small.
    if (packed.size() >= DICTIONARY_AT + 4) {
        uint32_t dictionary = packed[DICTIONARY_AT] | packed[DICTIONARY_AT + 1] << 8 |
                              packed[DICTIONARY_AT + 2] << 16 | uint32_t(packed[DICTIONARY_AT + 3]) << 24;
        dictionary = (dictionary % LARGEST_DICTIONARY) & ~15u;
        for (unsigned k = 0; k < 4; ++k) packed[DICTIONARY_AT + k] = uint8_t(dictionary >> (8 * k));
    }

    startFileMode(packed.data(), packed.size());
    LzmaProperties properties;
    int result = readLzmaHeader(&properties);
    std::vector<unsigned char> window;
    if (result == LZMA_DECODE_OK) {
        uint32_t windowSize = lzmaWindowSize(properties, entrySize);
        check(windowSize >= 1 && windowSize <= (entrySize > 0 ? entrySize : 1));
        // Heap memory of exactly this size: the sanitizer sees any reach past it.
        window.resize(windowSize);
        lzmaWindow = window.data();
        result = decodeLzmaStream(properties, entrySize, endMarker);
    }
    check(~entryOutput.crc == uint32_t(crc32(0, fileOutput.data(), unsigned(fileOutput.size()))));
    fileOutput.insert(fileOutput.end(), entryOutput.buffer, entryOutput.buffer + entryOutput.count);
    check(fileOutput.size() <= entrySize);

    std::vector<uint8_t> theirs;
    bool theyDecode = lzmaZipDecode(packed.data(), packed.size(), entrySize, endMarker, &theirs);
    check((result == LZMA_DECODE_OK) == theyDecode);
    if (theyDecode) check(fileOutput == theirs);
    return 0;
}
