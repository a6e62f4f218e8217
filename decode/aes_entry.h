// AES-encrypted zip entries (the AE-1 and AE-2 format of method 99): keys
// derived from the password and the entry's salt, a 2-byte password check,
// AES in counter mode, and an authentication code over the encrypted bytes.
// One global state, for the one entry being read.
#pragma once
#include <stdint.h>
#include "aes.h"
#include "sha1.h"

// The entry's data: the salt, the password check value, the encrypted
// bytes, the authentication code; all counted in its compressed size.
const unsigned AES_MAX_SALT_SIZE = 16;
const unsigned AES_VERIFIER_SIZE = 2;
const unsigned AES_AUTH_CODE_SIZE = 10;
const unsigned AES_KEY_ITERATIONS = 1000;

// The 0x9901 extra field's strength byte: 1, 2 or 3 for 128, 192 or 256 bits.
const unsigned AES_STRENGTH_128 = 1;
const unsigned AES_STRENGTH_256 = 3;

// Key bytes for a strength (16, 24 or 32); 0 for a value outside 1 to 3.
unsigned aesKeySize(unsigned strength);
// Salt bytes for a strength: half the key (8, 12 or 16); 0 outside 1 to 3.
unsigned aesSaltSize(unsigned strength);

struct AesEntryState {
    AesKey cipher;
    HmacSha1 mac;
    unsigned char counter[AES_BLOCK_SIZE];    // little-endian block number, from 1
    unsigned char keystream[AES_BLOCK_SIZE];  // the encrypted counter
    unsigned keystreamUsed;                   // bytes of keystream already spent
};

extern AesEntryState aesEntry;

// Derives the keys for the password and salt (the salt's size follows from
// the strength, which must be 1 to 3) and sets the state up for the entry's
// data; writes the password check value that goes with them (for writers).
void deriveAesKeys(const unsigned char* password, unsigned passwordLength, unsigned strength,
                   const unsigned char* salt, unsigned char* verifier);
// deriveAesKeys, then a comparison with the stored check value. True when
// it matches: the state is then ready for the entry's data. False when it
// does not; the derived keys are wiped.
bool startAesEntry(const unsigned char* password, unsigned passwordLength, unsigned strength,
                   const unsigned char* salt, const unsigned char* verifier);
// Decryption of the next `count` encrypted bytes in place: the
// authentication code runs over them first, then the keystream is removed.
void aesDecryptBytes(unsigned char* bytes, uint32_t count);
// Encryption in place, for writers: the keystream, then the code over the result.
void aesEncryptBytes(unsigned char* bytes, uint32_t count);
// Writes the AES_AUTH_CODE_SIZE bytes of the code over everything passed.
void aesAuthCode(unsigned char* code);
// True when the stored code matches the one computed over everything passed;
// every byte is compared, so the time taken does not show where a forged code
// went wrong. Wipes the state either way.
bool finishAesEntry(const unsigned char* storedCode);
// Zero fill of every key and keystream byte: after the entry, and on the way
// out of a run that fails inside one.
void wipeAesEntry();
