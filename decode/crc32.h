// The CRC-32 of zip (reflected polynomial 0xEDB88320), run over the output
// of every entry and over the stub's own image. The zip cipher updates its
// keys through crcTable as well.
#pragma once
#include <stdint.h>

const unsigned CRC_TABLE_SIZE = 256;

// Entry i is i run through eight rounds of the polynomial. Filled by
// buildCrcTable; all zero before.
extern uint32_t crcTable[CRC_TABLE_SIZE];

// Fills crcTable and the wider tables crcUpdate uses; called once by
// start-up before the first checksum.
void buildCrcTable();

// Runs entryOutput.crc over the bytes. The caller sets the start value
// (0xFFFFFFFF) and inverts the result.
void crcUpdate(const unsigned char* bytes, uint32_t length);
