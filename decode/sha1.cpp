#include "sha1.h"
#include "../base/bytes.h"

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

// The message schedule, kept as a ring of its last 16 words: all any round needs.
static inline uint32_t scheduleWord(uint32_t* schedule, unsigned round)
{
    if (round < 16) return schedule[round];
    uint32_t word = rotateLeft(schedule[(round + 13) & 15] ^ schedule[(round + 8) & 15] ^
                                   schedule[(round + 2) & 15] ^ schedule[round & 15], 1);
    schedule[round & 15] = word;
    return word;
}

struct Sha1Registers {
    uint32_t a, b, c, d, e;
};

static inline void sha1Round(Sha1Registers& r, uint32_t mixed, uint32_t constant, uint32_t word)
{
    uint32_t next = rotateLeft(r.a, 5) + mixed + r.e + constant + word;
    r.e = r.d;
    r.d = r.c;
    r.c = rotateLeft(r.b, 30);
    r.b = r.a;
    r.a = next;
}

// One compression of a 64-byte block: four groups of 20 rounds, each with
// its own mixing function and constant. Looping over each group apart keeps
// the choice of function out of the rounds. The key derivation runs 8,000
// compressions per AES-256 entry: this one function is built for speed even
// where the rest is built for size (2.6 to 2.1 ms per entry under Wine, at
// no cost in the stub's size).
__attribute__((optimize("O2"))) static void compressBlock(uint32_t* hash, const unsigned char* block)
{
    uint32_t schedule[16];
    for (unsigned i = 0; i < 16; ++i) schedule[i] = readBig32(block + 4 * i);
    Sha1Registers r = {hash[0], hash[1], hash[2], hash[3], hash[4]};
    unsigned round = 0;
    for (; round < 20; ++round)
        sha1Round(r, r.d ^ (r.b & (r.c ^ r.d)), SHA1_ROUND_CONSTANTS[0], scheduleWord(schedule, round));
    for (; round < 40; ++round)
        sha1Round(r, r.b ^ r.c ^ r.d, SHA1_ROUND_CONSTANTS[1], scheduleWord(schedule, round));
    for (; round < 60; ++round)
        sha1Round(r, (r.b & r.c) | (r.d & (r.b | r.c)), SHA1_ROUND_CONSTANTS[2], scheduleWord(schedule, round));
    for (; round < 80; ++round)
        sha1Round(r, r.b ^ r.c ^ r.d, SHA1_ROUND_CONSTANTS[3], scheduleWord(schedule, round));
    hash[0] += r.a;
    hash[1] += r.b;
    hash[2] += r.c;
    hash[3] += r.d;
    hash[4] += r.e;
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
    // The end mark, zeros up to the last 8 bytes of a block, then the length.
    unsigned char lengthField[SHA1_LENGTH_FIELD];
    uint64_t bits = state->length * 8;
    writeBig32(lengthField, uint32_t(bits >> 32));
    writeBig32(lengthField + 4, uint32_t(bits));
    unsigned char padding = 0x80;
    do {
        sha1Add(state, &padding, 1);
        padding = 0;
    } while (state->length % SHA1_BLOCK_SIZE != SHA1_BLOCK_SIZE - SHA1_LENGTH_FIELD);
    sha1Add(state, lengthField, SHA1_LENGTH_FIELD);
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

// The last block of an HMAC whose message is one digest: the digest, the
// end mark, and the length of the pad block and the digest in bits.
static void digestBlock(unsigned char* block)
{
    fillBytes(block + SHA1_DIGEST_SIZE, 0, SHA1_BLOCK_SIZE - SHA1_DIGEST_SIZE);
    block[SHA1_DIGEST_SIZE] = 0x80;
    writeBig32(block + SHA1_BLOCK_SIZE - 4, (SHA1_BLOCK_SIZE + SHA1_DIGEST_SIZE) * 8);
}

// HMAC of the digest at the start of `block` (laid out by digestBlock), in
// place: one compression from each keyed state.
static void hmacOfDigest(const HmacSha1* keyed, unsigned char* block)
{
    uint32_t hash[5];
    const Sha1State* states[2] = {&keyed->inner, &keyed->outer};
    for (const Sha1State* state : states) {
        copyBytes(hash, state->hash, sizeof hash);
        compressBlock(hash, block);
        for (unsigned i = 0; i < 5; ++i) writeBig32(block + 4 * i, hash[i]);
    }
    wipeBytes(hash, sizeof hash);
}

void pbkdf2HmacSha1(const unsigned char* password, unsigned passwordLength, const unsigned char* salt,
                    unsigned saltLength, unsigned iterations, unsigned char* key, unsigned length)
{
    HmacSha1 keyed, mac;
    hmacSha1Start(&keyed, password, passwordLength);
    unsigned char block[SHA1_BLOCK_SIZE], sum[SHA1_DIGEST_SIZE];
    for (uint32_t index = 1; length > 0; ++index) {
        unsigned char counter[4];
        writeBig32(counter, index);
        mac = keyed;
        hmacSha1Add(&mac, salt, saltLength);
        hmacSha1Add(&mac, counter, sizeof counter);
        hmacSha1Finish(&mac, block);
        copyBytes(sum, block, SHA1_DIGEST_SIZE);
        // Every further round hashes the previous round's digest alone.
        digestBlock(block);
        for (unsigned round = 1; round < iterations; ++round) {
            hmacOfDigest(&keyed, block);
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
