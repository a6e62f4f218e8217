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

// Lets crcUpdate fold long runs with carry-less multiplication when asked
// and when the processor has it (PCLMULQDQ and SSE2, found through CPUID;
// a processor without CPUID has neither). The caller asks only where the
// system saves the XMM registers. Returns whether folding is on; off until
// called.
bool useCrcFolding(bool wanted);

// Runs the register crc over the bytes and returns it. It lives with the
// tables, apart from crcUpdate and entryOutput (crc_update.cpp), so that a
// program without the engine (the builder's cipher) links with the tables alone.
uint32_t crcBytes(uint32_t crc, const unsigned char* bytes, uint32_t length);

// Runs entryOutput.crc over the bytes. The caller sets the start value
// (0xFFFFFFFF) and inverts the result.
void crcUpdate(const unsigned char* bytes, uint32_t length);
