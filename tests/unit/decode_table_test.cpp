// The lookup tables resolve every code of a canonical code to its symbol with
// its exact length, mark every other pattern invalid, and are all released;
// and no failure leaves a table behind.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <random>
#include "decode/inflate.h"
#include "extract/entry_stream.h"
#include "stream_doubles.h"
#include "test_data.h"

namespace {

const unsigned PATTERN_BITS = 15;

// Result 0, 1 or 2 from the code's Kraft sum.
int expectedResult(const std::vector<uint16_t>& lengths)
{
    long long sum = 0;  // in units of 2^-15
    unsigned longest = 0, used = 0;
    for (uint16_t l : lengths)
        if (l) {
            sum += 1ll << (15 - l);
            longest = std::max<unsigned>(longest, l);
            ++used;
        }
    if (used == 0 || sum == (1 << 15)) return INFLATE_OK;
    if (sum > (1 << 15)) return INFLATE_BAD_BLOCK;
    return longest == 1 ? INFLATE_OK : INFLATE_BAD_DATA;
}

// Walks the tables with 15 stream bits the way the decoder does.
const DecodeTableEntry* walk(const DecodeTableEntry* table, unsigned width, unsigned pattern,
                             unsigned* consumed)
{
    const DecodeTableEntry* entry = table + (pattern & ((1u << width) - 1));
    *consumed = 0;
    while (entry->op > OP_LITERAL && entry->op != OP_INVALID) {
        *consumed += entry->bits;
        unsigned subWidth = entry->op - OP_LITERAL;
        entry = entry->next + ((pattern >> *consumed) & ((1u << subWidth) - 1));
    }
    *consumed += entry->bits;
    return entry;
}

void checkCode(const std::vector<uint16_t>& lengths, unsigned askedWidth)
{
    std::vector<uint16_t> identity(lengths.size()), noExtra(lengths.size(), 0);
    for (size_t s = 0; s < identity.size(); ++s) identity[s] = uint16_t(s);
    DecodeTableEntry* table = nullptr;
    unsigned width = askedWidth;
    int result = buildDecodeTable(lengths.data(), unsigned(lengths.size()), 0, identity.data(),
                                  noExtra.data(), &table, &width);
    ASSERT_EQ(result, expectedResult(lengths));
    if (result == INFLATE_BAD_BLOCK || std::all_of(lengths.begin(), lengths.end(),
                                                   [](uint16_t l) { return l == 0; })) {
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(fakeTableMemory.liveBlocks, 0);
        return;
    }
    unsigned shortest = 15, longest = 0;
    for (uint16_t l : lengths)
        if (l) shortest = std::min<unsigned>(shortest, l), longest = std::max<unsigned>(longest, l);
    EXPECT_EQ(width, std::min(std::max(askedWidth, shortest), longest));

    // Reference: canonical codes, keyed by their bits in stream order.
    std::map<std::pair<unsigned, unsigned>, unsigned> symbolOf;
    unsigned code = 0;
    for (unsigned length = 1; length <= 15; ++length, code <<= 1)
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == length) {
                unsigned reversed = 0;
                for (unsigned b = 0; b < length; ++b) reversed |= ((code >> b) & 1) << (length - 1 - b);
                symbolOf[{length, reversed}] = unsigned(s);
                ++code;
            }
    for (unsigned pattern = 0; pattern < (1u << PATTERN_BITS); ++pattern) {
        unsigned consumed = 0;
        const DecodeTableEntry* entry = walk(table, width, pattern, &consumed);
        ASSERT_GT(entry->bits, 0) << "pattern " << pattern << " reaches an empty entry";
        ASSERT_LE(consumed, 15u);
        unsigned expected = ~0u;
        for (unsigned length = 1; length <= 15 && expected == ~0u; ++length) {
            auto found = symbolOf.find({length, pattern & ((1u << length) - 1)});
            if (found != symbolOf.end()) {
                expected = found->second;
                ASSERT_EQ(consumed, length) << "pattern " << pattern;
            }
        }
        if (expected == ~0u) ASSERT_EQ(entry->op, OP_INVALID) << "pattern " << pattern;
        else ASSERT_EQ(entry->value, expected) << "pattern " << pattern;
    }
    freeDecodeTables(table);
    EXPECT_EQ(fakeTableMemory.liveBlocks, 0);
}

// A random complete code (a tree grown by splitting random leaves, at most
// 15 deep) on random symbols; then sometimes one length dropped (incomplete)
// or changed (incomplete or over-subscribed).
std::vector<uint16_t> randomLengths(std::mt19937& random)
{
    unsigned count = 2 + random() % 287;
    unsigned leavesWanted = 2 + random() % (count - 1);
    std::vector<uint16_t> leaves = {1, 1};
    while (leaves.size() < leavesWanted) {
        size_t pick = random() % leaves.size();
        if (leaves[pick] == 15) continue;
        ++leaves[pick];
        leaves.push_back(leaves[pick]);
    }
    std::vector<unsigned> symbols(count);
    for (unsigned s = 0; s < count; ++s) symbols[s] = s;
    std::shuffle(symbols.begin(), symbols.end(), random);
    std::vector<uint16_t> lengths(count, 0);
    for (size_t i = 0; i < leaves.size(); ++i) lengths[symbols[i]] = leaves[i];
    switch (random() % 4) {
    case 0: lengths[symbols[random() % leaves.size()]] = 0; break;
    case 1: lengths[symbols[random() % leaves.size()]] = uint16_t(1 + random() % 15); break;
    default: break;
    }
    return lengths;
}

TEST(DecodeTables, RandomCodesResolveToTheirSymbols)
{
    resetDoubles();
    std::mt19937 random(42);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        std::vector<uint16_t> lengths = randomLengths(random);
        SCOPED_TRACE(testing::Message() << "code " << i);
        ++seen[expectedResult(lengths)];
        checkCode(lengths, (unsigned[]){5, 6, 7, 9}[random() % 4]);
        if (HasFatalFailure()) return;
    }
    // The generator must have produced every kind of code.
    EXPECT_GT(seen[INFLATE_OK], 20);
    EXPECT_GT(seen[INFLATE_BAD_DATA], 20);
    EXPECT_GT(seen[INFLATE_BAD_BLOCK], 20);
}

TEST(DecodeTables, SpecialCodes)
{
    resetDoubles();
    const std::vector<std::vector<uint16_t>> codes = {
        {0, 0, 0},                        // no code at all
        {0, 1, 0},                        // one one-bit code: accepted
        {0, 0, 3},                        // one longer code: incomplete
        {1, 1},                           // complete with one bit
        {1, 1, 1},                        // over-subscribed
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},  // the longest codes, complete
        std::vector<uint16_t>(30, 5),     // the fixed distance code
    };
    for (const auto& lengths : codes)
        for (unsigned width : {1u, 5u, 6u, 7u, 9u, 15u}) checkCode(lengths, width);
}

// A failed allocation at any point of a stream releases every table made so
// far, of this code and of the block, before reporting.
TEST(DecodeTables, NoMemoryAtAnyAllocationLeavesNothingBehind)
{
    Bytes data = mixedSample(100000, 13);
    Bytes packed = zlibDeflate(data, 9, 0);
    resetDoubles();
    ASSERT_EQ(decodeFileMode(packed).result, INFLATE_OK);
    int allocations = fakeTableMemory.allocations;
    ASSERT_GT(allocations, 4);
    for (int failAt = 0; failAt < allocations; ++failAt) {
        resetDoubles();
        fakeTableMemory.failAtAllocation = failAt;
        EXPECT_THROW(decodeFileMode(packed), NoMemory);
        EXPECT_EQ(fakeTableMemory.liveBlocks, 0) << "failing allocation " << failAt;
    }
}

// An unwind out of a flush (a user abort) abandons the stream with its
// block's tables; the next stream releases them as it starts.
TEST(DecodeTables, TablesOfAnAbandonedStreamGoWhenTheNextStarts)
{
    Bytes data = mixedSample(300000, 17);
    Bytes packed = zlibDeflate(data, 6, 0);
    resetDoubles();
    fakeOutputFile.abortAtFlush = 3;
    EXPECT_THROW(decodeFileMode(packed), FlushAborted);
    EXPECT_GT(fakeTableMemory.liveBlocks, 0);
    fakeOutputFile.abortAtFlush = -1;
    FileModeRun run = decodeFileMode(packed);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(run.output, data);
    EXPECT_EQ(fakeTableMemory.liveBlocks, 0);
}

}  // namespace
