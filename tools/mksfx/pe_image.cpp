/*
 * Reads the PE32 headers of the stub image and appends one section header that covers the bytes
 * placed after it. readPeLayout checks the MZ and PE signatures, the PE32 optional header, the
 * alignments and the section table. It also collects the lowest raw data offset and the highest
 * virtual end into a PeLayout. sfxSectionFits and addSfxSection derive SizeOfImage from that
 * layout, so the layout must describe the same image that addSfxSection then patches in place.
 * addSfxSection fills the zeroed slot that readPeLayout found free, then updates the section
 * count, image size, initialized data size and checksum.
 */
#include "pe_image.h"
#include "build_error.h"
#include "le_bytes.h"
#include "base/stub_header.h"
#include <string.h>

// Rounds up to the next multiple of alignment: 0x1234 with 0x1000 gives 0x2000, and an aligned
// value stays unchanged; alignment must not be zero.
uint64_t alignUp(uint64_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

static bool isPowerOfTwo(uint32_t value)
{
    // x & (x - 1) clears the lowest set bit, so only a single set bit leaves zero: 0x200 & 0x1FF
    // is 0, while 0x300 & 0x2FF is 0x200. Zero is excluded separately because it would also pass
    // the mask test.
    return value != 0 && (value & (value - 1)) == 0;
}

PeLayout readPeLayout(const std::vector<uint8_t>& image)
{
    PeLayout layout;
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
        throw BuildError("the stub is not a Windows program (no MZ header)");
    layout.peOffset = readU32(&image[DOS_LFANEW_OFFSET]);
    // The sum is widened to 64 bits so a huge e_lfanew cannot wrap around and pass; the check
    // covers every header field read through pe below.
    if (uint64_t(layout.peOffset) + PE_HEADERS_SIZE > image.size() ||
        memcmp(&image[layout.peOffset], "PE\0\0", 4) != 0)
        throw BuildError("the stub is not a Windows program (no PE header)");
    const uint8_t* pe = &image[layout.peOffset];
    // Only a PE32 optional header of exactly this size is accepted, which is what makes the fixed
    // field offsets below valid.
    if (readU16(pe + PE_OFFSET_OPTIONAL_SIZE) != PE_OPTIONAL_HEADER_SIZE ||
        readU16(pe + PE_OFFSET_MAGIC) != PE_OPTIONAL_MAGIC_PE32)
        throw BuildError("the stub is not a 32-bit (PE32) Windows program");
    layout.sectionTableOffset = layout.peOffset + PE_HEADERS_SIZE;
    layout.sectionCount = readU16(pe + PE_OFFSET_SECTION_COUNT);
    layout.entryPointRva = readU32(pe + PE_ENTRY_POINT_OFFSET);
    layout.imageBase = readU32(pe + PE_OFFSET_IMAGE_BASE);
    layout.sectionAlignment = readU32(pe + PE_OFFSET_SECTION_ALIGNMENT);
    layout.fileAlignment = readU32(pe + PE_OFFSET_FILE_ALIGNMENT);
    layout.headersSize = readU32(pe + PE_OFFSET_HEADERS_SIZE);
    if (!isPowerOfTwo(layout.fileAlignment) || !isPowerOfTwo(layout.sectionAlignment))
        throw BuildError("the stub's PE alignments are not powers of two");
    if (layout.sectionCount == 0 ||
        uint64_t(layout.sectionTableOffset) + uint64_t(layout.sectionCount) * PE_SECTION_HEADER_SIZE > image.size())
        throw BuildError("the stub's section table is damaged");

    // Everything up to SizeOfHeaders is read and may be written: it must lie
    // inside the file, whatever the file alignment.
    if (layout.headersSize > image.size()) throw BuildError("the stub's SizeOfHeaders runs past the end of the file");
    // Starts at SizeOfHeaders and only goes lower. Sections without raw data are skipped because
    // their raw pointer does not place any bytes.
    layout.firstRawData = layout.headersSize;
    for (unsigned i = 0; i < layout.sectionCount; ++i) {
        const uint8_t* section = &image[layout.sectionTableOffset + i * PE_SECTION_HEADER_SIZE];
        uint32_t rawSize = readU32(section + SECTION_OFFSET_RAW_SIZE);
        uint32_t rawPointer = readU32(section + SECTION_OFFSET_RAW_POINTER);
        if (rawSize != 0 && rawPointer < layout.firstRawData) layout.firstRawData = rawPointer;
        // The end is computed in 64 bits so that an overflow past 4 GiB is refused instead of
        // wrapping. Example: a section at 0x5000 with size 0x1234 gives an endOfSections of
        // 0x6234.
        uint64_t end = uint64_t(readU32(section + SECTION_OFFSET_VIRTUAL_ADDRESS)) +
                       readU32(section + SECTION_OFFSET_VIRTUAL_SIZE);
        if (end > 0xFFFFFFFFu) throw BuildError("the stub's section table is damaged");
        if (end > layout.endOfSections) layout.endOfSections = uint32_t(end);
    }

    // The new header goes right behind the last one; it must fit inside the
    // headers and hold nothing yet.
    uint64_t newHeader = layout.sectionTableOffset + uint64_t(layout.sectionCount) * PE_SECTION_HEADER_SIZE;
    // Example: a table at 0x178 with 4 sections puts the new header at 0x218, ending at 0x240,
    // which fits below raw data starting at 0x400.
    if (newHeader + PE_SECTION_HEADER_SIZE > layout.firstRawData)
        throw BuildError("the stub has no room for one more section header");
    // Every byte of the slot must be zero, so the new header cannot overwrite anything already
    // stored in the header area.
    for (unsigned i = 0; i < PE_SECTION_HEADER_SIZE; ++i)
        if (image[newHeader + i] != 0) throw BuildError("the stub has no room for one more section header");
    return layout;
}

// A larger image cannot be mapped into the lower 2 GiB that 32-bit Windows
// gives a program.
static const uint64_t IMAGE_ADDRESS_LIMIT = 0x80000000u;

static uint64_t imageSizeWith(const PeLayout& layout, uint64_t rawSize)
{
    // The section starts at endOfSections rounded up to the section alignment, and the image ends
    // at that start plus rawSize, rounded again. Example: 0x6234 with alignment 0x1000 and rawSize
    // 0x2500 gives 0x7000 + 0x2500, which rounds to 0xA000.
    return alignUp(alignUp(layout.endOfSections, layout.sectionAlignment) + rawSize, layout.sectionAlignment);
}

bool sfxSectionFits(const PeLayout& layout, uint64_t rawSize)
{
    // With an image base of 0x400000, this allows an image size of at most 0x7FC00000.
    return layout.imageBase + imageSizeWith(layout, rawSize) <= IMAGE_ADDRESS_LIMIT;
}

void addSfxSection(std::vector<uint8_t>& image, const PeLayout& layout, uint32_t rawOffset, uint32_t rawSize)
{
    // The same start that imageSizeWith uses, so the section header and SizeOfImage agree.
    uint64_t virtualAddress = alignUp(layout.endOfSections, layout.sectionAlignment);
    uint64_t imageSize = imageSizeWith(layout, rawSize);
    // The check runs before any byte is written, so a refusal leaves the image unchanged.
    if (!sfxSectionFits(layout, rawSize))
        throw BuildError("the archive is too large: the self-extractor would not fit in a 32-bit Windows address space");

    uint8_t* section = &image[layout.sectionTableOffset + layout.sectionCount * PE_SECTION_HEADER_SIZE];
    memcpy(section, SFX_SECTION_NAME, 8);
    // The virtual size and the raw size are both exactly rawSize, and the raw data starts at
    // rawOffset as given.
    writeU32(section + SECTION_OFFSET_VIRTUAL_SIZE, rawSize);
    writeU32(section + SECTION_OFFSET_VIRTUAL_ADDRESS, uint32_t(virtualAddress));
    writeU32(section + SECTION_OFFSET_RAW_SIZE, rawSize);
    writeU32(section + SECTION_OFFSET_RAW_POINTER, rawOffset);
    writeU32(section + SECTION_OFFSET_CHARACTERISTICS, SFX_SECTION_CHARACTERISTICS);

    uint8_t* pe = &image[layout.peOffset];
    writeU16(pe + PE_OFFSET_SECTION_COUNT, uint16_t(layout.sectionCount + 1));
    writeU32(pe + PE_OFFSET_IMAGE_SIZE, uint32_t(imageSize));
    // Grows by rawSize rounded to the file alignment, computed in 64 bits and clamped at
    // 0xFFFFFFFF. Example: 0x1000 + alignUp(0x2500, 0x200) = 0x3600.
    uint64_t initialized = readU32(pe + PE_OFFSET_INITIALIZED_DATA) + alignUp(rawSize, layout.fileAlignment);
    writeU32(pe + PE_OFFSET_INITIALIZED_DATA, uint32_t(initialized > 0xFFFFFFFFu ? 0xFFFFFFFFu : initialized));
    writeU32(pe + PE_OFFSET_CHECKSUM, 0);
}
