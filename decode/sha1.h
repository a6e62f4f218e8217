// SHA-1 (FIPS 180-4) and the keyed hash built on it, HMAC-SHA-1 (RFC 2104):
// the authentication code and, through PBKDF2, the key derivation of
// AES-encrypted zip entries.
#pragma once
#include <stdint.h>

const unsigned SHA1_BLOCK_SIZE = 64;
const unsigned SHA1_DIGEST_SIZE = 20;

struct Sha1State {
    uint32_t hash[5];
    uint64_t length;                        // bytes added so far
    unsigned char block[SHA1_BLOCK_SIZE];   // the bytes of the block not yet compressed
};

void sha1Start(Sha1State* state);
void sha1Add(Sha1State* state, const unsigned char* bytes, uint32_t count);
// Pads, compresses the last block and writes the digest; the state is spent.
void sha1Finish(Sha1State* state, unsigned char* digest);

// A hash keyed for HMAC: both pads are compressed once, when the key is set,
// so that each message costs only its own blocks and one outer block.
struct HmacSha1 {
    Sha1State inner;   // after the key XOR ipad; then the message
    Sha1State outer;   // after the key XOR opad
};

void hmacSha1Start(HmacSha1* mac, const unsigned char* key, unsigned keyLength);
void hmacSha1Add(HmacSha1* mac, const unsigned char* bytes, uint32_t count);
// Writes the SHA1_DIGEST_SIZE bytes of the code; the mac is spent.
void hmacSha1Finish(HmacSha1* mac, unsigned char* digest);

// PBKDF2 with HMAC-SHA-1 (RFC 8018): `length` bytes of key from the password
// and the salt, each 20-byte block costing 2 x `iterations` compressions.
void pbkdf2HmacSha1(const unsigned char* password, unsigned passwordLength, const unsigned char* salt,
                    unsigned saltLength, unsigned iterations, unsigned char* key, unsigned length);
