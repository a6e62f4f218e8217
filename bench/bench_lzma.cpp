// LZMA benchmark: our decoder against liblzma's on the same streams, zip
// method 14 data made by liblzma's raw LZMA1 encoder (preset 6, end marker),
// one stream per file of the inflate benchmark's corpus (its first
// CORPUS_LIMIT bytes of files), as in an archive. Ours runs as the stub runs
// it: refills of IO_CHUNK_SIZE bytes, a window allocated per entry, output
// handed on through the output buffer with the CRC-32 at each flush; liblzma
// decodes each stream into one buffer, followed by the same CRC-32. Prints
// MB/s of output for both and, as its last line, "lzma speed vs liblzma: R"
// with R = ours / theirs.
//
// Usage: bench-lzma [CORPUS_DIR]   (default: made in the build tree)
#include <lzma.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "corpus_files.h"
#include "decode/crc32.h"
#include "decode/lzma.h"
#include "extract/entry_stream.h"
#include "tests/unit/lzma_encode.h"

namespace {

using Bytes = std::vector<unsigned char>;

const int ROUNDS = 5;
const size_t CORPUS_LIMIT = 24u << 20;
const uint32_t LARGEST_DICTIONARY = 8u << 20;

struct Entry {
    Bytes data;
    Bytes packed;  // header, properties, stream
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench-lzma: %s\n", what);
    std::exit(1);
}

const unsigned char* inputAt;
size_t inputLeft;
unsigned char inputBuffer[IO_BUFFER_ALLOCATION];
unsigned char outputBuffer[IO_BUFFER_ALLOCATION];

uint32_t oursOnce(const std::vector<Entry>& entries)
{
    uint32_t sum = 0;
    for (const Entry& entry : entries) {
        inputAt = entry.packed.data();
        inputLeft = entry.packed.size();
        archiveInput.available = 0;
        entryOutput.cursor = entryOutput.buffer;
        entryOutput.count = 0;
        entryOutput.crc = 0xFFFFFFFF;
        LzmaProperties properties;
        if (readLzmaHeader(&properties) != LZMA_DECODE_OK) fail("our header reader failed");
        uint32_t size = uint32_t(entry.data.size());
        lzmaWindow = static_cast<unsigned char*>(std::malloc(lzmaWindowSize(properties, size)));
        if (decodeLzmaStream(properties, size, true) != LZMA_DECODE_OK) fail("our decoder failed");
        std::free(lzmaWindow);
        crcUpdate(entryOutput.buffer, entryOutput.count);
        sum += ~entryOutput.crc;
    }
    return sum;
}

uint32_t liblzmaOnce(const std::vector<Entry>& entries, Bytes& destination)
{
    uint32_t sum = 0;
    for (const Entry& entry : entries) {
        lzma_filter filter = {LZMA_FILTER_LZMA1, nullptr};
        if (lzma_properties_decode(&filter, nullptr, entry.packed.data() + LZMA_ZIP_HEADER_SIZE,
                                   LZMA_PROPERTIES_SIZE) != LZMA_OK)
            fail("liblzma refuses the properties");
        lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&stream, filters) != LZMA_OK) fail("lzma_raw_decoder");
        std::free(filter.options);
        const size_t headerSize = LZMA_ZIP_HEADER_SIZE + LZMA_PROPERTIES_SIZE;
        stream.next_in = entry.packed.data() + headerSize;
        stream.avail_in = entry.packed.size() - headerSize;
        stream.next_out = destination.data();
        stream.avail_out = destination.size();
        if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END || stream.total_out != entry.data.size())
            fail("liblzma failed");
        lzma_end(&stream);
        entryOutput.crc = 0xFFFFFFFF;
        crcUpdate(destination.data(), uint32_t(entry.data.size()));
        sum += ~entryOutput.crc;
    }
    return sum;
}

struct Timed {
    std::function<uint32_t()> pass;
    double best = 1e30;
};

}  // namespace

// The stub's ends of an entry, over the packed bytes in memory.
uint32_t refillInput()
{
    uint32_t got = uint32_t(std::min<size_t>(inputLeft, IO_CHUNK_SIZE));
    archiveInput.available = 0;
    if (got == 0) return 0;
    std::memcpy(archiveInput.buffer, inputAt, got);
    inputAt += got;
    inputLeft -= got;
    archiveInput.cursor = archiveInput.buffer;
    archiveInput.available = int32_t(got) - 1;
    return got;
}

void flushOutputToFile()
{
    crcUpdate(entryOutput.buffer, entryOutput.count);
    entryOutput.cursor = entryOutput.buffer;
    entryOutput.count = 0;
}

int main(int argc, char** argv)
{
    std::string dir;
    std::vector<Entry> entries;
    size_t total = 0, packedTotal = 0, largest = 0;
    for (Bytes& data : readCorpus(argc, argv, "bench-lzma", &dir)) {
        if (total >= CORPUS_LIMIT) break;
        Entry entry;
        LzmaSettings settings;
        settings.dictionary = uint32_t(std::min<size_t>(std::max<size_t>(data.size(), 4096), LARGEST_DICTIONARY));
        entry.packed = lzmaZipEncode(data, settings);
        entry.data = std::move(data);
        total += entry.data.size();
        packedTotal += entry.packed.size();
        largest = std::max(largest, entry.data.size());
        entries.push_back(std::move(entry));
    }
    std::printf("corpus: %s: first %zu files, %.1f MB, packed %.1f MB (liblzma preset 6, end marker)\n",
                dir.c_str(), entries.size(), total / 1e6, packedTotal / 1e6);
    buildCrcTable();
    archiveInput.buffer = inputBuffer;
    entryOutput.buffer = outputBuffer;
    Bytes destination(largest + 1);

    uint32_t expected = 0;
    for (const Entry& entry : entries) {
        entryOutput.crc = 0xFFFFFFFF;
        crcUpdate(entry.data.data(), uint32_t(entry.data.size()));
        expected += ~entryOutput.crc;
    }
    std::vector<Timed> passes = {{[&] { return oursOnce(entries); }},
                                 {[&] { return liblzmaOnce(entries, destination); }}};
    // Each round runs both in turn, so that a change of load falls on both.
    for (int round = 0; round < ROUNDS; ++round)
        for (Timed& timed : passes) {
            double start = threadSeconds();
            uint32_t check = timed.pass();
            double time = threadSeconds() - start;
            if (check != expected) fail("a decoder gave other bytes");
            timed.best = std::min(timed.best, time);
        }
    double ourSpeed = total / passes[0].best / 1e6, theirSpeed = total / passes[1].best / 1e6;
    std::printf("best of %d interleaved rounds of thread time, MB/s of output (1 MB = 10^6 bytes)\n", ROUNDS);
    std::printf("lzma + crc-32:       ours %8.1f MB/s   liblzma %8.1f MB/s\n", ourSpeed, theirSpeed);
    std::printf("lzma speed vs liblzma: %.2f\n", ourSpeed / theirSpeed);
    return 0;
}
