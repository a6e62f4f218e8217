// The AES block cipher (FIPS-197), forward direction only: counter mode, the
// one mode of AES-encrypted zip entries, decrypts with the cipher that
// encrypts, so the inverse rounds and their tables are not needed.
#pragma once
#include <stdint.h>

const unsigned AES_BLOCK_SIZE = 16;
const unsigned AES_MAX_KEY_SIZE = 32;
const unsigned AES_MAX_ROUNDS = 14;

// The expanded key: each word holds four key bytes, the first in its low byte.
struct AesKey {
    uint32_t roundKeys[4 * (AES_MAX_ROUNDS + 1)];
    unsigned rounds;  // 10, 12 or 14 for keys of 16, 24 or 32 bytes
};

// keyLength is 16, 24 or 32.
void aesExpandKey(AesKey* key, const unsigned char* bytes, unsigned keyLength);
// Encrypts one block; `in` and `out` may be the same.
void aesEncryptBlock(const AesKey* key, const unsigned char* in, unsigned char* out);
