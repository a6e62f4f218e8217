/*
 * Carries one AES zip entry through the single global aesEntry: startAesEntry (or deriveAesKeys
 * for writers) runs first, then aesDecryptBytes or aesEncryptBytes over the data in order, then
 * finishAesEntry or aesAuthCode. The authentication code always covers the encrypted bytes, so
 * decryption feeds it before removing the keystream and encryption after adding it. wipeAesEntry
 * zeroes the whole state.
 */
#include "aes_entry.h"
#include "../base/bytes.h"

AesEntryState aesEntry;

unsigned aesKeySize(unsigned strength)
{
    return strength >= 1 && strength <= 3 ? 8 + 8 * strength : 0;
}

unsigned aesSaltSize(unsigned strength)
{
    return aesKeySize(strength) / 2;
}

void deriveAesKeys(const unsigned char* password, unsigned passwordLength, unsigned strength,
                   const unsigned char* salt, unsigned char* verifier)
{
    // The derived bytes: the AES key, the HMAC key of the same size, then the check value.
    unsigned keySize = aesKeySize(strength);
    unsigned char derived[2 * AES_MAX_KEY_SIZE + AES_VERIFIER_SIZE];
    // Asks for 2 * keySize + 2 bytes: 66 for strength 3, filling the buffer, and 34 for strength
    // 1.
    pbkdf2HmacSha1(password, passwordLength, salt, aesSaltSize(strength), AES_KEY_ITERATIONS, derived,
                   2 * keySize + AES_VERIFIER_SIZE);
    aesExpandKey(&aesEntry.cipher, derived, keySize);
    hmacSha1Start(&aesEntry.mac, derived + keySize, keySize);
    // A spent keystream makes the first data byte increment the zero counter to 1 and encrypt a
    // fresh block.
    fillBytes(aesEntry.counter, 0, AES_BLOCK_SIZE);
    aesEntry.keystreamUsed = AES_BLOCK_SIZE;
    copyBytes(verifier, derived + 2 * keySize, AES_VERIFIER_SIZE);
    // The derived bytes are zeroed before return; only the expanded state keeps the keys.
    wipeBytes(derived, sizeof derived);
}

bool startAesEntry(const unsigned char* password, unsigned passwordLength, unsigned strength,
                   const unsigned char* salt, const unsigned char* verifier)
{
    unsigned char derived[AES_VERIFIER_SIZE];
    deriveAesKeys(password, passwordLength, strength, salt, derived);
    // Both check bytes must match; on a mismatch the state is wiped so no keys stay behind.
    bool matches = derived[0] == verifier[0] && derived[1] == verifier[1];
    if (!matches) wipeAesEntry();
    return matches;
}

// Counter mode as the format defines it: the counter is a 16-byte
// little-endian number, 1 for the first block of the entry.
static void applyKeystream(unsigned char* bytes, uint32_t count)
{
    AesEntryState& state = aesEntry;
    for (uint32_t i = 0; i < count; ++i) {
        if (state.keystreamUsed == AES_BLOCK_SIZE) {
            // Little-endian increment: the carry moves on only while a byte wraps to 0, so FF 00
            // becomes 00 01.
            for (unsigned b = 0; b < AES_BLOCK_SIZE && ++state.counter[b] == 0; ++b) {}
            aesEncryptBlock(&state.cipher, state.counter, state.keystream);
            state.keystreamUsed = 0;
        }
        bytes[i] ^= state.keystream[state.keystreamUsed++];
    }
}

void aesDecryptBytes(unsigned char* bytes, uint32_t count)
{
    hmacSha1Add(&aesEntry.mac, bytes, count);
    applyKeystream(bytes, count);
}

void aesEncryptBytes(unsigned char* bytes, uint32_t count)
{
    applyKeystream(bytes, count);
    hmacSha1Add(&aesEntry.mac, bytes, count);
}

void aesAuthCode(unsigned char* code)
{
    unsigned char digest[SHA1_DIGEST_SIZE];
    hmacSha1Finish(&aesEntry.mac, digest);
    copyBytes(code, digest, AES_AUTH_CODE_SIZE);
    wipeBytes(digest, sizeof digest);
}

bool finishAesEntry(const unsigned char* storedCode)
{
    unsigned char code[AES_AUTH_CODE_SIZE];
    aesAuthCode(code);
    unsigned char difference = 0;
    // ORs every byte's difference, so the loop never stops early.
    for (unsigned i = 0; i < AES_AUTH_CODE_SIZE; ++i) difference |= code[i] ^ storedCode[i];
    wipeAesEntry();
    return difference == 0;
}

void wipeAesEntry()
{
    wipeBytes(&aesEntry, sizeof aesEntry);
}
