// Traditional zip encryption: a stream cipher of three 32-bit keys that the
// plain bytes drive forward. One global key set, for the one entry being read.
#pragma once
#include <stdint.h>

struct CipherKeys {
    uint32_t key0;
    uint32_t key1;
    uint32_t key2;
};

extern CipherKeys cipherKeys;

// The published initial keys, then every byte of the password up to its NUL.
void initCipherKeys(const char* password);
// The published key update for one plain byte.
void updateCipherKeys(unsigned char plain);
// The next keystream byte, from key2 alone; the keys do not change.
unsigned char keystreamByte();
// One cipher byte to its plain byte, which then drives the keys on.
unsigned char decryptByte(unsigned char cipher);
// decryptByte over count bytes in place, first to last.
void decryptBytes(unsigned char* bytes, uint32_t count);
