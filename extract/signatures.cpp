#include "signatures.h"

// Each slot: the last three signature bytes and a zero byte. Volatile, so the
// compiler never folds a tail and its 'P' into one four-byte constant.
static const volatile unsigned char signatureTails[SIGNATURE_COUNT][SIGNATURE_SIZE] = {
    {0x4B, 0x07, 0x08, 0}, {0x4B, 0x30, 0x30, 0}, {0x4B, 0x05, 0x06, 0},
    {0x4B, 0x01, 0x02, 0}, {0x4B, 0x03, 0x04, 0},
};

unsigned char zipSignatures[SIGNATURE_COUNT][SIGNATURE_SIZE];

void buildSignatures()
{
    for (unsigned slot = 0; slot < SIGNATURE_COUNT; ++slot) {
        zipSignatures[slot][0] = 'P';
        for (unsigned i = 1; i < SIGNATURE_SIZE; ++i)
            zipSignatures[slot][i] = signatureTails[slot][i - 1];
    }
}
