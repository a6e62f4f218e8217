/*
 * Folds a block of output bytes into the entry's running CRC, entryOutput.crc.
 */
#include "crc32.h"
#include "extract_state.h"

void crcUpdate(const unsigned char* bytes, uint32_t length)
{
    entryOutput.crc = crcBytes(entryOutput.crc, bytes, length);
}
