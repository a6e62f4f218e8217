/*
 * Tests three groups of extraction helpers. buildSignatures fills a shared table of zip record
 * signatures that the test then reads. progressPercent turns 64-bit done and total counts into a
 * capped percentage. insertRoom, copyTextCut and shownNameLength together cut an inserted file
 * name so a formatted message fits its buffer without splitting a character.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "extract/signatures.h"
#include "extract/progress.h"
#include "extract/bounded_text.h"

TEST(Signatures, BuildAssemblesTheZipSignatures)
{
    // Has to run before zipSignatures is read, since it is what fills the table.
    buildSignatures();
    // The slots must match what zip writers put in front of each record.
    const struct { ZipSignature slot; unsigned char third, fourth; } expected[] = {
        {SIGNATURE_DESCRIPTOR, 7, 8}, {SIGNATURE_SINGLE_VOLUME, '0', '0'}, {SIGNATURE_END_RECORD, 5, 6},
        {SIGNATURE_CENTRAL, 1, 2},    {SIGNATURE_LOCAL, 3, 4},          {SIGNATURE_ZIP64_END, 6, 6},
        {SIGNATURE_ZIP64_LOCATOR, 6, 7},
    };
    for (const auto& e : expected) {
        // Each signature is 'P', 'K' followed by two record-specific bytes.
        const unsigned char bytes[4] = {'P', 'K', e.third, e.fourth};
        EXPECT_EQ(std::memcmp(zipSignatures[e.slot], bytes, 4), 0) << e.slot;
    }
}

struct PercentCase { uint64_t done, total; uint32_t percent; const char* why; };

TEST(ProgressPercent, NeverOverflowsNorDividesByZero)
{
    // Covers a product of done × 100 that would overflow 32 bits, a total of zero, and done above
    // total. The last two both give 100.
    const PercentCase cases[] = {
        {0, 1000, 0, "start"},
        {500, 1000, 50, "half"},
        {999, 1000, 99, "truncated"},
        {1000, 1000, 100, "done"},
        {100000000, 200000000, 50, "product above 2^32"},
        {199999999, 200000000, 99, "large, truncated"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100, "largest values"},
        {65536, 0, 100, "no total in the header"},
        {3000, 1000, 100, "more output than the header promised"},
        {uint64_t(5) << 32, uint64_t(10) << 32, 50, "past 4 GiB"},
        {(uint64_t(10) << 32) - 1, uint64_t(10) << 32, 99, "past 4 GiB, truncated"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressPercent(c.done, c.total), c.percent) << c.why;
}

TEST(BoundedText, AnInsertedNameIsCutSoTheMessageFits)
{
    const char* formats[] = {
        "Unzipping %s",
        "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer error.",
        "Error reading %s.  Possible cause: bad disk or file transfer error.",
    };
    const std::string longName(600, 'n');
    for (const char* format : formats) {
        for (unsigned size : {20u, 100u, 500u}) {
            // A negative room means the fixed text alone cannot fit. Each %08lx is counted at its
            // eight-digit width, hence the + 8 + 8.
            int room = insertRoom(format, size);
            if (room < 0) {
                EXPECT_GT(std::strlen(format) + 8 + 8, size) << "refused though it fits: " << format;
                continue;
            }
            std::vector<char> cut(room + 1);
            // The buffer holds room characters plus the terminator, and the cut must fill all of
            // them.
            copyTextCut(cut.data(), longName.c_str(), room);
            EXPECT_EQ(std::strlen(cut.data()), static_cast<unsigned>(room));
            char result[2048];
            // Passing 0xFFFFFFFF makes each hex field as wide as it can be.
            int length = std::snprintf(result, sizeof result, format, cut.data(), 0xFFFFFFFFul, 0xFFFFFFFFul);
            // The length must stay strictly under size to leave a byte for the terminator.
            EXPECT_LT(static_cast<unsigned>(length), size) << format << " in " << size;
        }
    }
}

TEST(BoundedText, AMessageShowsAsManyCharactersAsAPathHolds)
{
    struct Case { std::string name; unsigned maxLength; unsigned shown; const char* why; };
    const std::string cyrillic = "\xd0\xb6", cjk = "\xe5\xad\x97", emoji = "\xf0\x9f\x98\x80";
    auto times = [](const std::string& text, unsigned count) {
        std::string result;
        for (unsigned i = 0; i < count; ++i) result += text;
        return result;
    };
    const Case cases[] = {
        {std::string(300, 'a'), 780, 260, "ASCII: 260 characters, as ever"},
        {std::string(260, 'a'), 780, 260, "a name of 260 whole"},
        {times(cyrillic, 300), 780, 520, "260 Cyrillic characters, 520 bytes"},
        {times(cjk, 300), 780, 780, "260 CJK characters fill the buffer exactly"},
        {times(emoji, 131), 780, 520, "130 emoji are 260 units; the next is not split"},
        {"a" + times(emoji, 130), 780, 517, "a pair that would make 261 units is left out whole"},
        {times(cyrillic, 300), 99, 99, "the room in bytes bounds it too"},
        {"short.txt", 780, 9, "a short name is whole"},
    };
    // The shown prefix stops at 260 UTF-16 units or maxLength bytes, whichever comes first,
    // without splitting a character. "a" followed by 129 emoji is 259 units, and one more emoji
    // would make 261, so the result is 1 + 516 = 517 bytes.
    for (const Case& c : cases) EXPECT_EQ(shownNameLength(c.name.c_str(), c.maxLength), c.shown) << c.why;
}

TEST(BoundedText, ShortNamesAreNotCut)
{
    // "Unzipping " and 89 characters of a name fill the meter's 100 bytes exactly.
    EXPECT_EQ(insertRoom("Unzipping %s", 100), 89);
    char cut[16];
    // A name shorter than its room is copied whole.
    copyTextCut(cut, "a.txt", 15);
    EXPECT_STREQ(cut, "a.txt");
}

