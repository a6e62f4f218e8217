// Streams made by zlib decode byte-exact at every level and strategy, in
// file mode (refills of at most 2048 bytes, output flushed in full buffers
// of IO_CHUNK_SIZE with the CRC) and in memory mode.
#include <gtest/gtest.h>
#include <zlib.h>
#include <tuple>
#include "decode/inflate.h"
#include "extract/entry_stream.h"
#include "stream_doubles.h"
#include "test_data.h"

namespace {

const size_t SAMPLE_SIZE = 200000;

const Bytes& sample()
{
    static const Bytes data = mixedSample(SAMPLE_SIZE);
    return data;
}

uint32_t zlibCrc(const Bytes& data)
{
    return uint32_t(crc32(0, data.data(), unsigned(data.size())));
}

void expectFileModeDecodes(const Bytes& data, const Bytes& packed, unsigned chunkSize)
{
    FileModeRun run = decodeFileMode(packed, chunkSize);
    ASSERT_EQ(run.result, INFLATE_OK);
    ASSERT_EQ(run.output, data);
    // Every flush carries a full buffer; the rest waits in the buffer for
    // the entry's end, outside the CRC so far.
    EXPECT_EQ(fakeOutputFile.flushSizes, std::vector<unsigned>(data.size() / IO_CHUNK_SIZE, IO_CHUNK_SIZE));
    EXPECT_EQ(run.leftInBuffer, data.size() % IO_CHUNK_SIZE);
    Bytes flushed(data.begin(), data.end() - run.leftInBuffer);
    EXPECT_EQ(run.crc, zlibCrc(flushed));
    EXPECT_EQ(fakeArchive.position, packed.size());
}

class ZlibStreams : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override { resetDoubles(); }
};

TEST_P(ZlibStreams, DecodeByteExactInFileAndMemoryMode)
{
    int level = std::get<0>(GetParam());
    int strategy = std::get<1>(GetParam());
    Bytes packed = zlibDeflate(sample(), level, strategy);
    expectFileModeDecodes(sample(), packed, 2048);

    int result = -1;
    Bytes unpacked = decodeMemoryMode(packed, unsigned(sample().size()), &result);
    EXPECT_EQ(result, INFLATE_OK);
    EXPECT_EQ(unpacked, sample());
}

INSTANTIATE_TEST_SUITE_P(EveryLevelAndStrategy, ZlibStreams,
                         ::testing::Combine(::testing::Range(0, 10),
                                            ::testing::Values(Z_DEFAULT_STRATEGY, Z_FILTERED,
                                                              Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED)));

// Short refills move the end of the input buffer across every point of a
// symbol, so the byte-by-byte path and the fast path take turns everywhere.
TEST(ZlibStreamChunks, AnyRefillSizeGivesTheSameBytes)
{
    resetDoubles();
    Bytes data = mixedSample(120000, 7);
    for (int level : {1, 6, 9}) {
        Bytes packed = zlibDeflate(data, level);
        for (unsigned chunk : {1u, 2u, 15u, 16u, 17u, 333u, 2047u}) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", chunk " << chunk);
            expectFileModeDecodes(data, packed, chunk);
        }
    }
}

// A stream cut short fails, and what it handed on before is the same however
// its input arrived: the output leaves the window at fixed points of the
// stream, not wherever the fast loop, which takes several literals at a
// time, happened to stop.
TEST(ZlibStreamChunks, ACutStreamHandsOnTheSameBytesWhateverTheRefillSize)
{
    // Literals only (Huffman coding alone): most items are literal runs.
    Bytes data = mixedSample(1500000, 9);
    Bytes packed = zlibDeflate(data, 6, Z_HUFFMAN_ONLY);
    packed.resize(packed.size() * 19 / 20);
    // One-byte refills keep every item on the careful path; 2048-byte ones
    // give most of them to the fast loop.
    resetDoubles();
    FileModeRun careful = decodeFileMode(packed, 1);
    ASSERT_EQ(careful.result, INFLATE_BAD_DATA);
    ASSERT_GT(careful.output.size(), data.size() / 2);
    EXPECT_TRUE(std::equal(careful.output.begin(), careful.output.end(), data.begin()));
    for (unsigned chunk : {3u, 2048u}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk);
        resetDoubles();
        FileModeRun run = decodeFileMode(packed, chunk);
        EXPECT_EQ(run.result, INFLATE_BAD_DATA);
        EXPECT_EQ(run.output.size(), careful.output.size());
        EXPECT_TRUE(run.output == careful.output);
    }
}

TEST(ZlibStreamLong, SeveralMegabytesOfMixedData)
{
    resetDoubles();
    Bytes data = mixedSample(3 << 20, 3);
    Bytes packed = zlibDeflate(data, 6);
    expectFileModeDecodes(data, packed, 2048);
    int result = -1;
    EXPECT_EQ(decodeMemoryMode(packed, unsigned(data.size()), &result), data);
    EXPECT_EQ(result, INFLATE_OK);
}

// Memory mode stops writing at the end of the caller's block, however much
// the stream holds.
TEST(MemoryMode, OutputIsCutAtTheBlocksEnd)
{
    resetDoubles();
    Bytes data = mixedSample(50000, 5);
    Bytes packed = zlibDeflate(data, 6);
    for (unsigned capacity : {0u, 1u, 2047u, 2048u, 32768u, 40000u}) {
        int result = -1;
        Bytes unpacked = decodeMemoryMode(packed, capacity, &result);
        EXPECT_EQ(result, INFLATE_OK);
        EXPECT_EQ(unpacked, Bytes(data.begin(), data.begin() + capacity));
    }
}

// The input of memory mode ends with the packed block: the archive's refill
// is never asked, whatever the archive input still holds.
TEST(MemoryMode, NeverRefillsFromTheArchive)
{
    resetDoubles();
    Bytes data = mixedSample(5000, 9);
    Bytes packed = zlibDeflate(data, 6);
    fakeArchive.data = Bytes(4096, 0x55);
    archiveInput.remaining = 4096;
    int result = -1;
    Bytes truncatedPacked(packed.begin(), packed.end() - 3);
    decodeMemoryMode(truncatedPacked, unsigned(data.size()), &result);
    EXPECT_EQ(result, INFLATE_BAD_DATA);
    EXPECT_EQ(fakeArchive.refills, 0u);
    EXPECT_EQ(archiveInput.available, 0);
    EXPECT_EQ(archiveInput.cursor, nullptr);
}

}  // namespace
