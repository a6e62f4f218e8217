#include "zip_rewrite.h"
#include "build_error.h"
#include "le_bytes.h"

bool keepsDescriptor(const ZipEntry& entry)
{
    return (entry.gpFlags & ZIP_FLAG_DESCRIPTOR) && (entry.gpFlags & ZIP_FLAG_ENCRYPTED);
}

static uint16_t writtenFlags(const ZipEntry& entry)
{
    return keepsDescriptor(entry) ? entry.gpFlags : uint16_t(entry.gpFlags & ~ZIP_FLAG_DESCRIPTOR);
}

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

static void appendBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The run of fields that local and central records have in common, from
// the version needed to the extra field's length.
static void appendSharedFields(std::vector<uint8_t>& out, const ZipEntry& entry, const std::vector<uint8_t>& extra)
{
    appendU16(out, entry.versionNeeded);
    appendU16(out, writtenFlags(entry));
    appendU16(out, entry.method);
    appendU16(out, entry.modTime);
    appendU16(out, entry.modDate);
    appendU32(out, entry.crc32);
    appendU32(out, entry.compressedSize);
    appendU32(out, entry.uncompressedSize);
    appendU16(out, uint16_t(entry.name.size()));
    appendU16(out, uint16_t(extra.size()));
}

std::vector<uint8_t> localRecordHeader(const ZipEntry& entry)
{
    std::vector<uint8_t> extra = cleanExtraField(entry.localExtra);
    std::vector<uint8_t> out;
    appendU32(out, ZIP_LOCAL_SIGNATURE);
    appendSharedFields(out, entry, extra);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    appendBytes(out, extra);
    return out;
}

std::vector<uint8_t> dataDescriptor(const ZipEntry& entry)
{
    std::vector<uint8_t> out;
    appendU32(out, ZIP_DESCRIPTOR_SIGNATURE);
    appendU32(out, entry.crc32);
    appendU32(out, entry.compressedSize);
    appendU32(out, entry.uncompressedSize);
    return out;
}

std::vector<uint8_t> centralRecord(const ZipEntry& entry, uint32_t localOffset, uint16_t startDisk)
{
    std::vector<uint8_t> extra = cleanExtraField(entry.centralExtra);
    std::vector<uint8_t> out;
    appendU32(out, ZIP_CENTRAL_SIGNATURE);
    appendU16(out, entry.versionMadeBy);
    appendSharedFields(out, entry, extra);
    appendU16(out, uint16_t(entry.comment.size()));
    appendU16(out, startDisk);
    appendU16(out, entry.internalAttributes);
    appendU32(out, entry.externalAttributes);
    appendU32(out, localOffset);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    appendBytes(out, extra);
    appendBytes(out, entry.comment);
    return out;
}

std::vector<uint8_t> endRecord(uint16_t entryCount, uint32_t centralSize, uint32_t centralOffset,
                               const std::vector<uint8_t>& comment)
{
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

static const uint64_t ZIP_OFFSET_LIMIT = 0xFFFFFFFFu;

ArchiveLayout layoutArchive(const ZipArchive& archive, uint64_t base)
{
    if (archive.entries.size() >= 0xFFFF)
        throw BuildError("the archive holds " + std::to_string(archive.entries.size()) +
                         " entries; at most 65534 are supported");
    ArchiveLayout layout;
    uint64_t at = base;
    for (const ZipEntry& entry : archive.entries) {
        layout.localOffsets.push_back(at);
        at += localRecordHeader(entry).size() + entry.compressedSize;
        if (keepsDescriptor(entry)) at += ZIP_DESCRIPTOR_SIZE;
    }
    layout.centralOffset = at;
    for (const ZipEntry& entry : archive.entries) at += centralRecord(entry, 0).size();
    layout.centralSize = at - layout.centralOffset;
    layout.endRecordOffset = at;
    layout.endOffset = at + ZIP_END_RECORD_SIZE + archive.comment.size();
    if (layout.endOffset > ZIP_OFFSET_LIMIT)
        throw BuildError("the self-extractor would be " + std::to_string(layout.endOffset) +
                         " bytes long; zip offsets end at 4 GiB");
    return layout;
}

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
        writeBytes(output, centralRecord(archive.entries[i], uint32_t(layout.localOffsets[i])));
    writeBytes(output, endRecord(uint16_t(archive.entries.size()), uint32_t(layout.centralSize),
                                 uint32_t(layout.centralOffset), archive.comment));
    if (output.written != layout.endOffset) throw BuildError("internal error: archive layout mismatch");
}
