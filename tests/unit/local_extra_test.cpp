// The sizes of a local entry as the stub takes them: the header's 32-bit
// fields, or the ZIP64 field's values where a field holds the mark.
#include <gtest/gtest.h>
#include <string>
#include "row_name.h"
#include "base/stub_header.h"
#include "extract/local_extra.h"

namespace {

const uint64_t GIB = uint64_t(1) << 30;

// Little-endian, low byte first, as ZIP fields are stored.
std::string le64(uint64_t value)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += char(value >> (8 * i));
    return bytes;
}

std::string record(uint16_t id, const std::string& data)
{
    // An extra-field record is a 2-byte id and a 2-byte data length, both little-endian, then the
    // data. Only the length's low 16 bits are kept.
    return std::string{char(id), char(id >> 8), char(data.size()), char(data.size() >> 8)} + data;
}

struct SizesCase {
    const char* why;
    uint32_t compressedField;
    uint32_t uncompressedField;
    std::string extra;
    // What takeEntrySizes should return. compressed and uncompressed are checked only when it is
    // true.
    bool taken;
    uint64_t compressed;
    uint64_t uncompressed;
    bool zip64;
};

// The ZIP64 field lists the uncompressed size before the compressed one. So le64(5 GiB) + le64(4
// GiB) yields compressed 4 GiB and uncompressed 5 GiB. Only marked fields take a value, so with
// one mark the first value is that size.
const SizesCase SIZES_CASES[] = {
    {"plain fields, no extra field", 10, 20, "", true, 10, 20, false},
    {"both marked: uncompressed first, then compressed", ZIP64_SIZE_MARK, ZIP64_SIZE_MARK,
     record(ZIP64_FIELD_ID, le64(5 * GIB) + le64(4 * GIB)), true, 4 * GIB, 5 * GIB, true},
    {"a ZIP64 field on a small entry: the fields stand, the descriptor is 64-bit", 10, 20,
     record(ZIP64_FIELD_ID, le64(20) + le64(10)), true, 10, 20, true},
    {"the field behind another record", ZIP64_SIZE_MARK, ZIP64_SIZE_MARK,
     record(0x5455, "\x03\x00\x00\x00\x00") + record(ZIP64_FIELD_ID, le64(6 * GIB) + le64(GIB)), true, GIB, 6 * GIB,
     true},
    {"only the uncompressed size marked: the field's first value is it", 100, ZIP64_SIZE_MARK,
     record(ZIP64_FIELD_ID, le64(7 * GIB)), true, 100, 7 * GIB, true},
    {"marked without a field", ZIP64_SIZE_MARK, ZIP64_SIZE_MARK, "", false, 0, 0, false},
    {"a field too short for both marked values", ZIP64_SIZE_MARK, ZIP64_SIZE_MARK,
     record(ZIP64_FIELD_ID, le64(5 * GIB)), false, 0, 0, true},
    {"a record that runs past the extra field hides the field", ZIP64_SIZE_MARK, 5,
     std::string("\x01\x00\x10\x00", 4) + le64(5), false, 0, 0, false},
};

class EntrySizesTable : public ::testing::TestWithParam<SizesCase> {};

TEST_P(EntrySizesTable, ComeFromTheFieldsOrTheZip64Field)
{
    const SizesCase& row = GetParam();
    LocalEntryHeader header = {};
    header.compressedSize = row.compressedField;
    header.uncompressedSize = row.uncompressedField;
    EntrySizes sizes = {};
    bool taken = takeEntrySizes(header, reinterpret_cast<const unsigned char*>(row.extra.data()),
                                unsigned(row.extra.size()), &sizes);
    EXPECT_EQ(taken, row.taken);
    EXPECT_EQ(sizes.zip64, row.zip64);
    // A refused entry still has its zip64 flag checked: a short ZIP64 field sets it even though
    // the sizes are refused.
    if (!row.taken) return;
    EXPECT_EQ(sizes.compressed, row.compressed);
    EXPECT_EQ(sizes.uncompressed, row.uncompressed);
}

INSTANTIATE_TEST_SUITE_P(Table, EntrySizesTable, ::testing::ValuesIn(SIZES_CASES), rowName<SizesCase>);

TEST(NeedsNtFamily, OnlyForAnArchiveOrAnEntryPast4GiB)
{
    EXPECT_FALSE(needsNtFamily(0));
    EXPECT_FALSE(needsNtFamily(SFX_TOTAL_IN_UNITS | SFX_SPANNED));  // many files, each of them small
    EXPECT_TRUE(needsNtFamily(SFX_ZIP64_END));
    EXPECT_TRUE(needsNtFamily(SFX_LARGE_ENTRY));
}

}  // namespace
