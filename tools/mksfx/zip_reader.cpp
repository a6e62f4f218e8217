#include "zip_reader.h"
#include "build_error.h"
#include "le_bytes.h"
#include <algorithm>

static BuildError damaged(const InputFile& input, const std::string& why)
{
    return BuildError("damaged zip " + input.path + ": " + why);
}

static BuildError zip64(const InputFile& input)
{
    return BuildError("ZIP64 archives are not supported: " + input.path);
}

// The end record is the last PK 05 06 whose comment reaches exactly to the end
// of the file; failing that, the last one whose comment fits.
static uint64_t findEndRecord(const InputFile& input)
{
    if (input.size < ZIP_END_RECORD_SIZE) throw damaged(input, "no end of central directory record");
    uint64_t tailSize = input.size < ZIP_END_RECORD_SIZE + ZIP_MAX_COMMENT ? input.size : ZIP_END_RECORD_SIZE + ZIP_MAX_COMMENT;
    uint64_t tailStart = input.size - tailSize;
    std::vector<uint8_t> tail = readAt(input, tailStart, size_t(tailSize));
    int64_t fitting = -1;
    for (int64_t i = int64_t(tailSize) - ZIP_END_RECORD_SIZE; i >= 0; --i) {
        if (readU32(&tail[size_t(i)]) != ZIP_END_SIGNATURE) continue;
        uint64_t end = uint64_t(i) + ZIP_END_RECORD_SIZE + readU16(&tail[size_t(i) + 20]);
        if (end == tailSize) return tailStart + uint64_t(i);
        if (end < tailSize && fitting < 0) fitting = i;
    }
    if (fitting < 0) throw damaged(input, "no end of central directory record");
    return tailStart + uint64_t(fitting);
}

static std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t start, size_t length)
{
    return std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + length);
}

// Where an entry's local record and data lie in the input.
struct LocalRecord {
    uint64_t start;
    uint64_t end;
    unsigned entry;
};

// Each entry's data is copied into the output: central records that point
// at one local record, or into another's data, would multiply the input.
static void refuseSharedRecords(const InputFile& input, const ZipArchive& archive, std::vector<LocalRecord> records)
{
    std::sort(records.begin(), records.end(),
              [](const LocalRecord& a, const LocalRecord& b) { return a.start < b.start; });
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].start < records[i - 1].end)
            throw damaged(input, "the entries \"" + archive.entries[records[i - 1].entry].name + "\" and \"" +
                                     archive.entries[records[i].entry].name + "\" share bytes of the archive");
}

ZipArchive readZipArchive(const InputFile& input)
{
    uint64_t endOffset = findEndRecord(input);
    std::vector<uint8_t> end = readAt(input, endOffset, ZIP_END_RECORD_SIZE);
    if (endOffset >= ZIP64_LOCATOR_SIZE &&
        readU32(readAt(input, endOffset - ZIP64_LOCATOR_SIZE, 4).data()) == ZIP64_LOCATOR_SIGNATURE)
        throw zip64(input);
    uint16_t thisDisk = readU16(&end[4]);
    uint16_t centralDisk = readU16(&end[6]);
    uint16_t entriesHere = readU16(&end[8]);
    uint16_t entryCount = readU16(&end[10]);
    uint32_t centralSize = readU32(&end[12]);
    uint32_t centralOffset = readU32(&end[16]);
    if (entryCount == 0xFFFF || entriesHere == 0xFFFF || centralSize == 0xFFFFFFFF || centralOffset == 0xFFFFFFFF)
        throw zip64(input);
    if (thisDisk != 0 || centralDisk != 0 || entriesHere != entryCount)
        throw BuildError("zip archives spread over several disks are not supported: " + input.path);

    ZipArchive archive;
    archive.comment = readAt(input, endOffset + ZIP_END_RECORD_SIZE, readU16(&end[20]));

    // Data put in front of the archive shifts every record; the central
    // directory always ends at the end record, so the shift shows there.
    if (centralSize > endOffset) throw damaged(input, "the central directory does not fit before the end record");
    uint64_t centralStart = endOffset - centralSize;
    if (centralOffset > centralStart) throw damaged(input, "the central directory offset is wrong");
    uint64_t shift = centralStart - centralOffset;
    std::vector<uint8_t> central = readAt(input, centralStart, centralSize);

    std::vector<LocalRecord> records;
    size_t at = 0;
    for (unsigned n = 0; n < entryCount; ++n) {
        if (at + ZIP_CENTRAL_HEADER_SIZE > central.size() || readU32(&central[at]) != ZIP_CENTRAL_SIGNATURE)
            throw damaged(input, "central directory record " + std::to_string(n + 1) + " is missing");
        const uint8_t* record = &central[at];
        ZipEntry entry;
        entry.versionMadeBy = readU16(record + 4);
        entry.versionNeeded = readU16(record + 6);
        entry.gpFlags = readU16(record + 8);
        entry.method = readU16(record + 10);
        entry.modTime = readU16(record + 12);
        entry.modDate = readU16(record + 14);
        entry.crc32 = readU32(record + 16);
        entry.compressedSize = readU32(record + 20);
        entry.uncompressedSize = readU32(record + 24);
        uint16_t nameLength = readU16(record + 28);
        uint16_t extraLength = readU16(record + 30);
        uint16_t commentLength = readU16(record + 32);
        uint16_t startDisk = readU16(record + 34);
        entry.internalAttributes = readU16(record + 36);
        entry.externalAttributes = readU32(record + 38);
        uint32_t localOffset = readU32(record + 42);
        size_t variable = size_t(nameLength) + extraLength + commentLength;
        if (at + ZIP_CENTRAL_HEADER_SIZE + variable > central.size())
            throw damaged(input, "central directory record " + std::to_string(n + 1) + " runs past the directory");
        at += ZIP_CENTRAL_HEADER_SIZE;
        entry.name.assign(central.begin() + at, central.begin() + at + nameLength);
        entry.centralExtra = slice(central, at + nameLength, extraLength);
        entry.comment = slice(central, at + nameLength + extraLength, commentLength);
        at += variable;

        if (entry.compressedSize == 0xFFFFFFFF || entry.uncompressedSize == 0xFFFFFFFF ||
            localOffset == 0xFFFFFFFF || startDisk == 0xFFFF)
            throw zip64(input);
        if (startDisk != 0)
            throw BuildError("zip archives spread over several disks are not supported: " + input.path);

        uint64_t local = uint64_t(localOffset) + shift;
        if (local + ZIP_LOCAL_HEADER_SIZE > centralStart)
            throw damaged(input, "the local header of \"" + entry.name + "\" lies outside the archive");
        std::vector<uint8_t> header = readAt(input, local, ZIP_LOCAL_HEADER_SIZE);
        if (readU32(header.data()) != ZIP_LOCAL_SIGNATURE)
            throw damaged(input, "the local header of \"" + entry.name + "\" is missing");
        uint64_t extraStart = local + ZIP_LOCAL_HEADER_SIZE + readU16(&header[26]);
        entry.localExtra = readAt(input, extraStart, readU16(&header[28]));
        entry.dataOffset = extraStart + entry.localExtra.size();
        if (entry.dataOffset + entry.compressedSize > centralStart)
            throw damaged(input, "the data of \"" + entry.name + "\" runs into the central directory");
        archive.entries.push_back(entry);
        records.push_back({local, entry.dataOffset + entry.compressedSize, n});
    }
    refuseSharedRecords(input, archive, records);
    return archive;
}
