#include "aes.h"

// The S-box and the round table live in writable memory and are computed
// on first use: the image carries the few instructions that make them
// instead of their 1,280 bytes. sBox[0] is 0x63 once built, never 0.
static unsigned char sBox[256];
// SubBytes and MixColumns of one byte in row 0 of a column: the column's
// four bytes, low to high, are 2s, s, s and 3s for s = sBox[x]. A byte in
// row r contributes the same word rotated left by 8r bits.
static uint32_t roundTable[256];

static inline unsigned char rotateByte(unsigned char value, unsigned bits)
{
    return static_cast<unsigned char>(value << bits | value >> (8 - bits));
}

// Walks p over every non-zero field element (multiplying by the generator
// 3) while q runs through their inverses (dividing by 3); each inverse then
// gets the affine map of FIPS-197 section 5.1.1.
static void buildSBox()
{
    unsigned char p = 1, q = 1;
    do {
        p = static_cast<unsigned char>(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));
        q ^= static_cast<unsigned char>(q << 1);
        q ^= static_cast<unsigned char>(q << 2);
        q ^= static_cast<unsigned char>(q << 4);
        if (q & 0x80) q ^= 0x09;
        sBox[p] = static_cast<unsigned char>(q ^ rotateByte(q, 1) ^ rotateByte(q, 2) ^ rotateByte(q, 3) ^
                                             rotateByte(q, 4) ^ 0x63);
    } while (p != 1);
    sBox[0] = 0x63;
    for (unsigned x = 0; x < 256; ++x) {
        uint32_t s = sBox[x];
        uint32_t doubled = (s << 1) ^ (s & 0x80 ? 0x11B : 0);
        roundTable[x] = doubled | s << 8 | s << 16 | (doubled ^ s) << 24;
    }
}

static inline uint32_t rotateRight(uint32_t value, unsigned bits)
{
    return (value >> bits) | (value << (32 - bits));
}

static inline uint32_t readLittle32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

static inline uint32_t subWord(uint32_t word)
{
    return uint32_t(sBox[word & 0xFF]) | uint32_t(sBox[(word >> 8) & 0xFF]) << 8 |
           uint32_t(sBox[(word >> 16) & 0xFF]) << 16 | uint32_t(sBox[word >> 24]) << 24;
}

void aesExpandKey(AesKey* key, const unsigned char* bytes, unsigned keyLength)
{
    if (!sBox[0]) buildSBox();
    unsigned keyWords = keyLength / 4;
    key->rounds = keyWords + 6;
    unsigned total = 4 * (key->rounds + 1);
    uint32_t* words = key->roundKeys;
    for (unsigned i = 0; i < keyWords; ++i) words[i] = readLittle32(bytes + 4 * i);
    unsigned char roundConstant = 1;
    for (unsigned i = keyWords; i < total; ++i) {
        uint32_t word = words[i - 1];
        if (i % keyWords == 0) {
            word = subWord(rotateRight(word, 8)) ^ roundConstant;
            roundConstant = static_cast<unsigned char>(roundConstant << 1 ^ (roundConstant & 0x80 ? 0x1B : 0));
        } else if (keyWords > 6 && i % keyWords == 4) {
            word = subWord(word);
        }
        words[i] = words[i - keyWords] ^ word;
    }
}

// SubBytes and ShiftRows together: byte r of column c comes from column c + r.
static inline uint32_t shiftedColumn(const uint32_t* state, unsigned c)
{
    return uint32_t(sBox[state[c] & 0xFF]) | uint32_t(sBox[(state[(c + 1) & 3] >> 8) & 0xFF]) << 8 |
           uint32_t(sBox[(state[(c + 2) & 3] >> 16) & 0xFF]) << 16 | uint32_t(sBox[state[(c + 3) & 3] >> 24]) << 24;
}

static inline uint32_t rotateLeft(uint32_t value, unsigned bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// SubBytes, ShiftRows and MixColumns of one column through the round table.
static inline uint32_t mixedColumn(const uint32_t* state, unsigned c)
{
    return roundTable[state[c] & 0xFF] ^ rotateLeft(roundTable[(state[(c + 1) & 3] >> 8) & 0xFF], 8) ^
           rotateLeft(roundTable[(state[(c + 2) & 3] >> 16) & 0xFF], 16) ^
           rotateLeft(roundTable[state[(c + 3) & 3] >> 24], 24);
}

void aesEncryptBlock(const AesKey* key, const unsigned char* in, unsigned char* out)
{
    const uint32_t* roundKey = key->roundKeys;
    uint32_t state[4], next[4];
    for (unsigned c = 0; c < 4; ++c) state[c] = readLittle32(in + 4 * c) ^ roundKey[c];
    for (unsigned round = 1; round <= key->rounds; ++round) {
        roundKey += 4;
        // The last round leaves MixColumns out.
        for (unsigned c = 0; c < 4; ++c)
            next[c] = (round < key->rounds ? mixedColumn(state, c) : shiftedColumn(state, c)) ^ roundKey[c];
        for (unsigned c = 0; c < 4; ++c) state[c] = next[c];
    }
    for (unsigned c = 0; c < 4; ++c)
        for (unsigned b = 0; b < 4; ++b) out[4 * c + b] = static_cast<unsigned char>(state[c] >> (8 * b));
}
