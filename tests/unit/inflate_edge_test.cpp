// Hand-made streams at the edges of the format, and damaged streams: each
// ends with the expected result, writes nothing outside the caller's block
// and leaves no table behind.
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <string>
#include "decode/inflate.h"
#include "extract/entry_stream.h"
#include "stream_doubles.h"
#include "test_data.h"

namespace {

// Writes a deflate bit stream: fields least significant bit first, Huffman
// codes most significant bit first.
struct BitWriter {
    Bytes bytes;
    unsigned used = 8;

    BitWriter& bit(unsigned value)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        bytes.back() |= uint8_t((value & 1) << used++);
        return *this;
    }
    BitWriter& field(unsigned value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) bit(value >> i);
        return *this;
    }
    BitWriter& code(unsigned value, unsigned length)
    {
        for (unsigned i = length; i-- > 0;) bit(value >> i);
        return *this;
    }
    BitWriter& alignedBytes(const Bytes& more)
    {
        used = 8;
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    BitWriter& header(bool last, unsigned type) { return field(last, 1).field(type, 2); }
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// --- fixed blocks -----------------------------------------------------------

void fixedSymbol(BitWriter& w, unsigned symbol)
{
    if (symbol < 144) w.code(0x30 + symbol, 8);
    else if (symbol < 256) w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280) w.code(symbol - 256, 7);
    else w.code(0xC0 + symbol - 280, 8);
}

struct SymbolAndExtra {
    unsigned symbol, extraBits, extra;
};

SymbolAndExtra lengthSymbol(unsigned length)
{
    static const unsigned base[] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27,
                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const unsigned extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    unsigned i = 28;
    while (base[i] > length) --i;
    return {257 + i, extra[i], length - base[i]};
}

SymbolAndExtra distanceSymbol(unsigned distance)
{
    static const unsigned base[] = {1,   2,   3,   4,    5,    7,    9,    13,   17,    25,
                                    33,  49,  65,  97,   129,  193,  257,  385,  513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    unsigned i = 29;
    while (base[i] > distance) --i;
    return {i, i < 4 ? 0 : i / 2 - 1, distance - base[i]};
}

void fixedMatch(BitWriter& w, unsigned length, unsigned distance)
{
    SymbolAndExtra l = lengthSymbol(length), d = distanceSymbol(distance);
    fixedSymbol(w, l.symbol);
    w.field(l.extra, l.extraBits).code(d.symbol, 5).field(d.extra, d.extraBits);
}

// --- dynamic blocks ---------------------------------------------------------

std::vector<unsigned> canonicalCodes(const std::vector<unsigned>& lengths)
{
    std::vector<unsigned> codes(lengths.size());
    unsigned code = 0;
    for (unsigned length = 1; length <= 15; ++length, code <<= 1)
        for (size_t s = 0; s < lengths.size(); ++s)
            if (lengths[s] == length) codes[s] = code++;
    return codes;
}

// A complete code over n symbols: the first ones one bit shorter.
std::vector<unsigned> completeLengths(unsigned n)
{
    unsigned longest = 0;
    while ((1u << longest) < n) ++longest;
    unsigned shorter = (1u << longest) - n;
    std::vector<unsigned> lengths(n, longest);
    for (unsigned s = 0; s < shorter; ++s) lengths[s] = longest - 1;
    return lengths;
}

// One code length symbol and the value of its repeat field.
struct LengthItem {
    unsigned symbol, repeat;
};

// Code length code: 0 to 12 four bits, 13 to 18 five bits (complete).
const std::vector<unsigned> CODE_LENGTH_LENGTHS = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                                   4, 4, 4, 5, 5, 5, 5, 5, 5};
const unsigned ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct DynamicCodes {
    std::vector<unsigned> literal, distance;  // lengths
    std::vector<unsigned> literalCodes, distanceCodes;
};

// Writes a dynamic block header. The lengths are sent one symbol each,
// unless `items` spells the code length sequence out.
DynamicCodes dynamicHeader(BitWriter& w, bool last, const std::vector<unsigned>& literal,
                           const std::vector<unsigned>& distance,
                           std::vector<LengthItem> items = {},
                           const std::vector<unsigned>& codeLengthLengths = CODE_LENGTH_LENGTHS,
                           unsigned hlitField = ~0u, unsigned hdistField = ~0u)
{
    w.header(last, 2);
    w.field(hlitField != ~0u ? hlitField : unsigned(literal.size()) - 257, 5);
    w.field(hdistField != ~0u ? hdistField : unsigned(distance.size()) - 1, 5);
    w.field(19 - 4, 4);
    for (unsigned j = 0; j < 19; ++j) w.field(codeLengthLengths[ORDER[j]], 3);
    if (items.empty()) {
        for (unsigned l : literal) items.push_back({l, 0});
        for (unsigned l : distance) items.push_back({l, 0});
    }
    std::vector<unsigned> codes = canonicalCodes(codeLengthLengths);
    for (const LengthItem& item : items) {
        w.code(codes[item.symbol], codeLengthLengths[item.symbol]);
        if (item.symbol == 16) w.field(item.repeat, 2);
        if (item.symbol == 17) w.field(item.repeat, 3);
        if (item.symbol == 18) w.field(item.repeat, 7);
    }
    return {literal, distance, canonicalCodes(literal), canonicalCodes(distance)};
}

void dynamicSymbol(BitWriter& w, const DynamicCodes& c, unsigned symbol)
{
    w.code(c.literalCodes[symbol], c.literal[symbol]);
}

void dynamicMatch(BitWriter& w, const DynamicCodes& c, unsigned length, unsigned distance)
{
    SymbolAndExtra l = lengthSymbol(length), d = distanceSymbol(distance);
    dynamicSymbol(w, c, l.symbol);
    w.field(l.extra, l.extraBits);
    w.code(c.distanceCodes[d.symbol], c.distance[d.symbol]).field(d.extra, d.extraBits);
}

// Literal lengths giving 'a' (97), end of block and the length-3 symbol a code.
std::vector<unsigned> smallLiteralLengths()
{
    std::vector<unsigned> lengths(258, 0);
    lengths['a'] = 1;
    lengths[256] = 2;
    lengths[257] = 2;
    return lengths;
}

// "a", then length 3 at distance 1: "aaaa".
Bytes aaaaBlock(const std::vector<unsigned>& distanceLengths)
{
    BitWriter w;
    DynamicCodes c = dynamicHeader(w, true, smallLiteralLengths(), distanceLengths);
    dynamicSymbol(w, c, 'a');
    dynamicMatch(w, c, 3, 1);
    dynamicSymbol(w, c, 256);
    return w.bytes;
}

// A block whose literal/length code has `count` codes (HLIT field count-257)
// and a distance code of `distances` codes, sending "A".
Bytes oversizedCountBlock(unsigned count, unsigned distances)
{
    BitWriter w;
    std::vector<unsigned> literal = completeLengths(count);
    std::swap(literal['A'], literal[count - 1]);  // 'A' among the longer codes, any is fine
    DynamicCodes c = dynamicHeader(w, true, literal, completeLengths(distances));
    dynamicSymbol(w, c, 'A');
    dynamicSymbol(w, c, 256);
    w.bytes.resize(w.bytes.size() + 8, 0);
    return w.bytes;
}

struct EdgeCase {
    const char* why;
    Bytes stream;
    int result;
    Bytes output;  // checked when result is 0
};

std::vector<EdgeCase> edgeCases()
{
    std::vector<EdgeCase> cases;
    {
        BitWriter w;
        w.header(false, 0).alignedBytes({0, 0, 0xFF, 0xFF});
        w.header(true, 1);
        fixedSymbol(w, 'A');
        fixedSymbol(w, 256);
        cases.push_back({"a stored block of length 0 adds nothing; the next block follows", w.bytes,
                         INFLATE_OK, text("A")});
    }
    {
        BitWriter w;
        w.header(true, 0).alignedBytes({5, 0, 0xFA, 0xEF, 'h', 'e', 'l', 'l', 'o'});
        cases.push_back({"stored NLEN that is not the complement of LEN", w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        w.header(true, 3).field(0, 13);
        cases.push_back({"block type 3", w.bytes, INFLATE_BAD_BLOCK, {}});
    }
    cases.push_back({"HLIT field 30 (287 codes)", oversizedCountBlock(287, 30), INFLATE_BAD_DATA, {}});
    cases.push_back({"HLIT field 31 (288 codes)", oversizedCountBlock(288, 30), INFLATE_BAD_DATA, {}});
    cases.push_back({"HDIST field 30 (31 codes)", oversizedCountBlock(286, 31), INFLATE_BAD_DATA, {}});
    cases.push_back({"HDIST field 31 (32 codes)", oversizedCountBlock(286, 32), INFLATE_BAD_DATA, {}});
    cases.push_back({"HLIT and HDIST at their largest", oversizedCountBlock(286, 30), INFLATE_OK,
                     text("A")});
    for (unsigned symbol : {286u, 287u}) {
        BitWriter w;
        w.header(true, 1);
        fixedSymbol(w, 'A');
        fixedSymbol(w, symbol);
        w.field(0, 16);
        cases.push_back({symbol == 286 ? "literal/length symbol 286 in a fixed block"
                                       : "literal/length symbol 287 in a fixed block",
                         w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        w.header(true, 1);
        fixedSymbol(w, 'A');
        fixedSymbol(w, 257);
        w.code(30, 5).field(0, 16);
        cases.push_back({"distance symbol 30 in a fixed block", w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        std::vector<unsigned> distance(1, 1);
        cases.push_back({"a distance code of one one-bit code", aaaaBlock(distance), INFLATE_OK,
                         text("aaaa")});
    }
    cases.push_back({"an incomplete distance code of 2-bit codes", aaaaBlock({2, 2, 2}),
                     INFLATE_BAD_DATA, {}});
    cases.push_back({"a complete distance code", aaaaBlock({2, 2, 1}), INFLATE_OK, text("aaaa")});
    {
        // 16 at the very start repeats length 0 for symbols 0 to 5; a
        // previous length of anything else would over-subscribe the code.
        BitWriter w;
        std::vector<unsigned> literal = smallLiteralLengths();
        std::vector<LengthItem> items = {{16, 3},       {18, 91 - 11}, {1, 0}, {18, 138 - 11},
                                         {18, 20 - 11}, {2, 0},        {2, 0}, {1, 0}};
        DynamicCodes c = dynamicHeader(w, true, literal, {1}, items);
        dynamicSymbol(w, c, 'a');
        dynamicMatch(w, c, 3, 1);
        dynamicSymbol(w, c, 256);
        cases.push_back({"code length 16 first repeats length 0", w.bytes, INFLATE_OK, text("aaaa")});
    }
    {
        // One 16 carries length 2 from symbol 257 into distance codes 0 and 1.
        BitWriter w;
        std::vector<LengthItem> items = {{18, 97 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11},
                                         {2, 0}, {16, 0}, {1, 0}};
        DynamicCodes c = dynamicHeader(w, true, smallLiteralLengths(), {2, 2, 1}, items);
        dynamicSymbol(w, c, 'a');
        dynamicMatch(w, c, 3, 1);
        dynamicMatch(w, c, 3, 2);
        dynamicSymbol(w, c, 256);
        cases.push_back({"a repeat runs from the literal/length lengths into the distance lengths",
                         w.bytes, INFLATE_OK, text("aaaaaaa")});
    }
    {
        // The zeros of the 17 would run one past the last distance length; a
        // decoder that let them would find a valid block.
        BitWriter w;
        std::vector<LengthItem> items = {{18, 97 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11},
                                         {2, 0}, {2, 0}, {1, 0}, {17, 0}};
        DynamicCodes c = dynamicHeader(w, true, smallLiteralLengths(), {1, 0}, items);
        dynamicSymbol(w, c, 'a');
        dynamicMatch(w, c, 3, 1);
        dynamicSymbol(w, c, 256);
        cases.push_back({"a repeat past the last distance length", w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        // Only code length symbol 8 has a code (one bit), so pattern 1 is no
        // length. Taken as length 0, it would give a valid block: symbols 1
        // to 256 of 8 bits and no distance code.
        BitWriter w;
        w.header(true, 2).field(0, 5).field(0, 5).field(19 - 4, 4);
        for (unsigned j = 0; j < 19; ++j) w.field(ORDER[j] == 8 ? 1 : 0, 3);
        w.bit(1);
        for (int s = 1; s <= 256; ++s) w.bit(0);
        w.bit(1);
        w.code('A' - 1, 8).code(255, 8);
        cases.push_back({"the invalid pattern of a one-bit code length code", w.bytes,
                         INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        std::vector<unsigned> codeLengths(19, 0);
        dynamicHeader(w, true, smallLiteralLengths(), {1}, {}, codeLengths);
        w.field(0, 32);
        cases.push_back({"no code length code at all", w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        dynamicHeader(w, true, std::vector<unsigned>(257, 0), {1});
        w.field(0, 32);
        cases.push_back({"no literal/length code at all", w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        std::vector<unsigned> literal = smallLiteralLengths();
        literal['b'] = 1;
        dynamicHeader(w, true, literal, {1});
        w.field(0, 32);
        cases.push_back({"an over-subscribed literal/length code", w.bytes, INFLATE_BAD_BLOCK, {}});
    }
    {
        BitWriter w;
        std::vector<unsigned> literal = smallLiteralLengths();
        DynamicCodes c = dynamicHeader(w, true, literal, {0});
        dynamicSymbol(w, c, 'a');
        dynamicSymbol(w, c, 'a');
        dynamicSymbol(w, c, 256);
        cases.push_back({"literals only, with no distance code", w.bytes, INFLATE_OK, text("aa")});
    }
    {
        BitWriter w;
        DynamicCodes c = dynamicHeader(w, true, smallLiteralLengths(), {0});
        dynamicSymbol(w, c, 'a');
        dynamicSymbol(w, c, 257);
        w.field(0, 32);
        cases.push_back({"a length code where there is no distance code", w.bytes, INFLATE_BAD_DATA,
                         {}});
    }
    {
        BitWriter w;
        w.header(true, 1);
        fixedSymbol(w, 'x');
        fixedMatch(w, 258, 1);
        fixedSymbol(w, 256);
        cases.push_back({"distance 1 with length 258 repeats the last byte", w.bytes, INFLATE_OK,
                         Bytes(259, 'x')});
    }
    // A distance may reach back to the stream's first byte and no further,
    // with plenty of input behind the match (the fast loop decodes it) and
    // at the stream's end (the careful loop does).
    for (bool early : {true, false})
        for (unsigned beyond : {0u, 1u}) {
            const unsigned before = 100, after = early ? 100 : 0;
            BitWriter w;
            w.header(true, 1);
            Bytes expected;
            for (unsigned i = 0; i < before; ++i) {
                fixedSymbol(w, 'a' + i % 26);
                expected.push_back(uint8_t('a' + i % 26));
            }
            fixedMatch(w, 3, before + beyond);
            for (unsigned k = 0; k < 3; ++k) expected.push_back(expected[k]);
            for (unsigned i = 0; i < after; ++i) {
                fixedSymbol(w, 'z');
                expected.push_back('z');
            }
            fixedSymbol(w, 256);
            const char* why =
                early ? (beyond ? "a distance past the stream's start, with input behind it"
                                : "a distance to the stream's first byte, with input behind it")
                      : (beyond ? "a distance past the stream's start, at the stream's end"
                                : "a distance to the stream's first byte, at the stream's end");
            if (beyond)
                cases.push_back({why, w.bytes, INFLATE_BAD_DATA, {}});
            else
                cases.push_back({why, w.bytes, INFLATE_OK, expected});
        }
    {
        BitWriter w;
        w.header(true, 1);
        fixedSymbol(w, 'A');
        cases.push_back({"a stream that ends before its end-of-block code", w.bytes,
                         INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        w.header(false, 1);
        fixedSymbol(w, 'A');
        fixedSymbol(w, 256);
        cases.push_back({"a stream without a final block", w.bytes, INFLATE_BAD_DATA, {}});
    }
    {
        BitWriter w;
        w.header(true, 0).alignedBytes({10, 0, 0xF5, 0xFF, 'a', 'b', 'c'});
        cases.push_back({"a stored block cut short", w.bytes, INFLATE_BAD_DATA, {}});
    }
    cases.push_back({"an empty input", {}, INFLATE_BAD_DATA, {}});
    return cases;
}

TEST(InflateEdges, EachCaseEndsAsExpected)
{
    for (const EdgeCase& edge : edgeCases()) {
        SCOPED_TRACE(edge.why);
        resetDoubles();
        FileModeRun run = decodeFileMode(edge.stream, 2048);
        EXPECT_EQ(run.result, edge.result);
        if (edge.result == INFLATE_OK) EXPECT_EQ(run.output, edge.output);

        resetDoubles();
        int result = -1;
        unsigned capacity = unsigned(edge.output.size());
        Bytes unpacked = decodeMemoryMode(edge.stream, capacity, &result);
        EXPECT_EQ(result, edge.result);
        if (edge.result == INFLATE_OK) EXPECT_EQ(unpacked, edge.output);
    }
}

// Exactly one window of output: one flush of the window at the boundary,
// then a final flush of nothing.
TEST(InflateEdges, OutputOfExactlyOneWindow)
{
    BitWriter w;
    w.header(true, 1);
    fixedSymbol(w, 'z');
    for (int i = 0; i < 127; ++i) fixedMatch(w, 258, 1);
    fixedSymbol(w, 'z');
    fixedSymbol(w, 256);
    resetDoubles();
    FileModeRun run = decodeFileMode(w.bytes);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(run.output, Bytes(32768, 'z'));
    EXPECT_EQ(fakeOutputFile.flushSizes, std::vector<unsigned>(32768 / IO_CHUNK_SIZE, IO_CHUNK_SIZE));
    EXPECT_EQ(run.leftInBuffer, 32768 % IO_CHUNK_SIZE);
}

// Nothing of one stream reaches the next: a second stream that asks for
// bytes before its own start is damaged, however much the first left.
TEST(InflateEdges, SecondStreamCannotReachWhatTheFirstLeft)
{
    resetDoubles();
    BitWriter first;
    first.header(true, 0).alignedBytes({5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'});
    BitWriter second;
    second.header(true, 1);
    fixedSymbol(second, '!');
    fixedMatch(second, 5, 6);
    fixedSymbol(second, 256);
    EXPECT_EQ(decodeFileMode(first.bytes).output, text("hello"));
    FileModeRun run = decodeFileMode(second.bytes);
    EXPECT_EQ(run.result, INFLATE_BAD_DATA);
    EXPECT_EQ(run.output, Bytes());
}

// Other encoders than zlib use the whole window: a match may reach back
// 32768 bytes, to the oldest history, right behind the previous match.
TEST(InflateEdges, DistancesUpToTheWholeWindowRightAfterAMatch)
{
    Bytes expected = mixedSample(40000, 23);
    BitWriter w;
    w.header(false, 0).alignedBytes({0x40, 0x9C, 0xBF, 0x63});  // LEN 40000
    w.alignedBytes(expected);
    w.header(true, 1);
    for (unsigned i = 0; i < 300; ++i) {
        unsigned length = 3 + i % 20, distance = 8 + i % 50;
        fixedMatch(w, length, distance);
        for (unsigned k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
        distance = 32768 - i % 8;
        fixedMatch(w, 5, distance);
        for (unsigned k = 0; k < 5; ++k) expected.push_back(expected[expected.size() - distance]);
    }
    fixedSymbol(w, 256);
    resetDoubles();
    FileModeRun run = decodeFileMode(w.bytes);
    EXPECT_EQ(run.result, INFLATE_OK);
    EXPECT_EQ(run.output, expected);
    resetDoubles();
    int result = -1;
    EXPECT_EQ(decodeMemoryMode(w.bytes, unsigned(expected.size()), &result), expected);
    EXPECT_EQ(result, INFLATE_OK);
}

// A stream with stored, fixed and dynamic blocks, cut at every length: each
// cut ends with 1, hands on only true bytes of the output and writes nothing
// outside the caller's block.
TEST(InflateEdges, EveryTruncationEndsWithBadData)
{
    Bytes data = mixedSample(9000, 11);
    z_stream stream = {};
    ASSERT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_FIXED), Z_OK);
    Bytes packed(20000);
    stream.next_out = packed.data();
    stream.avail_out = unsigned(packed.size());
    stream.next_in = data.data();
    stream.avail_in = 3000;
    ASSERT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    ASSERT_EQ(deflateParams(&stream, 0, Z_DEFAULT_STRATEGY), Z_OK);
    stream.avail_in = 3000;
    ASSERT_EQ(deflate(&stream, Z_NO_FLUSH), Z_OK);
    ASSERT_EQ(deflateParams(&stream, 6, Z_DEFAULT_STRATEGY), Z_OK);
    stream.avail_in = 3000;
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(stream.total_out);
    deflateEnd(&stream);

    resetDoubles();
    ASSERT_EQ(decodeFileMode(packed).output, data);
    for (size_t cut = 0; cut < packed.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << packed.size());
        Bytes truncated(packed.begin(), packed.begin() + cut);
        resetDoubles();
        FileModeRun run = decodeFileMode(truncated, 7);
        ASSERT_EQ(run.result, INFLATE_BAD_DATA);
        ASSERT_LE(run.output.size(), data.size());
        ASSERT_TRUE(std::equal(run.output.begin(), run.output.end(), data.begin()));
        int result = -1;
        decodeMemoryMode(truncated, unsigned(data.size()), &result);
        ASSERT_EQ(result, INFLATE_BAD_DATA);
    }
}

}  // namespace

// Whether a stream ended exactly where its input did: no byte fetched and
// left unused, none left in the refilled chunk, none left unread. Bytes
// behind the stream's end show in one of the three, whatever the refill
// size and however far the fast loop had read ahead.
TEST(InflateEdges, BytesBehindTheStreamsEndShow)
{
    // Fixed codes end in a 7-bit end-of-block code, looked up with more
    // bits fetched than it takes.
    for (auto [size, strategy] : {std::pair<size_t, int>{20000, Z_DEFAULT_STRATEGY}, {20000, Z_FIXED}, {1, Z_FIXED}}) {
        Bytes data = mixedSample(size, 5);
        Bytes packed = zlibDeflate(data, 6, strategy);
        for (unsigned extra : {0u, 1u, 3u, 9u}) {
            for (unsigned chunk : {1u, 7u, 2048u, 65536u}) {
                SCOPED_TRACE(testing::Message() << size << " bytes, strategy " << strategy << ", " << extra
                                                << " bytes behind, refills of " << chunk);
                Bytes input = packed;
                input.insert(input.end(), extra, 0x5A);
                resetDoubles();
                FileModeRun run = decodeFileMode(input, chunk);
                ASSERT_EQ(run.result, INFLATE_OK);
                ASSERT_EQ(run.output, data);
                bool endedWithInput = unusedInputBytes() == 0 && archiveInput.available <= 0 &&
                                      fakeArchive.position == fakeArchive.data.size();
                EXPECT_EQ(endedWithInput, extra == 0);
            }
        }
    }
}
