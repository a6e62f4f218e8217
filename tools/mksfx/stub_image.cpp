/*
 * Loads the stub executable and finds its single StubHeader by magic bytes. It pads the image so
 * the appended section starts on a page boundary. It also provides bounds-checked reads and writes
 * of header fields and the CRC stored in the header. loadStub must run before any field is
 * written, and computeStubCrc runs after all the other fields are set.
 */
#include "stub_image.h"
#include "build_error.h"
#include "file_io.h"
#include "le_bytes.h"
#include "base/stub_header.h"
#include <string.h>
#include <zlib.h>

static const uint8_t STUB_MAGIC[STUB_MAGIC_SIZE] = {STUB_MAGIC_BYTES};
static const uint32_t SFX_SECTION_FILE_START = 4096;  // the page size of 32-bit Windows

// Tests every byte offset where the whole magic fits below both end and the buffer size;
// overlapping matches are all reported.
std::vector<uint32_t> findMagic(const std::vector<uint8_t>& bytes, size_t end)
{
    std::vector<uint32_t> found;
    for (size_t i = 0; i + STUB_MAGIC_SIZE <= end && i + STUB_MAGIC_SIZE <= bytes.size(); ++i)
        if (memcmp(&bytes[i], STUB_MAGIC, STUB_MAGIC_SIZE) == 0) found.push_back(uint32_t(i));
    return found;
}

void loadStub(StubImage& stub, const std::string& path)
{
    stub.bytes = readWholeFile(path);
    std::vector<uint32_t> magic = findMagic(stub.bytes, stub.bytes.size());
    if (magic.empty()) throw BuildError("the stub " + path + " holds no StubHeader magic");
    // Exactly one match is required so the header's offset is unambiguous.
    if (magic.size() > 1) throw BuildError("the stub " + path + " holds the StubHeader magic more than once");
    stub.headerOffset = magic[0];
    if (uint64_t(stub.headerOffset) + sizeof(StubHeader) > stub.bytes.size())
        throw BuildError("the stub " + path + " ends inside its StubHeader");
    stub.pe = readPeLayout(stub.bytes);
    padStubImage(stub);
}

void padStubImage(StubImage& stub)
{
    // The appended section starts on a page boundary of the file, a multiple
    // of the file alignment. Its address in memory is one too, so a loader
    // can map the archive from the file page by page; one that lies elsewhere
    // within its page gets copied into memory whole when the program starts
    // (Wine does so), archive and all.
    uint32_t start = stub.pe.fileAlignment > SFX_SECTION_FILE_START ? stub.pe.fileAlignment : SFX_SECTION_FILE_START;
    stub.bytes.resize(size_t(alignUp(stub.bytes.size(), start)), 0);
}

uint32_t computeStubCrc(const std::vector<uint8_t>& bytes, uint32_t archiveOffset)
{
    if (archiveOffset > bytes.size()) throw BuildError("archiveOffset lies past the end of the file");
    std::vector<uint32_t> magic = findMagic(bytes, archiveOffset);
    // Only the first magic before archiveOffset is used, and its whole header must lie below that
    // offset.
    if (magic.empty() || uint64_t(magic[0]) + sizeof(StubHeader) > archiveOffset)
        throw BuildError("no StubHeader before archiveOffset");
    std::vector<uint8_t> range(bytes.begin(), bytes.begin() + archiveOffset);
    // The CRC field is zeroed in the copy, so the stored CRC never feeds into its own computation.
    writeU32(&range[magic[0] + STUB_OFFSET_STUB_CRC], 0);
    uint32_t start = 0;
    // With SFX_CRC_AFTER_HEADERS set, the CRC starts after the PE headers. That start is the
    // offset read at DOS_LFANEW_OFFSET plus PE_HEADERS_SIZE.
    if (readU32(&range[magic[0] + STUB_OFFSET_FLAGS]) & SFX_CRC_AFTER_HEADERS) {
        if (range.size() < DOS_LFANEW_OFFSET + 4) throw BuildError("no PE headers before archiveOffset");
        uint64_t after = uint64_t(readU32(&range[DOS_LFANEW_OFFSET])) + PE_HEADERS_SIZE;
        if (after > range.size()) throw BuildError("the PE headers run past archiveOffset");
        start = uint32_t(after);
    }
    // zlib's initial CRC value, then one pass over the chosen range.
    uLong crc = crc32(0L, Z_NULL, 0);
    return uint32_t(crc32(crc, range.data() + start, uInt(range.size() - start)));
}

static size_t fieldAt(const std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field, unsigned width)
{
    // The sum is taken in 64 bits so a large headerOffset cannot wrap around the bounds check.
    if (uint64_t(headerOffset) + field + width > bytes.size())
        throw BuildError("the StubHeader runs past the end of the file");
    return size_t(headerOffset) + field;
}

uint32_t readHeaderU32(const std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field)
{
    return readU32(&bytes[fieldAt(bytes, headerOffset, field, 4)]);
}

void writeHeaderU32(std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field, uint32_t value)
{
    writeU32(&bytes[fieldAt(bytes, headerOffset, field, 4)], value);
}

void writeHeaderU16(std::vector<uint8_t>& bytes, uint32_t headerOffset, unsigned field, uint16_t value)
{
    writeU16(&bytes[fieldAt(bytes, headerOffset, field, 2)], value);
}
