/*
 * Times AES-256 decryption with its authentication code, inflate and CRC-32, against inflate and
 * CRC-32 alone over the same streams, and then the cost of key derivation per entry. Every stream
 * is encrypted once from one saved keyed state. Each round then runs a plain pass and an AES pass;
 * each pass returns a sum of the streams' CRCs that must equal the first plain pass's sum, and the
 * fastest time of each pass is kept. The shared globals aesEntry and entryOutput.crc carry the
 * cipher state and the CRC state between calls.
 */
#include "aes_bench.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "decode/aes_entry.h"
#include "decode/inflate.h"
#include "decode/crc32.h"
#include "extract/entry_stream.h"

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned REFILL_SIZE = 2048;
const unsigned KEY_DERIVATIONS = 200;
const unsigned char BENCH_PASSWORD[] = "bench password";
const unsigned char BENCH_SALT[AES_MAX_SALT_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The thread's processor time, as the rest of bench-inflate measures: the
// machine may be busy with others.
double seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench-inflate: %s\n", what);
    std::exit(1);
}

// The check value for the bench password and salt, as a writer stores it.
void checkValue(unsigned strength, unsigned char* verifier)
{
    // Deriving the keys also yields the verifier, which startEntry later hands over as a stored
    // entry's check value.
    deriveAesKeys(BENCH_PASSWORD, sizeof BENCH_PASSWORD - 1, strength, BENCH_SALT, verifier);
}

void startEntry(unsigned strength, const unsigned char* verifier)
{
    if (!startAesEntry(BENCH_PASSWORD, sizeof BENCH_PASSWORD - 1, strength, BENCH_SALT, verifier))
        fail("the AES check value does not match");
}

double keyDerivationSeconds(unsigned strength)
{
    unsigned char verifier[AES_VERIFIER_SIZE];
    checkValue(strength, verifier);
    double start = seconds();
    for (unsigned i = 0; i < KEY_DERIVATIONS; ++i) startEntry(strength, verifier);
    // Each call runs the full derivation, so the mean over 200 calls is the cost per entry.
    return (seconds() - start) / KEY_DERIVATIONS;
}

struct Encrypted {
    Bytes data;
    unsigned char code[AES_AUTH_CODE_SIZE];
};

uint32_t crcOf(const unsigned char* bytes, size_t size)
{
    // The running CRC lives in the shared entryOutput; it starts from all ones and is complemented
    // at the end.
    entryOutput.crc = 0xFFFFFFFF;
    crcUpdate(bytes, uint32_t(size));
    return ~entryOutput.crc;
}

}  // namespace

void benchAesDecryption(const std::vector<BenchStream>& streams, int rounds)
{
    unsigned char verifier[AES_VERIFIER_SIZE];
    checkValue(AES_STRENGTH_256, verifier);
    // Every entry starts from the same keys: the derivation is timed on its
    // own below, so the passes measure only the work per byte.
    startEntry(AES_STRENGTH_256, verifier);
    // Restoring this copy before each stream restarts the counter and authentication state, so
    // each stream is encrypted, and later decrypted, as an entry of its own.
    const AesEntryState keyed = aesEntry;
    std::vector<Encrypted> encrypted(streams.size());
    size_t total = 0, largest = 0, packedLargest = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        aesEntry = keyed;
        encrypted[i].data = *streams[i].packed;
        aesEncryptBytes(encrypted[i].data.data(), uint32_t(encrypted[i].data.size()));
        aesAuthCode(encrypted[i].code);
        total += streams[i].size;
        largest = std::max(largest, streams[i].size);
        packedLargest = std::max(packedLargest, encrypted[i].data.size());
    }
    Bytes input(packedLargest), destination(largest + 1);

    auto inflateAndCheck = [&](const unsigned char* packed, size_t size, size_t plainSize) {
        if (decodeIntoMemory(packed, unsigned(size), destination.data(), unsigned(plainSize)) != INFLATE_OK)
            fail("our decoder failed");
        return crcOf(destination.data(), plainSize);
    };
    auto plainPass = [&] {
        uint32_t sum = 0;
        for (const BenchStream& stream : streams)
            sum += inflateAndCheck(stream.packed->data(), stream.packed->size(), stream.size);
        return sum;
    };
    auto aesPass = [&] {
        uint32_t sum = 0;
        for (size_t i = 0; i < streams.size(); ++i) {
            const Bytes& data = encrypted[i].data;
            aesEntry = keyed;
            // Decrypting in place in chunks of 2048 bytes follows the stub's refills: a 5000-byte
            // stream takes 2048, 2048 and 904 bytes.
            for (size_t at = 0; at < data.size(); at += REFILL_SIZE) {
                uint32_t count = uint32_t(std::min<size_t>(REFILL_SIZE, data.size() - at));
                std::memcpy(input.data() + at, data.data() + at, count);
                aesDecryptBytes(input.data() + at, count);
            }
            if (!finishAesEntry(encrypted[i].code)) fail("the authentication code does not match");
            sum += inflateAndCheck(input.data(), data.size(), streams[i].size);
        }
        return sum;
    };
    uint32_t expected = plainPass();
    // Keeping the minimum over rounds discards rounds slowed by other work; the ratio plain / aes
    // is the share of the plain speed that remains with AES.
    double plain = 1e30, aes = 1e30;
    for (int round = 0; round < rounds; ++round) {
        double start = seconds();
        if (plainPass() != expected) fail("checksums differ between passes");
        plain = std::min(plain, seconds() - start);
        start = seconds();
        if (aesPass() != expected) fail("checksums differ after AES decryption");
        aes = std::min(aes, seconds() - start);
    }
    std::printf("AES-256 + HMAC + inflate + crc-32: ours %8.1f MB/s   inflate + crc-32 alone %8.1f MB/s   ratio %.2f\n",
                total / aes / 1e6, total / plain / 1e6, plain / aes);
    std::printf("AES key derivation per entry (PBKDF2, 1000 iterations): AES-256 %.2f ms   AES-128 %.2f ms\n",
                keyDerivationSeconds(AES_STRENGTH_256) * 1e3, keyDerivationSeconds(AES_STRENGTH_128) * 1e3);
    // Clears the key state that the passes and the derivation timings left in aesEntry.
    wipeAesEntry();
}
