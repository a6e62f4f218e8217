/*
 * Decrypts with a stream cipher held in the three keys of the global cipherKeys. initCipherKeys
 * must run first: it resets the keys and feeds each password byte through the same update that
 * decryption then applies to each plain byte, so every keystream byte depends on all bytes before
 * it, and bytes must be decrypted in stream order.
 */
#include "zip_cipher.h"
#include "crc32.h"

const uint32_t INITIAL_KEY0 = 0x12345678u;
const uint32_t INITIAL_KEY1 = 0x23456789u;
const uint32_t INITIAL_KEY2 = 0x34567890u;
const uint32_t KEY1_MULTIPLIER = 134775813u;

CipherKeys cipherKeys;

// The key update steps: shared by the single-byte form and the buffer loop,
// which keeps the keys in locals.
static inline uint32_t crcStep(uint32_t key, unsigned char byte)
{
    // One byte step of a table-driven CRC register, using crcTable.
    return crcTable[(key ^ byte) & 0xFF] ^ (key >> 8);
}

static inline void advanceKeys(uint32_t& key0, uint32_t& key1, uint32_t& key2, unsigned char plain)
{
    key0 = crcStep(key0, plain);
    // Unsigned arithmetic, so the product wraps modulo 2^32.
    key1 = (key1 + (key0 & 0xFF)) * KEY1_MULTIPLIER + 1;
    key2 = crcStep(key2, static_cast<unsigned char>(key1 >> 24));
}

static inline unsigned char keystreamFrom(uint32_t key2)
{
    // t keeps 16 bits with bit 1 set; e.g. key2 = 0 gives t = 2, 2 × 3 = 6, and 6 >> 8 yields
    // keystream byte 0.
    uint32_t t = (key2 | 2) & 0xFFFF;
    return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

void initCipherKeys(const char* password)
{
    cipherKeys.key0 = INITIAL_KEY0;
    cipherKeys.key1 = INITIAL_KEY1;
    cipherKeys.key2 = INITIAL_KEY2;
    // The password ends at its first zero byte; an empty one leaves the initial keys.
    for (; *password; ++password) updateCipherKeys(static_cast<unsigned char>(*password));
}

void updateCipherKeys(unsigned char plain)
{
    advanceKeys(cipherKeys.key0, cipherKeys.key1, cipherKeys.key2, plain);
}

unsigned char keystreamByte()
{
    return keystreamFrom(cipherKeys.key2);
}

unsigned char decryptByte(unsigned char cipher)
{
    // The keys advance with the plain byte, not the cipher byte.
    unsigned char plain = cipher ^ keystreamByte();
    updateCipherKeys(plain);
    return plain;
}

void decryptBytes(unsigned char* bytes, uint32_t count)
{
    // Keeping the keys in locals for the loop gives the same result as calling decryptByte on each
    // byte in turn.
    uint32_t key0 = cipherKeys.key0, key1 = cipherKeys.key1, key2 = cipherKeys.key2;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char plain = bytes[i] ^ keystreamFrom(key2);
        bytes[i] = plain;
        advanceKeys(key0, key1, key2, plain);
    }
    cipherKeys.key0 = key0;
    cipherKeys.key1 = key1;
    cipherKeys.key2 = key2;
}
