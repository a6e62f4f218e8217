#include "zip_reader.h"
#include "build_error.h"
#include "le_bytes.h"
#include <algorithm>

static BuildError damaged(const InputFile& input, const std::string& why)
{
    return BuildError("damaged zip " + input.path + ": " + why);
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

// What the end records say about the central directory. recordsStart: where
// the records behind the directory begin (the ZIP64 end record, or else the
// end record); the directory ends there.
struct CentralDirectory {
    uint64_t entryCount;
    uint64_t size;
    uint64_t offset;
    uint64_t recordsStart;
};

static BuildError severalDisks(const InputFile& input)
{
    return BuildError("zip archives spread over several disks are not supported: " + input.path);
}

// The ZIP64 end record that the locator in front of the end record points
// at. Data put in front of the archive shifts it from where the locator
// says; it then lies right in front of the locator, as every writer puts it.
static uint64_t findZip64EndRecord(const InputFile& input, uint64_t locatorOffset)
{
    std::vector<uint8_t> locator = readAt(input, locatorOffset, ZIP64_LOCATOR_SIZE);
    uint32_t totalDisks = readU32(&locator[16]);
    if (readU32(&locator[4]) != 0 || totalDisks > 1) throw severalDisks(input);
    uint64_t stated = readU64(&locator[8]);
    for (uint64_t at : {stated, locatorOffset - ZIP64_END_RECORD_SIZE}) {
        if (at > locatorOffset || locatorOffset - at < ZIP64_END_RECORD_SIZE) continue;
        if (readU32(readAt(input, at, SIGNATURE_BYTES).data()) == ZIP64_END_SIGNATURE) return at;
    }
    throw damaged(input, "the ZIP64 end of central directory record is missing");
}

static CentralDirectory readZip64EndRecord(const InputFile& input, uint64_t locatorOffset)
{
    uint64_t at = findZip64EndRecord(input, locatorOffset);
    std::vector<uint8_t> record = readAt(input, at, ZIP64_END_RECORD_SIZE);
    uint64_t entriesHere = readU64(&record[24]);
    uint64_t entryCount = readU64(&record[32]);
    if (readU32(&record[16]) != 0 || readU32(&record[20]) != 0 || entriesHere != entryCount)
        throw severalDisks(input);
    return {entryCount, readU64(&record[40]), readU64(&record[48]), at};
}

// With a ZIP64 locator in front of the end record, the ZIP64 end record
// holds every value at full width; it is taken whole, as other readers do.
static CentralDirectory readEndRecords(const InputFile& input, uint64_t endOffset, std::vector<uint8_t>& comment)
{
    std::vector<uint8_t> end = readAt(input, endOffset, ZIP_END_RECORD_SIZE);
    comment = readAt(input, endOffset + ZIP_END_RECORD_SIZE, readU16(&end[20]));
    uint16_t thisDisk = readU16(&end[4]);
    uint16_t centralDisk = readU16(&end[6]);
    uint16_t entriesHere = readU16(&end[8]);
    uint16_t entryCount = readU16(&end[10]);
    if (endOffset >= ZIP64_LOCATOR_SIZE &&
        readU32(readAt(input, endOffset - ZIP64_LOCATOR_SIZE, SIGNATURE_BYTES).data()) == ZIP64_LOCATOR_SIGNATURE)
        return readZip64EndRecord(input, endOffset - ZIP64_LOCATOR_SIZE);
    if (entryCount == ZIP64_MARK_16 || readU32(&end[12]) == ZIP64_MARK_32 || readU32(&end[16]) == ZIP64_MARK_32)
        throw damaged(input, "the end record points at ZIP64 records that are not there");
    if (thisDisk != 0 || centralDisk != 0 || entriesHere != entryCount) throw severalDisks(input);
    return {entryCount, readU32(&end[12]), readU32(&end[16]), endOffset};
}

// The values a central record marks as held in its ZIP64 field, which gives
// them in this order, each only when marked.
struct Zip64Values {
    uint64_t uncompressedSize;
    uint64_t compressedSize;
    uint64_t localOffset;
};

static void readZip64Field(const InputFile& input, const ZipEntry& entry, Zip64Values& values, bool startDiskMarked)
{
    const std::vector<uint8_t>& extra = entry.centralExtra;
    bool marked[3] = {values.uncompressedSize == ZIP64_MARK_32, values.compressedSize == ZIP64_MARK_32,
                      values.localOffset == ZIP64_MARK_32};
    uint64_t* targets[3] = {&values.uncompressedSize, &values.compressedSize, &values.localOffset};
    if (!marked[0] && !marked[1] && !marked[2] && !startDiskMarked) return;
    for (size_t at = 0; at + 4 <= extra.size();) {
        size_t length = readU16(&extra[at + 2]);
        if (at + 4 + length > extra.size()) break;
        if (readU16(&extra[at]) == ZIP_EXTRA_ZIP64) {
            size_t field = at + 4;
            for (int i = 0; i < 3; ++i) {
                if (!marked[i]) continue;
                if (field + 8 > at + 4 + length) break;
                *targets[i] = readU64(&extra[field]);
                marked[i] = false;
                field += 8;
            }
            // A start disk other than 0 is a spanned archive.
            if (startDiskMarked && field + 4 <= at + 4 + length && readU32(&extra[field]) != 0)
                throw severalDisks(input);
            if (!marked[0] && !marked[1] && !marked[2]) return;
            break;
        }
        at += 4 + length;
    }
    throw damaged(input, "the ZIP64 extra field of \"" + entry.name + "\" lacks the values its record marks");
}

// One central record at central[at]; moves at past it.
static ZipEntry readCentralRecord(const InputFile& input, const std::vector<uint8_t>& central, size_t& at,
                                  unsigned number, uint64_t& localOffset)
{
    if (at + ZIP_CENTRAL_HEADER_SIZE > central.size() || readU32(&central[at]) != ZIP_CENTRAL_SIGNATURE)
        throw damaged(input, "central directory record " + std::to_string(number) + " is missing");
    const uint8_t* record = &central[at];
    ZipEntry entry;
    entry.versionMadeBy = readU16(record + 4);
    entry.versionNeeded = readU16(record + 6);
    entry.gpFlags = readU16(record + 8);
    entry.method = readU16(record + 10);
    entry.modTime = readU16(record + 12);
    entry.modDate = readU16(record + 14);
    entry.crc32 = readU32(record + 16);
    Zip64Values values = {readU32(record + 24), readU32(record + 20), readU32(record + 42)};
    uint16_t nameLength = readU16(record + 28);
    uint16_t extraLength = readU16(record + 30);
    uint16_t commentLength = readU16(record + 32);
    uint16_t startDisk = readU16(record + 34);
    entry.internalAttributes = readU16(record + 36);
    entry.externalAttributes = readU32(record + 38);
    size_t variable = size_t(nameLength) + extraLength + commentLength;
    if (at + ZIP_CENTRAL_HEADER_SIZE + variable > central.size())
        throw damaged(input, "central directory record " + std::to_string(number) + " runs past the directory");
    at += ZIP_CENTRAL_HEADER_SIZE;
    entry.name.assign(central.begin() + at, central.begin() + at + nameLength);
    entry.centralExtra = slice(central, at + nameLength, extraLength);
    entry.comment = slice(central, at + nameLength + extraLength, commentLength);
    at += variable;

    readZip64Field(input, entry, values, startDisk == ZIP64_MARK_16);
    if (startDisk != 0 && startDisk != ZIP64_MARK_16) throw severalDisks(input);
    entry.uncompressedSize = values.uncompressedSize;
    entry.compressedSize = values.compressedSize;
    localOffset = values.localOffset;
    return entry;
}

// Finds the entry's local record, at local, and its data behind it.
static void readLocalRecord(const InputFile& input, ZipEntry& entry, uint64_t local, uint64_t centralStart)
{
    if (local + ZIP_LOCAL_HEADER_SIZE > centralStart)
        throw damaged(input, "the local header of \"" + entry.name + "\" lies outside the archive");
    std::vector<uint8_t> header = readAt(input, local, ZIP_LOCAL_HEADER_SIZE);
    if (readU32(header.data()) != ZIP_LOCAL_SIGNATURE)
        throw damaged(input, "the local header of \"" + entry.name + "\" is missing");
    uint64_t extraStart = local + ZIP_LOCAL_HEADER_SIZE + readU16(&header[26]);
    entry.localExtra = readAt(input, extraStart, readU16(&header[28]));
    entry.dataOffset = extraStart + entry.localExtra.size();
    if (entry.dataOffset > centralStart || entry.compressedSize > centralStart - entry.dataOffset)
        throw damaged(input, "the data of \"" + entry.name + "\" runs into the central directory");
}

ZipArchive readZipArchive(const InputFile& input)
{
    ZipArchive archive;
    CentralDirectory directory = readEndRecords(input, findEndRecord(input), archive.comment);

    // Data put in front of the archive shifts every record; the central
    // directory always ends where the end records begin, so the shift shows there.
    if (directory.size > directory.recordsStart)
        throw damaged(input, "the central directory does not fit before the end record");
    uint64_t centralStart = directory.recordsStart - directory.size;
    if (directory.offset > centralStart) throw damaged(input, "the central directory offset is wrong");
    uint64_t shift = centralStart - directory.offset;
    // Every central record takes at least its fixed part.
    if (directory.entryCount > directory.size / ZIP_CENTRAL_HEADER_SIZE)
        throw damaged(input, "the central directory is too short for " + std::to_string(directory.entryCount) +
                                 " entries");
    std::vector<uint8_t> central = readAt(input, centralStart, size_t(directory.size));

    std::vector<LocalRecord> records;
    size_t at = 0;
    for (unsigned n = 0; n < directory.entryCount; ++n) {
        uint64_t localOffset = 0;
        ZipEntry entry = readCentralRecord(input, central, at, n + 1, localOffset);
        if (localOffset > centralStart - shift)
            throw damaged(input, "the local header of \"" + entry.name + "\" lies outside the archive");
        uint64_t local = localOffset + shift;
        readLocalRecord(input, entry, local, centralStart);
        records.push_back({local, entry.dataOffset + entry.compressedSize, n});
        archive.entries.push_back(std::move(entry));
    }
    refuseSharedRecords(input, archive, records);
    return archive;
}
