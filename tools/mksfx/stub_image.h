// The stub as the builder uses it: its bytes, where its StubHeader lies, and
// the StubHeader fields and checksum in a finished file.
#pragma once
#include "pe_image.h"
#include <stdint.h>
#include <string>
#include <vector>

struct StubImage {
    std::vector<uint8_t> bytes;   // padded to the stub's FileAlignment
    uint32_t headerOffset = 0;    // file offset of the StubHeader magic
    PeLayout pe;
};

// Loads and checks a stub: a PE32 image holding the magic exactly once.
void loadStub(StubImage& stub, const std::string& path);

// Pads the stub's bytes to where the appended section starts: the end of a
// page of the file.
void padStubImage(StubImage& stub);

// Offsets of every occurrence of the magic in bytes[0, end).
std::vector<uint32_t> findMagic(const std::vector<uint8_t>& bytes, size_t end);

// The stub checksum over bytes[0, archiveOffset) as the stub verifies it: the
// first magic found locates the stubCrc field, which counts as 0; with
// SFX_CRC_AFTER_HEADERS the range starts at e_lfanew + 248.
uint32_t computeStubCrc(const std::vector<uint8_t>& bytes, uint32_t archiveOffset);

uint32_t readHeaderU32(const std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field);
void writeHeaderU32(std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field, uint32_t value);
void writeHeaderU16(std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field, uint16_t value);
