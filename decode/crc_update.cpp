/*
 * Links the running entry CRC to crcBytes, apart from the tables.
 */
#include "crc32.h"
#include "stream_ends.h"

void crcUpdate(const unsigned char* bytes, uint32_t length)
{
    entryOutput.crc = crcBytes(entryOutput.crc, bytes, length);
}
