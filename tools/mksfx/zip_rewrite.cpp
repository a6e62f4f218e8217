/*
 * Writes an archive read by readZipArchive back out at a new base offset, with fresh headers
 * around each entry's raw data. layoutArchive computes every offset by building the same records
 * that writeArchive emits and measuring them, so the two must produce identical byte sequences.
 * writeArchive checks output.written against that plan. ZIP64 blocks from the input are dropped
 * and rebuilt only where a size, offset or count needs them.
 */
#include "zip_rewrite.h"
#include "build_error.h"
#include "le_bytes.h"

// Only an entry flagged both encrypted and with a data descriptor keeps the descriptor. Its bytes
// then follow the entry's data in both layout and output.
bool keepsDescriptor(const ZipEntry& entry)
{
    return (entry.gpFlags & ZIP_FLAG_DESCRIPTOR) && (entry.gpFlags & ZIP_FLAG_ENCRYPTED);
}

// The local header written here carries the CRC and both sizes, so every other entry has the
// descriptor flag cleared.
static uint16_t writtenFlags(const ZipEntry& entry)
{
    return keepsDescriptor(entry) ? entry.gpFlags : uint16_t(entry.gpFlags & ~ZIP_FLAG_DESCRIPTOR);
}

// Drops ZIP64 blocks, which are rebuilt from the entry's values. A block whose header or body runs
// past the end makes the whole field come back empty. A ZIP64 block followed by a well-formed
// block of any other ID keeps only the latter.
std::vector<uint8_t> cleanExtraField(const std::vector<uint8_t>& extra)
{
    std::vector<uint8_t> kept;
    size_t at = 0;
    while (at < extra.size()) {
        if (at + 4 > extra.size()) return {};
        uint16_t id = readU16(&extra[at]);
        size_t length = readU16(&extra[at + 2]);
        if (at + 4 + length > extra.size()) return {};
        if (id != ZIP_EXTRA_ZIP64) kept.insert(kept.end(), extra.begin() + at, extra.begin() + at + 4 + length);
        at += 4 + length;
    }
    return kept;
}

// The test is at or above 0xFFFFFFFF because that value itself is the mark and cannot stand for a
// real size.
bool needsZip64Sizes(const ZipEntry& entry)
{
    return entry.compressedSize >= ZIP64_MARK_32 || entry.uncompressedSize >= ZIP64_MARK_32;
}

static void appendBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A ZIP64 extra field holding the given values, in the order given.
static std::vector<uint8_t> zip64Field(const std::vector<uint64_t>& values)
{
    std::vector<uint8_t> field;
    appendU16(field, ZIP_EXTRA_ZIP64);
    appendU16(field, uint16_t(8 * values.size()));
    for (uint64_t value : values) appendU64(field, value);
    return field;
}

// Uses the same threshold as needsZip64Sizes: 0x100000000 and 0xFFFFFFFF both become the mark.
static uint32_t field32(uint64_t value)
{
    return value >= ZIP64_MARK_32 ? ZIP64_MARK_32 : uint32_t(value);
}

// Raises the version only when ZIP64 fields are written and the entry asked for less than 45: 20
// becomes 45, 63 stays.
static uint16_t versionNeeded(const ZipEntry& entry, bool zip64)
{
    return zip64 && entry.versionNeeded < ZIP_VERSION_ZIP64 ? ZIP_VERSION_ZIP64 : entry.versionNeeded;
}

// The run of fields that local and central records have in common, from
// the version needed to the extra field's length. The sizes are the 32-bit
// fields as written: the value, or the ZIP64 mark.
static void appendSharedFields(std::vector<uint8_t>& out, const ZipEntry& entry, uint16_t version,
                               uint32_t compressedField, uint32_t uncompressedField, const std::vector<uint8_t>& extra)
{
    appendU16(out, version);
    appendU16(out, writtenFlags(entry));
    appendU16(out, entry.method);
    appendU16(out, entry.modTime);
    appendU16(out, entry.modDate);
    appendU32(out, entry.crc32);
    appendU32(out, compressedField);
    appendU32(out, uncompressedField);
    appendU16(out, uint16_t(entry.name.size()));
    appendU16(out, uint16_t(extra.size()));
}

// Writes ZIP64 only when a size does not fit. layoutArchive and writeArchive both call this form,
// so the sizes they see agree.
std::vector<uint8_t> localRecordHeader(const ZipEntry& entry)
{
    return localRecordHeader(entry, needsZip64Sizes(entry));
}

// A ZIP64 local header holds both sizes in its field, whatever they are.
std::vector<uint8_t> localRecordHeader(const ZipEntry& entry, bool zip64)
{
    std::vector<uint8_t> extra;
    // The local block holds the uncompressed size, then the compressed size, ahead of the kept
    // extra blocks.
    if (zip64) extra = zip64Field({entry.uncompressedSize, entry.compressedSize});
    appendBytes(extra, cleanExtraField(entry.localExtra));
    std::vector<uint8_t> out;
    appendU32(out, ZIP_LOCAL_SIGNATURE);
    appendSharedFields(out, entry, versionNeeded(entry, zip64), zip64 ? ZIP64_MARK_32 : uint32_t(entry.compressedSize),
                       zip64 ? ZIP64_MARK_32 : uint32_t(entry.uncompressedSize), extra);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    appendBytes(out, extra);
    return out;
}

std::vector<uint8_t> dataDescriptor(const ZipEntry& entry)
{
    return dataDescriptor(entry, needsZip64Sizes(entry));
}

// Signature, CRC, then the sizes: 16 bytes, or 24 with 64-bit sizes, matching ZIP_DESCRIPTOR_SIZE
// and ZIP64_DESCRIPTOR_SIZE.
std::vector<uint8_t> dataDescriptor(const ZipEntry& entry, bool zip64)
{
    std::vector<uint8_t> out;
    appendU32(out, ZIP_DESCRIPTOR_SIGNATURE);
    appendU32(out, entry.crc32);
    if (zip64) {
        appendU64(out, entry.compressedSize);
        appendU64(out, entry.uncompressedSize);
    } else {
        appendU32(out, uint32_t(entry.compressedSize));
        appendU32(out, uint32_t(entry.uncompressedSize));
    }
    return out;
}

// In a central record only the values that do not fit are marked and go
// into the ZIP64 field; with none, the record is what it was without ZIP64.
std::vector<uint8_t> centralRecord(const ZipEntry& entry, uint64_t localOffset, uint16_t startDisk)
{
    // The order uncompressed, compressed, offset is the one readZipArchive expects. Sizes of 6 GiB
    // and 5 GiB at offset 100 give a block with a 16-byte body, both size fields 0xFFFFFFFF and
    // 100 in the offset field.
    std::vector<uint64_t> wide;
    if (entry.uncompressedSize >= ZIP64_MARK_32) wide.push_back(entry.uncompressedSize);
    if (entry.compressedSize >= ZIP64_MARK_32) wide.push_back(entry.compressedSize);
    if (localOffset >= ZIP64_MARK_32) wide.push_back(localOffset);
    std::vector<uint8_t> extra;
    if (!wide.empty()) extra = zip64Field(wide);
    appendBytes(extra, cleanExtraField(entry.centralExtra));
    std::vector<uint8_t> out;
    appendU32(out, ZIP_CENTRAL_SIGNATURE);
    appendU16(out, entry.versionMadeBy);
    appendSharedFields(out, entry, versionNeeded(entry, !wide.empty()), field32(entry.compressedSize),
                       field32(entry.uncompressedSize), extra);
    appendU16(out, uint16_t(entry.comment.size()));
    appendU16(out, startDisk);
    appendU16(out, entry.internalAttributes);
    appendU32(out, entry.externalAttributes);
    appendU32(out, field32(localOffset));
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    appendBytes(out, extra);
    appendBytes(out, entry.comment);
    return out;
}

std::vector<uint8_t> endRecord(uint16_t entryCount, uint32_t centralSize, uint32_t centralOffset,
                               const std::vector<uint8_t>& comment)
{
    // The single-disk form: disk 0 for both disk fields, and every entry on this disk.
    return endRecord(entryCount, centralSize, centralOffset, comment, EndRecordDisks{0, 0, entryCount});
}

std::vector<uint8_t> endRecord(uint16_t entryCount, uint32_t centralSize, uint32_t centralOffset,
                               const std::vector<uint8_t>& comment, const EndRecordDisks& disks)
{
    std::vector<uint8_t> out;
    appendU32(out, ZIP_END_SIGNATURE);
    appendU16(out, disks.thisDisk);
    appendU16(out, disks.centralDisk);
    appendU16(out, disks.entriesHere);
    appendU16(out, entryCount);
    appendU32(out, centralSize);
    appendU32(out, centralOffset);
    appendU16(out, uint16_t(comment.size()));
    appendBytes(out, comment);
    return out;
}

bool needsZip64End(uint64_t entryCount, uint64_t centralSize, uint64_t centralOffset)
{
    return entryCount >= ZIP64_MARK_16 || centralSize >= ZIP64_MARK_32 || centralOffset >= ZIP64_MARK_32;
}

std::vector<uint8_t> endRecords(uint64_t entryCount, uint64_t centralSize, uint64_t centralOffset,
                                const std::vector<uint8_t>& comment)
{
    // The 16-bit count saturates at the mark, as field32 does for the size and offset, which sends
    // a reader to the ZIP64 records.
    uint16_t count = entryCount >= ZIP64_MARK_16 ? ZIP64_MARK_16 : uint16_t(entryCount);
    std::vector<uint8_t> end = endRecord(count, field32(centralSize), field32(centralOffset), comment);
    if (!needsZip64End(entryCount, centralSize, centralOffset)) return end;
    std::vector<uint8_t> out;
    // Writes the ZIP64 end record, then its locator, then the end record. The locator therefore
    // sits right in front of the end record, where readZipArchive looks for it.
    appendU32(out, ZIP64_END_SIGNATURE);
    appendU64(out, ZIP64_END_RECORD_SIZE - 12);  // the record's size counts neither signature nor itself
    appendU16(out, ZIP_VERSION_ZIP64);
    appendU16(out, ZIP_VERSION_ZIP64);
    // Disk numbers are 0, and the entry count on this disk equals the total.
    appendU32(out, 0);
    appendU32(out, 0);
    appendU64(out, entryCount);
    appendU64(out, entryCount);
    appendU64(out, centralSize);
    appendU64(out, centralOffset);
    // The locator holds disk 0, the ZIP64 end record's offset, and one disk in total.
    appendU32(out, ZIP64_LOCATOR_SIGNATURE);
    appendU32(out, 0);
    appendU64(out, centralOffset + centralSize);  // the ZIP64 end record follows the directory
    appendU32(out, 1);
    appendBytes(out, end);
    return out;
}

// Builds each record writeArchive will write and adds up their sizes from base. With base 4096 and
// one entry named "a" with no extra and 100 compressed bytes, the central directory starts at 4227
// and is 47 bytes long. The end record starts at 4274 and endOffset is 4296.
ArchiveLayout layoutArchive(const ZipArchive& archive, uint64_t base)
{
    ArchiveLayout layout;
    uint64_t at = base;
    for (const ZipEntry& entry : archive.entries) {
        layout.localOffsets.push_back(at);
        at += localRecordHeader(entry).size() + entry.compressedSize;
        if (keepsDescriptor(entry)) at += dataDescriptor(entry).size();
    }
    layout.centralOffset = at;
    for (size_t i = 0; i < archive.entries.size(); ++i)
        at += centralRecord(archive.entries[i], layout.localOffsets[i]).size();
    layout.centralSize = at - layout.centralOffset;
    std::vector<uint8_t> records =
        endRecords(archive.entries.size(), layout.centralSize, layout.centralOffset, archive.comment);
    layout.endOffset = at + records.size();
    // Only the comment follows the end record.
    layout.endRecordOffset = layout.endOffset - ZIP_END_RECORD_SIZE - archive.comment.size();
    return layout;
}

// Expects output.written to equal the layout's base on entry. Every local offset and the final end
// are checked, so any byte written that the layout did not plan throws. With no entries only the
// final check runs. Entry data is copied raw from the input at dataOffset.
void writeArchive(OutputFile& output, const InputFile& input, const ZipArchive& archive, const ArchiveLayout& layout)
{
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const ZipEntry& entry = archive.entries[i];
        if (output.written != layout.localOffsets[i]) throw BuildError("internal error: archive layout mismatch");
        writeBytes(output, localRecordHeader(entry));
        copyRange(output, input, entry.dataOffset, entry.compressedSize);
        if (keepsDescriptor(entry)) writeBytes(output, dataDescriptor(entry));
    }
    for (size_t i = 0; i < archive.entries.size(); ++i)
        writeBytes(output, centralRecord(archive.entries[i], layout.localOffsets[i]));
    writeBytes(output, endRecords(archive.entries.size(), layout.centralSize, layout.centralOffset, archive.comment));
    if (output.written != layout.endOffset) throw BuildError("internal error: archive layout mismatch");
}
