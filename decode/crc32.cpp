#include "crc32.h"
#include "stream_ends.h"

const uint32_t CRC_POLYNOMIAL = 0xEDB88320u;
const unsigned CRC_SLICES = 8;

uint32_t crcTable[CRC_TABLE_SIZE];

// crcSlices[k][i] is the register step for byte i followed by k zero bytes
// (crcSlices[0] is a copy of crcTable). With them the register takes eight
// bytes per round, with the same result as eight one-table steps.
static uint32_t crcSlices[CRC_SLICES][CRC_TABLE_SIZE];

void buildCrcTable()
{
    for (uint32_t i = 0; i < CRC_TABLE_SIZE; ++i) {
        uint32_t value = i;
        for (int round = 0; round < 8; ++round)
            value = (value >> 1) ^ ((value & 1) ? CRC_POLYNOMIAL : 0);
        crcTable[i] = value;
        crcSlices[0][i] = value;
    }
    for (unsigned k = 1; k < CRC_SLICES; ++k)
        for (unsigned i = 0; i < CRC_TABLE_SIZE; ++i) {
            uint32_t previous = crcSlices[k - 1][i];
            crcSlices[k][i] = (previous >> 8) ^ crcTable[previous & 0xFF];
        }
}

static inline uint32_t littleEndianWord(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

void crcUpdate(const unsigned char* bytes, uint32_t length)
{
    uint32_t crc = entryOutput.crc;
    for (; length >= CRC_SLICES; length -= CRC_SLICES, bytes += CRC_SLICES) {
        uint32_t low = crc ^ littleEndianWord(bytes);
        uint32_t high = littleEndianWord(bytes + 4);
        crc = crcSlices[7][low & 0xFF] ^ crcSlices[6][(low >> 8) & 0xFF] ^
              crcSlices[5][(low >> 16) & 0xFF] ^ crcSlices[4][low >> 24] ^
              crcSlices[3][high & 0xFF] ^ crcSlices[2][(high >> 8) & 0xFF] ^
              crcSlices[1][(high >> 16) & 0xFF] ^ crcSlices[0][high >> 24];
    }
    for (; length; --length)
        crc = (crc >> 8) ^ crcTable[(crc ^ *bytes++) & 0xFF];
    entryOutput.crc = crc;
}
