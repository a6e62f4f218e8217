#include "sha1.h"
#include "../stub/bytes.h"

const uint32_t SHA1_INITIAL[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
// The round constants, one per group of 20 rounds.
const uint32_t SHA1_ROUND_CONSTANTS[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
const unsigned SHA1_LENGTH_FIELD = 8;  // the message length in bits closes the last block
const unsigned char HMAC_INNER_PAD = 0x36;
const unsigned char HMAC_OUTER_PAD = 0x5C;

static inline uint32_t rotateLeft(uint32_t value, unsigned bits)
{
    return (value << bits) | (value >> (32 - bits));
}

static inline uint32_t readBig32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

static inline void writeBig32(unsigned char* bytes, uint32_t value)
{
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// One compression of a 64-byte block. The message schedule is kept as a
// ring of its last 16 words, all any round needs.
static void compressBlock(uint32_t* hash, const unsigned char* block)
{
    uint32_t schedule[16];
    for (unsigned i = 0; i < 16; ++i) schedule[i] = readBig32(block + 4 * i);
    uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4];
    for (unsigned round = 0; round < 80; ++round) {
        uint32_t word;
        if (round < 16) {
            word = schedule[round];
        } else {
            word = rotateLeft(schedule[(round + 13) & 15] ^ schedule[(round + 8) & 15] ^
                                  schedule[(round + 2) & 15] ^ schedule[round & 15], 1);
            schedule[round & 15] = word;
        }
        uint32_t mixed;
        if (round < 20) mixed = (b & c) | (~b & d);
        else if (round < 40 || round >= 60) mixed = b ^ c ^ d;
        else mixed = (b & c) | (b & d) | (c & d);
        uint32_t next = rotateLeft(a, 5) + mixed + e + SHA1_ROUND_CONSTANTS[round / 20] + word;
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    wipeBytes(schedule, sizeof schedule);
}

void sha1Start(Sha1State* state)
{
    copyBytes(state->hash, SHA1_INITIAL, sizeof state->hash);
    state->length = 0;
}

void sha1Add(Sha1State* state, const unsigned char* bytes, uint32_t count)
{
    unsigned held = unsigned(state->length % SHA1_BLOCK_SIZE);
    state->length += count;
    if (held) {
        unsigned taken = SHA1_BLOCK_SIZE - held;
        if (taken > count) taken = count;
        copyBytes(state->block + held, bytes, taken);
        bytes += taken;
        count -= taken;
        if (held + taken < SHA1_BLOCK_SIZE) return;
        compressBlock(state->hash, state->block);
    }
    for (; count >= SHA1_BLOCK_SIZE; bytes += SHA1_BLOCK_SIZE, count -= SHA1_BLOCK_SIZE)
        compressBlock(state->hash, bytes);
    copyBytes(state->block, bytes, count);
}

void sha1Finish(Sha1State* state, unsigned char* digest)
{
    uint64_t bits = state->length * 8;
    unsigned held = unsigned(state->length % SHA1_BLOCK_SIZE);
    state->block[held++] = 0x80;
    if (held > SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD) {
        fillBytes(state->block + held, 0, SHA1_BLOCK_SIZE - held);
        compressBlock(state->hash, state->block);
        held = 0;
    }
    fillBytes(state->block + held, 0, SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD - held);
    writeBig32(state->block + SHA1_BLOCK_SIZE - 8, uint32_t(bits >> 32));
    writeBig32(state->block + SHA1_BLOCK_SIZE - 4, uint32_t(bits));
    compressBlock(state->hash, state->block);
    for (unsigned i = 0; i < 5; ++i) writeBig32(digest + 4 * i, state->hash[i]);
    wipeBytes(state, sizeof *state);
}

void hmacSha1Start(HmacSha1* mac, const unsigned char* key, unsigned keyLength)
{
    // A key longer than a block is replaced by its digest.
    unsigned char padded[SHA1_BLOCK_SIZE];
    fillBytes(padded, 0, SHA1_BLOCK_SIZE);
    if (keyLength > SHA1_BLOCK_SIZE) {
        sha1Start(&mac->inner);
        sha1Add(&mac->inner, key, keyLength);
        sha1Finish(&mac->inner, padded);
    } else {
        copyBytes(padded, key, keyLength);
    }
    for (unsigned i = 0; i < SHA1_BLOCK_SIZE; ++i) padded[i] ^= HMAC_INNER_PAD;
    sha1Start(&mac->inner);
    sha1Add(&mac->inner, padded, SHA1_BLOCK_SIZE);
    for (unsigned i = 0; i < SHA1_BLOCK_SIZE; ++i) padded[i] ^= HMAC_INNER_PAD ^ HMAC_OUTER_PAD;
    sha1Start(&mac->outer);
    sha1Add(&mac->outer, padded, SHA1_BLOCK_SIZE);
    wipeBytes(padded, SHA1_BLOCK_SIZE);
}

void hmacSha1Add(HmacSha1* mac, const unsigned char* bytes, uint32_t count)
{
    sha1Add(&mac->inner, bytes, count);
}

void hmacSha1Finish(HmacSha1* mac, unsigned char* digest)
{
    sha1Finish(&mac->inner, digest);
    sha1Add(&mac->outer, digest, SHA1_DIGEST_SIZE);
    sha1Finish(&mac->outer, digest);
}

void pbkdf2HmacSha1(const unsigned char* password, unsigned passwordLength, const unsigned char* salt,
                    unsigned saltLength, unsigned iterations, unsigned char* key, unsigned length)
{
    HmacSha1 keyed, mac;
    hmacSha1Start(&keyed, password, passwordLength);
    unsigned char block[SHA1_DIGEST_SIZE], sum[SHA1_DIGEST_SIZE];
    for (uint32_t index = 1; length > 0; ++index) {
        unsigned char counter[4];
        writeBig32(counter, index);
        mac = keyed;
        hmacSha1Add(&mac, salt, saltLength);
        hmacSha1Add(&mac, counter, sizeof counter);
        hmacSha1Finish(&mac, block);
        copyBytes(sum, block, SHA1_DIGEST_SIZE);
        for (unsigned round = 1; round < iterations; ++round) {
            mac = keyed;
            hmacSha1Add(&mac, block, SHA1_DIGEST_SIZE);
            hmacSha1Finish(&mac, block);
            for (unsigned i = 0; i < SHA1_DIGEST_SIZE; ++i) sum[i] ^= block[i];
        }
        unsigned taken = length < SHA1_DIGEST_SIZE ? length : SHA1_DIGEST_SIZE;
        copyBytes(key, sum, taken);
        key += taken;
        length -= taken;
    }
    wipeBytes(&keyed, sizeof keyed);
    wipeBytes(&mac, sizeof mac);
    wipeBytes(block, sizeof block);
    wipeBytes(sum, sizeof sum);
}
