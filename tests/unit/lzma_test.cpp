// The LZMA decoder against liblzma: zip method 14 data made by liblzma's raw
// encoder decodes byte-exact in file mode (refills of any size, output
// flushed in full buffers with the CRC), with and without the end marker,
// over several lc/lp/pb and dictionaries from the smallest to beyond the
// entry; damaged data fails without reading or writing out of bounds.
#include <gtest/gtest.h>
#include <zlib.h>
#include <tuple>
#include "decode/lzma.h"
#include "extract/entry_stream.h"
#include "lzma_encode.h"
#include "row_name.h"
#include "stream_doubles.h"
#include "test_data.h"

namespace {

// What decodeLzmaEntry needs besides the input: the entry's header fields.
uint32_t entrySize;
bool entryEndMarker;
Bytes window;
size_t windowSizeUsed;

// The entry as the stub decodes it: header, a window of the size it asks
// for (no more, so that a reach past it shows under the sanitizer), stream.
int decodeLzmaEntry()
{
    LzmaProperties properties;
    int result = readLzmaHeader(&properties);
    if (result != LZMA_DECODE_OK) return result;
    windowSizeUsed = lzmaWindowSize(properties, entrySize);
    window.assign(windowSizeUsed, 0);
    lzmaWindow = window.data();
    return decodeLzmaStream(properties, entrySize, entryEndMarker);
}

FileModeRun decodeLzma(const Bytes& packed, uint32_t size, bool endMarker, unsigned chunkSize = 2048)
{
    entrySize = size;
    entryEndMarker = endMarker;
    return decodeFileMode(packed, chunkSize, decodeLzmaEntry);
}

void expectDecodes(const Bytes& data, const Bytes& packed, bool endMarker, unsigned chunkSize)
{
    FileModeRun run = decodeLzma(packed, uint32_t(data.size()), endMarker, chunkSize);
    ASSERT_EQ(run.result, LZMA_DECODE_OK);
    ASSERT_EQ(run.output, data);
    EXPECT_EQ(fakeOutputFile.flushSizes, std::vector<unsigned>(data.size() / IO_CHUNK_SIZE, IO_CHUNK_SIZE));
    Bytes flushed(data.begin(), data.end() - run.leftInBuffer);
    EXPECT_EQ(run.crc, uint32_t(crc32(0, flushed.data(), unsigned(flushed.size()))));
    EXPECT_EQ(fakeArchive.position, packed.size());
}

const Bytes& sample()
{
    static const Bytes data = mixedSample(300000, 3);
    return data;
}

// lc, lp, pb, dictionary, end marker.
using Variant = std::tuple<unsigned, unsigned, unsigned, uint32_t, bool>;

class LiblzmaStreams : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override { resetDoubles(); }
};

TEST_P(LiblzmaStreams, DecodeByteExact)
{
    LzmaSettings settings;
    std::tie(settings.lc, settings.lp, settings.pb, settings.dictionary, settings.endMarker) = GetParam();
    Bytes packed = lzmaZipEncode(sample(), settings);
    expectDecodes(sample(), packed, settings.endMarker, 2048);
    // The window is never larger than the dictionary or the entry.
    EXPECT_EQ(windowSizeUsed, std::min<size_t>(std::max<uint32_t>(settings.dictionary, 4096), sample().size()));
}

// The usual 3/0/2 and the extremes liblzma accepts; a dictionary of 4 KiB
// wraps the window many times, one of 1 MiB holds the whole entry.
INSTANTIATE_TEST_SUITE_P(
    ContextBitsAndDictionaries, LiblzmaStreams,
    ::testing::Values(Variant{3, 0, 2, 1u << 20, true}, Variant{3, 0, 2, 1u << 20, false},
                      Variant{3, 0, 2, 4096, true}, Variant{3, 0, 2, 4096, false},
                      Variant{0, 0, 0, 65536, true}, Variant{4, 0, 4, 65536, false},
                      Variant{0, 4, 4, 8192, true}, Variant{1, 3, 1, 1u << 16, false},
                      Variant{2, 2, 3, 100000, true}, Variant{0, 2, 0, 300000, false}));

// Short refills move the input's end across every point of a symbol.
TEST(LzmaRefills, AnyRefillSizeGivesTheSameBytes)
{
    resetDoubles();
    Bytes data = mixedSample(70000, 9);
    for (bool endMarker : {true, false}) {
        LzmaSettings settings;
        settings.endMarker = endMarker;
        settings.dictionary = 16384;
        Bytes packed = lzmaZipEncode(data, settings);
        for (unsigned chunk : {1u, 2u, 5u, 9u, 10u, 333u}) {
            SCOPED_TRACE(testing::Message() << "marker " << endMarker << ", chunk " << chunk);
            expectDecodes(data, packed, endMarker, chunk);
        }
    }
}

// Sizes at the edges: nothing, one byte, runs that are one long match.
TEST(LzmaSmallEntries, DecodeWithAndWithoutMarker)
{
    resetDoubles();
    const Bytes cases[] = {Bytes(), Bytes{'x'}, Bytes(1000, 'a'), Bytes(5000, 0), mixedSample(4097, 2)};
    for (const Bytes& data : cases)
        for (bool endMarker : {true, false}) {
            SCOPED_TRACE(testing::Message() << data.size() << " bytes, marker " << endMarker);
            LzmaSettings settings;
            settings.endMarker = endMarker;
            settings.dictionary = 4096;
            expectDecodes(data, lzmaZipEncode(data, settings), endMarker, 2048);
        }
}

// A marker the flags did not announce still ends a stream of the right size.
TEST(LzmaMarkers, UnannouncedMarkerAtTheSizeIsTheEnd)
{
    resetDoubles();
    LzmaSettings settings;
    settings.endMarker = true;
    Bytes packed = lzmaZipEncode(sample(), settings);
    expectDecodes(sample(), packed, false, 2048);
}

// ---------------------------------------------------------------------------
// Damage.

struct Damage {
    const char* why;
    Bytes (*make)(const Bytes& good);  // from a good entry's data
    int64_t sizeChange;                // to the declared size
    bool endMarker;                    // announced
    bool expectHeaderFault;
};

Bytes withByte(Bytes packed, size_t at, uint8_t value)
{
    packed[at] = value;
    return packed;
}

const Bytes& goodEntry()
{
    static const Bytes packed = lzmaZipEncode(sample(), LzmaSettings());
    return packed;
}

const Bytes& goodEntryWithoutMarker()
{
    static const Bytes packed = [] {
        LzmaSettings settings;
        settings.endMarker = false;
        return lzmaZipEncode(sample(), settings);
    }();
    return packed;
}

const Damage DAMAGES[] = {
    {"truncated header", [](const Bytes& good) { return Bytes(good.begin(), good.begin() + 6); }, 0, true, false},
    {"truncated inside the stream", [](const Bytes& good) { return Bytes(good.begin(), good.begin() + good.size() / 2); },
     0, true, false},
    {"last byte missing", [](const Bytes& good) { return Bytes(good.begin(), good.end() - 1); }, 0, true, false},
    {"properties of size 4", [](const Bytes& good) { return withByte(good, 2, 4); }, 0, true, true},
    {"property byte 225", [](const Bytes& good) { return withByte(good, 4, 225); }, 0, true, true},
    {"lc plus lp above 4", [](const Bytes& good) { return withByte(good, 4, lzmaPropertyByte(4, 1, 2)); }, 0, true,
     true},
    {"first stream byte not 0", [](const Bytes& good) { return withByte(good, 9, 1); }, 0, true, false},
    {"a byte after the end", [](const Bytes& good) { Bytes more = good; more.push_back(0); return more; }, 0, true,
     false},
    {"declared size one short", [](const Bytes& good) { return good; }, -1, true, false},
    {"declared size one more", [](const Bytes& good) { return good; }, 1, true, false},
    {"stream flipped in the middle", [](const Bytes& good) { return withByte(good, good.size() / 2, good[good.size() / 2] ^ 0x40); },
     0, true, false},
    // Distances up to 32000 back, a dictionary of 4 KiB declared.
    {"dictionary larger than declared",
     [](const Bytes& good) {
         Bytes small = good;
         small[5] = 0x00, small[6] = 0x10, small[7] = small[8] = 0;
         return small;
     },
     0, true, false},
    // Encoded as though the entry had come before itself: its first match
    // reaches back before the first byte.
    {"distance beyond the output so far",
     [](const Bytes&) {
         LzmaSettings settings;
         settings.presetDictionary = &sample();
         return lzmaZipEncode(sample(), settings);
     },
     0, true, false},
};

class LzmaDamage : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override { resetDoubles(); }
};

TEST_P(LzmaDamage, FailsInBounds)
{
    const Damage& damage = GetParam();
    Bytes packed = damage.make(goodEntry());
    FileModeRun run = decodeLzma(packed, uint32_t(int64_t(sample().size()) + damage.sizeChange), damage.endMarker);
    EXPECT_EQ(run.result, damage.expectHeaderFault ? LZMA_DECODE_BAD_HEADER : LZMA_DECODE_BAD_DATA);
}

INSTANTIATE_TEST_SUITE_P(Table, LzmaDamage, ::testing::ValuesIn(DAMAGES), rowName<Damage>);

// Without a marker the size ends the stream: more data is damage, and so is
// a stream that goes on past a shorter size, or a marker announced but absent.
TEST(LzmaDamageWithoutMarker, SizeAndMarkerMustAgree)
{
    resetDoubles();
    const Bytes& packed = goodEntryWithoutMarker();
    uint32_t size = uint32_t(sample().size());
    EXPECT_EQ(decodeLzma(packed, size - 1, false).result, LZMA_DECODE_BAD_DATA);
    EXPECT_EQ(decodeLzma(packed, size + 1, false).result, LZMA_DECODE_BAD_DATA);
    EXPECT_EQ(decodeLzma(packed, size, true).result, LZMA_DECODE_BAD_DATA);
    Bytes longer = packed;
    longer.push_back(0);
    EXPECT_EQ(decodeLzma(longer, size, false).result, LZMA_DECODE_BAD_DATA);
    EXPECT_EQ(decodeLzma(packed, size, false).result, LZMA_DECODE_OK);
}

}  // namespace
