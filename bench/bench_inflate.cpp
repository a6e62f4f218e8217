// Inflate benchmark: our decoder (memory mode) plus our CRC-32 against zlib's
// and libdeflate's inflate plus their own crc32, over the same raw deflate
// streams (zlib level 6) of a mixed corpus, one stream per file as in an
// archive. Prints MB/s of output for all three, the CRC-32 alone for all
// three, and as its last two lines "inflate speed vs zlib: R" and "inflate
// speed vs libdeflate: R" with R = ours / theirs. Beside it, the cost of
// traditional zip decryption: the same streams encrypted, decrypted in place
// in refills of 2048 bytes as the stub does, then inflated and checked; and
// the same for AES-256 entries (aes_bench.cpp). Then our decoder as the
// stub's build has it, under Wine (inflate_stub_cost.cpp).
//
// Usage: bench-inflate [CORPUS_DIR]   (default: made in the build tree)
#include <libdeflate.h>
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>
#include "aes_bench.h"
#include "corpus_files.h"
#include "decode/inflate.h"
#include "decode/zip_cipher.h"
#include "decode/crc32.h"
#include "extract/entry_stream.h"

namespace {

using Bytes = std::vector<unsigned char>;

const int ROUNDS = 7;
const unsigned REFILL_SIZE = 2048;
char benchPassword[] = "bench password";

struct Entry {
    Bytes data;
    Bytes packed;
    Bytes encrypted;  // packed, run through the cipher with benchPassword
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench-inflate: %s\n", what);
    std::exit(1);
}

std::vector<Entry> loadCorpus(int argc, char** argv, std::string* dir)
{
    std::vector<Entry> entries;
    for (Bytes& data : readCorpus(argc, argv, "bench-inflate", dir)) {
        Entry entry;
        entry.data = std::move(data);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void compressAll(std::vector<Entry>& entries)
{
    for (Entry& entry : entries) {
        z_stream stream = {};
        if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) fail("deflateInit2");
        entry.packed.resize(deflateBound(&stream, entry.data.size()));
        stream.next_in = entry.data.data();
        stream.avail_in = unsigned(entry.data.size());
        stream.next_out = entry.packed.data();
        stream.avail_out = unsigned(entry.packed.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) fail("deflate");
        entry.packed.resize(stream.total_out);
        deflateEnd(&stream);
    }
}

// Encryption is decryption's mirror: the plain byte drives the keys.
void encryptAll(std::vector<Entry>& entries)
{
    for (Entry& entry : entries) {
        initCipherKeys(benchPassword);
        entry.encrypted = entry.packed;
        for (unsigned char& byte : entry.encrypted) {
            unsigned char plain = byte;
            byte = plain ^ keystreamByte();
            updateCipherKeys(plain);
        }
    }
}

// One pass of our decoder over every entry; returns the CRCs' sum as a check
// that the work is used.
uint32_t oursOnce(const std::vector<Entry>& entries, Bytes& destination)
{
    uint32_t sum = 0;
    for (const Entry& entry : entries) {
        if (decodeIntoMemory(entry.packed.data(), unsigned(entry.packed.size()), destination.data(),
                             unsigned(entry.data.size())) != INFLATE_OK)
            fail("our decoder failed");
        entryOutput.crc = 0xFFFFFFFF;
        crcUpdate(destination.data(), uint32_t(entry.data.size()));
        sum += ~entryOutput.crc;
    }
    return sum;
}

// As oursOnce, but each stream first comes through refills that are
// decrypted in place, as the stub reads an encrypted entry.
uint32_t decryptingOnce(const std::vector<Entry>& entries, Bytes& input, Bytes& destination)
{
    uint32_t sum = 0;
    for (const Entry& entry : entries) {
        size_t size = entry.encrypted.size();
        initCipherKeys(benchPassword);
        for (size_t at = 0; at < size; at += REFILL_SIZE) {
            uint32_t count = uint32_t(std::min<size_t>(REFILL_SIZE, size - at));
            std::memcpy(input.data() + at, entry.encrypted.data() + at, count);
            decryptBytes(input.data() + at, count);
        }
        if (decodeIntoMemory(input.data(), unsigned(size), destination.data(), unsigned(entry.data.size())) !=
            INFLATE_OK)
            fail("our decoder failed on decrypted input");
        entryOutput.crc = 0xFFFFFFFF;
        crcUpdate(destination.data(), uint32_t(entry.data.size()));
        sum += ~entryOutput.crc;
    }
    return sum;
}

uint32_t zlibOnce(const std::vector<Entry>& entries, Bytes& destination, z_stream& stream)
{
    uint32_t sum = 0;
    for (const Entry& entry : entries) {
        inflateReset(&stream);
        stream.next_in = const_cast<unsigned char*>(entry.packed.data());
        stream.avail_in = unsigned(entry.packed.size());
        stream.next_out = destination.data();
        stream.avail_out = unsigned(destination.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) fail("zlib failed");
        sum += uint32_t(crc32(0, destination.data(), unsigned(entry.data.size())));
    }
    return sum;
}

uint32_t libdeflateOnce(const std::vector<Entry>& entries, Bytes& destination,
                        libdeflate_decompressor* decompressor)
{
    uint32_t sum = 0;
    for (const Entry& entry : entries) {
        if (libdeflate_deflate_decompress(decompressor, entry.packed.data(), entry.packed.size(),
                                          destination.data(), entry.data.size(),
                                          nullptr) != LIBDEFLATE_SUCCESS)
            fail("libdeflate failed");
        sum += libdeflate_crc32(0, destination.data(), entry.data.size());
    }
    return sum;
}

struct Timed {
    std::function<uint32_t()> pass;
    uint32_t expected;
    double best = 1e30;
};

// Each round runs every pass once, in turn, so that a change of load on a
// shared machine falls on all of them alike; each keeps its best time.
void timeInterleaved(std::vector<Timed>& passes)
{
    for (int round = 0; round < ROUNDS; ++round)
        for (Timed& timed : passes) {
            double start = threadSeconds();
            uint32_t check = timed.pass();
            double time = threadSeconds() - start;
            if (check != timed.expected) fail("checksums differ between passes");
            timed.best = std::min(timed.best, time);
        }
}

void putLittle32(FILE* file, uint32_t value)
{
    unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

// Our decoder once more, as the stub's build has it (the stub's options: a
// 486 target): the streams go to a file that bench-inflate-stub.exe decodes
// under Wine, in a prefix and display of its own. Prints its line, or why
// there is none.
void benchStubBuild(const std::vector<Entry>& entries)
{
    const char* missing = nullptr;
    if (access(BENCH_STUB_PROGRAM, F_OK) != 0) missing = "bench-inflate-stub.exe not built";
    else if (std::system("command -v wine > /dev/null") != 0) missing = "wine not found";
    if (missing) {
        std::printf("inflate + crc-32, the stub's build under Wine: not run, %s\n", missing);
        return;
    }
    FILE* file = std::fopen(BENCH_STREAMS_FILE, "wb");
    if (!file) fail("cannot write the streams file");
    for (const Entry& entry : entries) {
        putLittle32(file, uint32_t(entry.data.size()));
        putLittle32(file, uint32_t(crc32(0, entry.data.data(), unsigned(entry.data.size()))));
        putLittle32(file, uint32_t(entry.packed.size()));
        std::fwrite(entry.packed.data(), 1, entry.packed.size(), file);
    }
    if (std::fclose(file) != 0) fail("cannot write the streams file");
    // Wine shows the root of the Linux file system as drive Z:.
    std::string streams = std::string("Z:") + BENCH_STREAMS_FILE;
    std::replace(streams.begin(), streams.end(), '/', '\\');
    std::string command = std::string("bash '" BENCH_WINE_ENV "' -d '" BENCH_WINE_STATE "' session wine '"
                                      BENCH_STUB_PROGRAM "' '") + streams + "' 2> /dev/null";
    FILE* run = popen(command.c_str(), "r");
    if (!run) fail("cannot run Wine");
    char line[512];
    bool said = false;
    while (std::fgets(line, sizeof line, run)) {
        std::string text(line);
        text.erase(text.find_last_not_of("\r\n") + 1);
        if (text.rfind("inflate + crc-32", 0) == 0 || text.rfind("bench-inflate-stub", 0) == 0) {
            std::printf("%s\n", text.c_str());
            said = true;
        }
    }
    if (pclose(run) != 0 || !said) fail("the stub's build under Wine failed");
}

}  // namespace

// What the decoder needs from the program that links it. In memory mode
// there is no refill and no file flush.
uint32_t refillInput() { fail("refill in memory mode"); }
void flushOutputToFile() { fail("file flush in memory mode"); }

int main(int argc, char** argv)
{
    std::string dir;
    std::vector<Entry> entries = loadCorpus(argc, argv, &dir);
    compressAll(entries);
    size_t total = 0, packedTotal = 0, largest = 0;
    for (const Entry& entry : entries) {
        total += entry.data.size();
        packedTotal += entry.packed.size();
        largest = std::max(largest, entry.data.size());
    }
    std::printf("corpus: %s: %zu files, %.1f MB, packed %.1f MB (zlib level 6)\n", dir.c_str(),
                entries.size(), total / 1e6, packedTotal / 1e6);

    static unsigned char window[WINDOW_ALLOCATION];
    inflateWindow = window;
    buildCrcTable();
    std::printf("crc-32 folding: %s\n", useCrcFolding(true) ? "on" : "off (processor without it)");
    Bytes destination(largest + 1);
    z_stream stream = {};
    if (inflateInit2(&stream, -15) != Z_OK) fail("inflateInit2");

    // Both decoders must give back every file exactly, with the right CRC.
    uint32_t expected = 0;
    for (const Entry& entry : entries) {
        decodeIntoMemory(entry.packed.data(), unsigned(entry.packed.size()), destination.data(),
                         unsigned(entry.data.size()));
        if (std::memcmp(destination.data(), entry.data.data(), entry.data.size()) != 0)
            fail("our decoder gave different bytes");
        expected += uint32_t(crc32(0, entry.data.data(), unsigned(entry.data.size())));
    }

    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) fail("libdeflate_alloc_decompressor");
    encryptAll(entries);
    Bytes input(packedTotal);
    Bytes all;
    for (const Entry& entry : entries) all.insert(all.end(), entry.data.begin(), entry.data.end());
    uint32_t allCrc = uint32_t(crc32(0, all.data(), unsigned(all.size())));
    std::vector<Timed> passes = {
        {[&] { return oursOnce(entries, destination); }, expected},
        {[&] { return zlibOnce(entries, destination, stream); }, expected},
        {[&] { return libdeflateOnce(entries, destination, decompressor); }, expected},
        {[&] { return decryptingOnce(entries, input, destination); }, expected},
        {[&] {
             entryOutput.crc = 0xFFFFFFFF;
             crcUpdate(all.data(), uint32_t(all.size()));
             return ~entryOutput.crc;
         },
         allCrc},
        {[&] { return uint32_t(crc32(0, all.data(), unsigned(all.size()))); }, allCrc},
        {[&] { return libdeflate_crc32(0, all.data(), all.size()); }, allCrc},
    };
    timeInterleaved(passes);
    inflateEnd(&stream);
    libdeflate_free_decompressor(decompressor);
    double ours = passes[0].best, theirs = passes[1].best, libdeflateTime = passes[2].best;
    double decrypting = passes[3].best;
    double ourCrc = passes[4].best, zlibCrc = passes[5].best, libdeflateCrc = passes[6].best;

    double ourSpeed = total / ours / 1e6, zlibSpeed = total / theirs / 1e6;
    double libdeflateSpeed = total / libdeflateTime / 1e6;
    std::printf("best of %d interleaved rounds of thread time, MB/s of output (1 MB = 10^6 bytes)\n", ROUNDS);
    std::printf("crc-32 alone:        ours %8.1f MB/s   zlib %8.1f MB/s   libdeflate %8.1f MB/s\n",
                total / ourCrc / 1e6, total / zlibCrc / 1e6, total / libdeflateCrc / 1e6);
    std::printf("crc-32 ratios:       ours / zlib %.2f   ours / libdeflate %.2f\n",
                zlibCrc / ourCrc, libdeflateCrc / ourCrc);
    std::printf("inflate + crc-32:    ours %8.1f MB/s   zlib %8.1f MB/s   libdeflate %8.1f MB/s\n",
                ourSpeed, zlibSpeed, libdeflateSpeed);
    double decryptingSpeed = total / decrypting / 1e6;
    std::printf("decrypt + inflate + crc-32: ours %8.1f MB/s   without decryption %8.1f MB/s   ratio %.2f\n",
                decryptingSpeed, ourSpeed, decryptingSpeed / ourSpeed);
    std::vector<BenchStream> streams;
    for (const Entry& entry : entries) streams.push_back({&entry.packed, entry.data.size()});
    benchAesDecryption(streams, ROUNDS);
    benchStubBuild(entries);
    std::printf("inflate speed vs zlib: %.2f\n", ourSpeed / zlibSpeed);
    std::printf("inflate speed vs libdeflate: %.2f\n", ourSpeed / libdeflateSpeed);
    return 0;
}
