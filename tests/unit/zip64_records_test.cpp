// ZIP64 records as the builder writes and reads them: present exactly where
// a value does not fit its field, and read back by our reader and by libzip
// (an independent reader) from a sparse file past 4 GiB.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zip.h>
#include <filesystem>
#include <fstream>
#include "row_name.h"
#include "tools/mksfx/file_io.h"
#include "tools/mksfx/le_bytes.h"
#include "tools/mksfx/zip_reader.h"
#include "tools/mksfx/zip_rewrite.h"

namespace fs = std::filesystem;

namespace {

// 2^30 bytes; the rows use multiples of it to reach past 4 GiB.
const uint64_t GIB = uint64_t(1) << 30;

// Only the versions, name and sizes are set; all other fields keep their defaults, and the records
// tested depend only on these and on the offset passed.
ZipEntry entryOf(const std::string& name, uint64_t compressed, uint64_t uncompressed)
{
    ZipEntry entry;
    entry.versionMadeBy = 20;
    entry.versionNeeded = 20;
    entry.name = name;
    entry.compressedSize = compressed;
    entry.uncompressedSize = uncompressed;
    return entry;
}

// The values of the ZIP64 field in an extra field, or none.
std::vector<uint64_t> zip64Values(const uint8_t* extra, size_t length)
{
    // Each extra-field record is a 2-byte id and a 2-byte length followed by that many bytes, so
    // the walk steps 4 + length and ends when fewer than 4 bytes are left.
    for (size_t at = 0; at + 4 <= length; at += 4 + readU16(extra + at + 2))
        if (readU16(extra + at) == ZIP_EXTRA_ZIP64) {
            std::vector<uint64_t> values;
            // The field's length gives its count of 64-bit values: 16 bytes hold two.
            for (size_t i = 0; i < readU16(extra + at + 2); i += 8) values.push_back(readU64(extra + at + 4 + i));
            return values;
        }
    return {};
}

struct EntryRecords {
    const char* why;
    uint64_t compressed;
    uint64_t uncompressed;
    uint64_t localOffset;
    std::vector<uint64_t> localField;    // the ZIP64 field of the local header
    std::vector<uint64_t> centralField;  // the ZIP64 field of the central record
};

// A value of 0xFFFFFFFF or more does not fit. The local field then holds both sizes, uncompressed
// first, as soon as either one does not fit; the central field holds only the values that do not
// fit, in the order uncompressed size, compressed size, offset. For example, 0xFFFFFFFF and 10
// give {0xFFFFFFFF, 10} locally but {0xFFFFFFFF} centrally.
const EntryRecords ENTRY_RECORDS[] = {
    {"an entry that fits has no ZIP64 field anywhere", 100, 200, 0x1000, {}, {}},
    {"sizes of 4 GiB - 2 still fit", 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFE, {}, {}},
    {"4 GiB - 1 is the mark itself, so it goes into the field", 10, 0xFFFFFFFF, 0, {0xFFFFFFFF, 10}, {0xFFFFFFFF}},
    {"a 4.5 GiB entry: both sizes locally, the large one centrally", 3 * GIB, 4 * GIB + GIB / 2, 0,
     {4 * GIB + GIB / 2, 3 * GIB}, {4 * GIB + GIB / 2}},
    {"an offset past 4 GiB: the central record only", 100, 200, 5 * GIB, {}, {5 * GIB}},
    {"all three", 5 * GIB, 6 * GIB, 7 * GIB, {6 * GIB, 5 * GIB}, {6 * GIB, 5 * GIB, 7 * GIB}},
};

class Zip64EntryRecords : public ::testing::TestWithParam<EntryRecords> {};

TEST_P(Zip64EntryRecords, HoldZip64ExactlyWhereAValueDoesNotFit)
{
    const EntryRecords& row = GetParam();
    ZipEntry entry = entryOf("file.bin", row.compressed, row.uncompressed);
    std::vector<uint8_t> local = localRecordHeader(entry);
    std::vector<uint8_t> central = centralRecord(entry, row.localOffset);
    bool localWide = !row.localField.empty();
    // A local header has 30 fixed bytes with the extra length at 28, a central record has 46 with
    // it at 30, and the 8 bytes of "file.bin" come before the extra field in both.
    EXPECT_EQ(zip64Values(&local[30 + 8], readU16(&local[28])), row.localField);
    EXPECT_EQ(zip64Values(&central[46 + 8], readU16(&central[30])), row.centralField);
    // Locally both size fields take the mark whenever the ZIP64 field is there, even a size that
    // fits, like the 10 of the third row.
    EXPECT_EQ(readU32(&local[18]), localWide ? ZIP64_MARK_32 : uint32_t(row.compressed));
    EXPECT_EQ(readU32(&local[22]), localWide ? ZIP64_MARK_32 : uint32_t(row.uncompressed));
    // The version needed is at offset 4 of the local header and at offset 6 of the central record.
    EXPECT_EQ(readU16(&local[4]), localWide ? ZIP_VERSION_ZIP64 : 20);
    EXPECT_EQ(readU16(&central[6]), row.centralField.empty() ? 20 : ZIP_VERSION_ZIP64);
    // Centrally each field takes the mark on its own, only when its value does not fit.
    EXPECT_EQ(readU32(&central[20]), row.compressed >= ZIP64_MARK_32 ? ZIP64_MARK_32 : uint32_t(row.compressed));
    EXPECT_EQ(readU32(&central[24]), row.uncompressed >= ZIP64_MARK_32 ? ZIP64_MARK_32 : uint32_t(row.uncompressed));
    EXPECT_EQ(readU32(&central[42]), row.localOffset >= ZIP64_MARK_32 ? ZIP64_MARK_32 : uint32_t(row.localOffset));
    // A descriptor behind a ZIP64 local header holds 64-bit sizes.
    EXPECT_EQ(dataDescriptor(entry).size(), localWide ? ZIP64_DESCRIPTOR_SIZE : ZIP_DESCRIPTOR_SIZE);
}

INSTANTIATE_TEST_SUITE_P(Table, Zip64EntryRecords, ::testing::ValuesIn(ENTRY_RECORDS), rowName<EntryRecords>);

struct EndRecords {
    const char* why;
    uint64_t entryCount;
    uint64_t centralSize;
    uint64_t centralOffset;
    bool zip64;
};

// 0xFFFF is the mark for the entry count, so 65,535 entries need the ZIP64 records, while an
// offset of 0xFFFFFFFE still fits.
const EndRecords END_RECORDS[] = {
    {"65,534 entries below 4 GiB: the plain end record", 65534, 1000, 0x10000, false},
    {"65,535 entries: the count is the mark", 65535, 1000, 0x10000, true},
    {"70,000 entries", 70000, 5000000, 0x10000, true},
    {"a directory that starts past 4 GiB", 3, 200, 5 * GIB, true},
    {"a directory that starts at 4 GiB - 2", 3, 200, 0xFFFFFFFE, false},
};

class Zip64EndRecords : public ::testing::TestWithParam<EndRecords> {};

TEST_P(Zip64EndRecords, ComeWithTheLocatorExactlyWhenNeeded)
{
    const EndRecords& row = GetParam();
    std::vector<uint8_t> comment = {'h', 'i'};
    // The result holds the ZIP64 end record and its locator when needed, then the plain end record
    // and the comment.
    std::vector<uint8_t> records = endRecords(row.entryCount, row.centralSize, row.centralOffset, comment);
    // The plain end record is found from the back; with ZIP64, nothing but the ZIP64 record and
    // the locator may come before it.
    size_t end = records.size() - ZIP_END_RECORD_SIZE - comment.size();
    ASSERT_EQ(readU32(&records[end]), ZIP_END_SIGNATURE);
    EXPECT_EQ(end, row.zip64 ? ZIP64_END_RECORD_SIZE + ZIP64_LOCATOR_SIZE : 0u);
    // The plain record's total entry count is at offset 10 and the directory's offset at 16.
    EXPECT_EQ(readU16(&records[end + 10]), row.entryCount >= 0xFFFF ? 0xFFFF : row.entryCount);
    EXPECT_EQ(readU32(&records[end + 16]), row.centralOffset >= ZIP64_MARK_32 ? ZIP64_MARK_32 : row.centralOffset);
    if (!row.zip64) return;
    EXPECT_EQ(readU32(&records[0]), ZIP64_END_SIGNATURE);
    // In the ZIP64 end record the entry count is at 32, the directory's size at 40 and its offset
    // at 48.
    EXPECT_EQ(readU64(&records[32]), row.entryCount);
    EXPECT_EQ(readU64(&records[40]), row.centralSize);
    EXPECT_EQ(readU64(&records[48]), row.centralOffset);
    // The locator follows 56 bytes in, and its 64-bit field at offset 8 points to the ZIP64 end
    // record, which sits right after the directory.
    EXPECT_EQ(readU32(&records[56]), ZIP64_LOCATOR_SIGNATURE);
    EXPECT_EQ(readU64(&records[64]), row.centralOffset + row.centralSize);
}

INSTANTIATE_TEST_SUITE_P(Table, Zip64EndRecords, ::testing::ValuesIn(END_RECORDS), rowName<EndRecords>);

class Zip64Sparse : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
        std::string pattern = (fs::temp_directory_path() / "zip64-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // Every file the test writes is removed along with the folder, even when the test fails.
    void TearDown() override { fs::remove_all(dir); }
};

// A zip whose second entry is 4.5 GiB of zeros (a hole in a sparse file),
// and whose third entry and directory start past 4 GiB, written by the
// builder's record writers and read back.
TEST_F(Zip64Sparse, ReadsBackWhatTheWritersWrote)
{
    std::vector<ZipEntry> entries = {entryOf("small.txt", 5, 5), entryOf("huge.bin", 4 * GIB + GIB / 2, 4 * GIB + GIB / 2),
                                     entryOf("after.txt", 5, 5)};
    ZipArchive archive;
    archive.entries = entries;
    archive.comment = {'c'};
    // The layout gives each local header's offset, the directory's offset and size, and the end of
    // the file, all derived from the entries' sizes.
    ArchiveLayout layout = layoutArchive(archive, 0);
    fs::path path = dir / "big.zip";
    {
        // Only headers and records are written; the entries' data is skipped by seeking, so the
        // file passes 4 GiB while holding only a few hundred written bytes.
        std::fstream out(path, std::ios::binary | std::ios::out);
        for (size_t i = 0; i < entries.size(); ++i) {
            std::vector<uint8_t> header = localRecordHeader(entries[i]);
            out.seekp(std::streamoff(layout.localOffsets[i]));
            out.write((const char*)header.data(), std::streamsize(header.size()));
        }
        // The directory records and the end records are written back to back, matching the
        // layout's centralSize.
        out.seekp(std::streamoff(layout.centralOffset));
        for (size_t i = 0; i < entries.size(); ++i) {
            std::vector<uint8_t> record = centralRecord(entries[i], layout.localOffsets[i]);
            out.write((const char*)record.data(), std::streamsize(record.size()));
        }
        std::vector<uint8_t> records = endRecords(3, layout.centralSize, layout.centralOffset, archive.comment);
        out.write((const char*)records.data(), std::streamsize(records.size()));
    }
    // A file size equal to endOffset shows that the records written have the lengths the layout
    // counted.
    ASSERT_EQ(fs::file_size(path), layout.endOffset);
    // The third local header lies past 4 GiB, so its central record must carry the offset in a
    // ZIP64 field.
    ASSERT_GT(layout.localOffsets[2], 4 * GIB);

    InputFile input;
    openInput(input, path.string());
    ZipArchive read = readZipArchive(input);
    ASSERT_EQ(read.entries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.entries[i].name, entries[i].name);
        EXPECT_EQ(read.entries[i].compressedSize, entries[i].compressedSize);
        EXPECT_EQ(read.entries[i].uncompressedSize, entries[i].uncompressedSize);
        // The data starts right after the local header, ZIP64 field included, so the reader's
        // offset checks the header's length too.
        EXPECT_EQ(read.entries[i].dataOffset, layout.localOffsets[i] + localRecordHeader(entries[i]).size());
    }
    EXPECT_EQ(read.comment, archive.comment);

    int error = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks of the archive, so a mismatch
    // between the records fails the open.
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(zip, nullptr) << "libzip error " << error;
    EXPECT_EQ(zip_get_num_entries(zip, 0), 3);
    for (zip_int64_t i = 0; i < 3; ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(zip, zip_uint64_t(i), 0, &stat), 0);
        // libzip reports the uncompressed size as size and the compressed one as comp_size.
        EXPECT_EQ(stat.size, entries[size_t(i)].uncompressedSize);
        EXPECT_EQ(stat.comp_size, entries[size_t(i)].compressedSize);
    }
    // zip_discard closes the archive without writing anything to it.
    zip_discard(zip);
}

}  // namespace
