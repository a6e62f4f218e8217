// Our CRC-32 matches zlib's: the table that the zip cipher shares, and the
// running register over any split of any data.
#include <gtest/gtest.h>
#include <zlib.h>
#include <random>
#include "decode/crc32.h"
#include "extract/extract_state.h"

namespace {

TEST(Crc32, TableMatchesZlib)
{
    buildCrcTable();
    const z_crc_t* reference = get_crc_table();
    for (unsigned i = 0; i < CRC_TABLE_SIZE; ++i) EXPECT_EQ(crcTable[i], reference[i]) << i;
}

// Table slices, and folding where this processor has it: every start
// alignment, the lengths around the folding's minimum and block size, and
// random pieces.
class Crc32Ways : public ::testing::TestWithParam<bool> {};

TEST_P(Crc32Ways, RandomDataInRandomPiecesMatchesZlib)
{
    buildCrcTable();
    if (useCrcFolding(GetParam()) != GetParam()) GTEST_SKIP() << "no carry-less multiply here";
    std::mt19937 random(2024);
    std::vector<unsigned char> data(70000);
    for (auto& byte : data) byte = uint8_t(random());
    for (int round = 0; round < 400; ++round) {
        size_t start = random() % 64;
        size_t length = round < 200 ? size_t(round) : random() % (data.size() - start);
        entryOutput.crc = 0xFFFFFFFF;
        for (size_t done = 0; done < length;) {
            size_t piece = std::min<size_t>(length - done, 1 + random() % 3000);
            crcUpdate(data.data() + start + done, uint32_t(piece));
            done += piece;
        }
        EXPECT_EQ(~entryOutput.crc, uint32_t(crc32(0, data.data() + start, unsigned(length))))
            << "start " << start << ", length " << length;
    }
    useCrcFolding(false);
}

INSTANTIATE_TEST_SUITE_P(SlicesAndFolding, Crc32Ways, ::testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Folding" : "Slices";
                         });

}  // namespace
