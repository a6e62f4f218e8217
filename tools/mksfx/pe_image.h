// The PE32 headers of the stub: what the builder reads from them, and the
// section it appends to cover the settings block and the archive.
#pragma once
#include <stdint.h>
#include <vector>

const unsigned PE_SECTION_HEADER_SIZE = 40;
const unsigned PE_OPTIONAL_HEADER_SIZE = 224;  // PE32 with 16 data directories
const uint16_t PE_OPTIONAL_MAGIC_PE32 = 0x10b;

// Offsets from the PE signature.
const unsigned PE_OFFSET_SECTION_COUNT = 6;
const unsigned PE_OFFSET_OPTIONAL_SIZE = 20;
const unsigned PE_OFFSET_MAGIC = 24;
const unsigned PE_OFFSET_INITIALIZED_DATA = 32;
const unsigned PE_OFFSET_IMAGE_BASE = 52;
const unsigned PE_OFFSET_SECTION_ALIGNMENT = 56;
const unsigned PE_OFFSET_FILE_ALIGNMENT = 60;
const unsigned PE_OFFSET_IMAGE_SIZE = 80;
const unsigned PE_OFFSET_HEADERS_SIZE = 84;
const unsigned PE_OFFSET_CHECKSUM = 88;

// Offsets inside a section header.
const unsigned SECTION_OFFSET_VIRTUAL_SIZE = 8;
const unsigned SECTION_OFFSET_VIRTUAL_ADDRESS = 12;
const unsigned SECTION_OFFSET_RAW_SIZE = 16;
const unsigned SECTION_OFFSET_RAW_POINTER = 20;
const unsigned SECTION_OFFSET_CHARACTERISTICS = 36;

// IMAGE_SCN_CNT_INITIALIZED_DATA | MEM_DISCARDABLE | MEM_READ: the stub reads
// the settings and the archive through its file, never through this mapping,
// so the section needs neither write nor execute access.
const uint32_t SFX_SECTION_CHARACTERISTICS = 0x00000040 | 0x02000000 | 0x40000000;

struct PeLayout {
    uint32_t peOffset = 0;           // e_lfanew
    uint32_t sectionTableOffset = 0;
    uint16_t sectionCount = 0;
    uint32_t imageBase = 0;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    uint32_t entryPointRva = 0;
    uint32_t headersSize = 0;        // SizeOfHeaders
    uint32_t firstRawData = 0;       // lowest PointerToRawData of a section with raw data
    uint32_t endOfSections = 0;      // highest VirtualAddress + VirtualSize
};

uint64_t alignUp(uint64_t value, uint32_t alignment);

// Parses and checks the headers of a PE32 image; throws BuildError when they
// are not what the builder can extend (including no room for one more
// section header before the first section's raw data).
PeLayout readPeLayout(const std::vector<uint8_t>& image);

// True when a last section of rawSize bytes still lets the image be mapped.
bool sfxSectionFits(const PeLayout& layout, uint64_t rawSize);

// Appends the section header for [rawOffset, rawOffset + rawSize) as the last
// section and updates the section count, SizeOfImage and SizeOfInitializedData.
// The PE checksum is cleared: the loader ignores it for programs, and a value
// covering the whole file could not be kept true with stubCrc inside it.
void addSfxSection(std::vector<uint8_t>& image, const PeLayout& layout, uint32_t rawOffset, uint32_t rawSize);
