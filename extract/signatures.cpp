#include "signatures.h"

// Each slot: the last three signature bytes and a zero, in the order of
// ZipSignature. Volatile, so that the compiler cannot fold the assembly below
// into stores of whole signatures in the code.
static const volatile unsigned char signatureTails[SIGNATURE_COUNT * SIGNATURE_SIZE] = {
    0x4B, 0x07, 0x08, 0, 0x4B, 0x30, 0x30, 0, 0x4B, 0x05, 0x06, 0, 0x4B, 0x01, 0x02, 0, 0x4B, 0x03, 0x04, 0,
    0x4B, 0x06, 0x06, 0, 0x4B, 0x06, 0x07, 0,
};

unsigned char zipSignatures[SIGNATURE_COUNT][SIGNATURE_SIZE];

void buildSignatures()
{
    for (unsigned which = 0; which < SIGNATURE_COUNT; ++which) {
        zipSignatures[which][0] = 'P';
        for (unsigned i = 0; i < 3; ++i) zipSignatures[which][i + 1] = signatureTails[which * SIGNATURE_SIZE + i];
    }
}

bool isSignature(const unsigned char* bytes, ZipSignature which)
{
    for (unsigned i = 0; i < SIGNATURE_SIZE; ++i)
        if (bytes[i] != zipSignatures[which][i]) return false;
    return true;
}
