// The lookup tables resolve every code of a canonical code to its symbol with
// its exact length and extra bits, mark every other pattern invalid, and fit
// the decoder's table sizes.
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
int expectedResult(const std::vector<uint8_t>& lengths)
{
    long long sum = 0;  // in units of 2^-15
    unsigned longest = 0, used = 0;
    for (uint8_t l : lengths)
        if (l) {
            sum += 1ll << (15 - l);
            longest = std::max<unsigned>(longest, l);
            ++used;
        }
    if (used == 0 || sum == (1 << 15)) return INFLATE_OK;
    if (sum > (1 << 15)) return INFLATE_BAD_BLOCK;
    return longest == 1 ? INFLATE_OK : INFLATE_BAD_DATA;
}

// A symbol's entry for these tests: the symbol as value, and an extra-bit
// count that differs from symbol to symbol.
uint32_t testEntry(unsigned symbol)
{
    return symbol << 16 | symbol % 14;
}

// Walks the table with 15 stream bits the way the decoder does; `consumed`
// gets the code bits the walk took.
uint32_t walk(const std::vector<uint32_t>& table, unsigned bits, unsigned pattern,
              unsigned* consumed)
{
    uint32_t entry = table[pattern & ((1u << bits) - 1)];
    *consumed = 0;
    if (entry & ENTRY_SUBTABLE) {
        *consumed = entry & 0xFF;
        unsigned subBits = (entry >> 8) & 0xF;
        entry = table[(entry >> 16) + ((pattern >> *consumed) & ((1u << subBits) - 1))];
    }
    *consumed += (entry >> 8) & 0xF;
    return entry;
}

// Builds the code into `capacity` entries with first-level width
// `tableBits` and checks every 15-bit pattern against canonical codes
// computed here.
void checkCode(const std::vector<uint8_t>& lengths, unsigned tableBits,
               unsigned capacity = 1u << 16)
{
    std::vector<uint32_t> table(capacity, 0);
    const unsigned bits = tableBits;
    int result = buildDecodeTable(lengths.data(), unsigned(lengths.size()), testEntry, tableBits,
                                  table.data(), capacity);
    ASSERT_EQ(result, expectedResult(lengths));
    if (result == INFLATE_BAD_BLOCK) return;
    unsigned longest = 0;
    for (uint8_t l : lengths) longest = std::max<unsigned>(longest, l);
    // An incomplete code that needs sub-tables is refused unbuilt.
    if (result == INFLATE_BAD_DATA && longest > bits) return;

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
        uint32_t entry = walk(table, bits, pattern, &consumed);
        unsigned expected = ~0u;
        for (unsigned length = 1; length <= 15 && expected == ~0u; ++length) {
            auto found = symbolOf.find({length, pattern & ((1u << length) - 1)});
            if (found != symbolOf.end()) {
                expected = found->second;
                ASSERT_EQ(consumed, length) << "pattern " << pattern;
            }
        }
        if (expected == ~0u) {
            ASSERT_EQ(entry, ENTRY_INVALID) << "pattern " << pattern;
        } else {
            ASSERT_EQ(entry & (ENTRY_EXCEPTIONAL | ENTRY_LITERAL), 0u) << "pattern " << pattern;
            ASSERT_EQ(entry >> 16, expected) << "pattern " << pattern;
            // The drop covers the code at its level and the extra bits.
            unsigned levelBits = (entry >> 8) & 0xF;
            ASSERT_EQ((entry & 0xFF) - levelBits, expected % 14) << "pattern " << pattern;
        }
    }
}

// A random complete code (a tree grown by splitting random leaves, at most
// 15 deep) on random symbols; then sometimes one length dropped (incomplete)
// or changed (incomplete or over-subscribed).
std::vector<uint8_t> randomLengths(std::mt19937& random)
{
    unsigned count = 2 + random() % 287;
    unsigned leavesWanted = 2 + random() % (count - 1);
    std::vector<uint8_t> leaves = {1, 1};
    while (leaves.size() < leavesWanted) {
        size_t pick = random() % leaves.size();
        if (leaves[pick] == 15) continue;
        ++leaves[pick];
        leaves.push_back(leaves[pick]);
    }
    std::vector<unsigned> symbols(count);
    for (unsigned s = 0; s < count; ++s) symbols[s] = s;
    std::shuffle(symbols.begin(), symbols.end(), random);
    std::vector<uint8_t> lengths(count, 0);
    for (size_t i = 0; i < leaves.size(); ++i) lengths[symbols[i]] = leaves[i];
    switch (random() % 4) {
    case 0: lengths[symbols[random() % leaves.size()]] = 0; break;
    case 1: lengths[symbols[random() % leaves.size()]] = uint8_t(1 + random() % 15); break;
    default: break;
    }
    return lengths;
}

TEST(DecodeTables, RandomCodesResolveToTheirSymbols)
{
    std::mt19937 random(42);
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> lengths = randomLengths(random);
        SCOPED_TRACE(testing::Message() << "code " << i);
        ++seen[expectedResult(lengths)];
        checkCode(lengths, (unsigned[]){5, 6, 7, 9, 11}[random() % 5]);
        if (HasFatalFailure()) return;
    }
    // The generator must have produced every kind of code.
    EXPECT_GT(seen[INFLATE_OK], 20);
    EXPECT_GT(seen[INFLATE_BAD_DATA], 20);
    EXPECT_GT(seen[INFLATE_BAD_BLOCK], 20);
}

// The decoder's own table sizes hold complete codes of their alphabets.
TEST(DecodeTables, CompleteCodesFitTheDecodersTables)
{
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> lengths = randomLengths(random);
        if (expectedResult(lengths) != INFLATE_OK) continue;
        SCOPED_TRACE(testing::Message() << "code " << i);
        if (lengths.size() <= 32) checkCode(lengths, DISTANCE_TABLE_BITS, DISTANCE_TABLE_ENTRIES);
        checkCode(lengths, LITERAL_TABLE_BITS, LITERAL_TABLE_ENTRIES);
        if (HasFatalFailure()) return;
    }
}

TEST(DecodeTables, SpecialCodes)
{
    resetDoubles();
    const std::vector<std::vector<uint8_t>> codes = {
        {0, 0, 0},                        // no code at all
        {0, 1, 0},                        // one one-bit code: accepted
        {0, 0, 3},                        // one longer code: incomplete
        {1, 1},                           // complete with one bit
        {1, 1, 1},                        // over-subscribed
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},  // the longest codes, complete
        {0, 0, 3, 15},                   // incomplete, with a code past the first level
        std::vector<uint8_t>(30, 5),     // the fixed distance code
    };
    for (const auto& lengths : codes)
        for (unsigned width : {1u, 5u, 6u, 7u, 9u, 11u, 15u}) checkCode(lengths, width);
}

// An unwind out of a flush (a user abort) abandons the stream in the middle
// of a block; the next stream decodes from a clean start.
TEST(DecodeTables, AStreamAfterAnAbandonedOneDecodes)
{
    Bytes data = mixedSample(300000, 17);
    Bytes packed = zlibDeflate(data, 6, 0);
    resetDoubles();
    fakeOutputFile.abortAtFlush = 3;
    EXPECT_THROW(decodeFileMode(packed), FlushAborted);
    fakeOutputFile.abortAtFlush = -1;
    FileModeRun run = decodeFileMode(packed);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(run.output, data);
}

}  // namespace
