/*
 * Table-driven checks of the pure rules behind the progress meter: whether it waits for its timer
 * before showing, whether the grace period still shows it, where the filled part of the bar ends,
 * and which font height, character set and text top it draws with. Each row carries a note or its
 * own inputs, which gtest prints on failure, so a failing row names itself.
 */
#include <gtest/gtest.h>
#include "base/stub_header.h"
#include "ui/meter_rules.h"

// One row: the end record field and the flags as passed to meterWaitsForTimer, and whether that
// pair waits.
struct TimerCase {
    uint32_t endRecordOffset;
    uint32_t flags;
    bool waits;
    const char* why;
};

TEST(MeterRules, SmallNormalArchivesWaitForTheTimer)
{
    // Only offsets below METER_THRESHOLD with neither SFX_SPANNED nor SFX_ZIP64_END wait;
    // 0x80000000 turns negative in the signed comparison, so it falls below the threshold.
    const TimerCase cases[] = {
        {0, 0, true, "an empty offset is a small archive"},
        {METER_THRESHOLD - 1, 0, true, "just below 512 KiB waits"},
        {METER_THRESHOLD, 0, false, "512 KiB itself shows at once"},
        {METER_THRESHOLD + 1, SFX_OVERWRITE, false, "other flags do not matter"},
        {100, SFX_SPANNED, false, "spanned sets show at once, however small"},
        {0x80000000u, 0, true, "the comparison is signed: offsets of 2 GiB and more count as small"},
        {22, SFX_ZIP64_END, false, "an end record past 4 GiB shows at once: the field holds its distance"},
    };
    for (const TimerCase& c : cases)
        EXPECT_EQ(meterWaitsForTimer(c.endRecordOffset, c.flags), c.waits) << c.why;
}

TEST(MeterRules, GracePeriodShowsTheMeterOnlyUnderAThirdDone)
{
    // The meter shows while done is below total / 3 in integer division: 332 of 1000 shows because
    // 1000 / 3 is 333, and with a total of 2 the limit is 0, which no done value is below.
    const struct {
        uint64_t done, total;
        bool shows;
    } cases[] = {
        {0, 3, true},      // a third of 3 is 1
        {1, 3, false},
        {332, 1000, true}, // 1000 / 3 truncates to 333
        {333, 1000, false},
        {0, 2, false},     // a third of 2 truncates to 0: never shown
        {0, 0, false},
        {0x55555554u, 0xFFFFFFFFu, true},  // unsigned: no overflow at the top
        {uint64_t(2) << 32, uint64_t(9) << 32, true},   // past 4 GiB: counted in 64 bits
        {uint64_t(3) << 32, uint64_t(9) << 32, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meterShowsAfterGrace(c.done, c.total), c.shows) << c.done << " of " << c.total;
}

TEST(MeterRules, SplitPoint)
{
    // The split is width * position / range, truncated, capped at width, and 0 when range is 0.
    // For example 1000 * 65534 / 65535 is 999.98, so 999, and 100000 * 65534 needs a product wider
    // than 32 bits.
    const struct {
        int width;
        uint16_t position, range;
        int split;
        const char* why;
    } cases[] = {
        {217, 50, 100, 108, "half of an odd width truncates"},
        {200, 0, 100, 0, "nothing done"},
        {200, 100, 100, 200, "all done"},
        {200, 150, 100, 200, "past the range fills the bar, no more"},
        {200, 50, 0, 0, "range 0 paints as empty"},
        {200, 0, 0, 0, "range 0 with position 0"},
        {3, 2, 3, 2, "exact thirds"},
        {1000, 65534, 65535, 999, "16-bit values do not overflow"},
        {100000, 65534, 65535, 99998, "nor does a wide control"},
        {2000000000, 1, 3, 666666666, "nor the widest"},
        {0, 50, 100, 0, "no width"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meterSplitPoint(c.width, c.position, c.range), c.split) << c.why;
}

TEST(MeterRules, FontHeightIsSixPointsTruncated)
{
    const struct {
        // The height is minus 6 * dpi / 72, truncated: 100 dpi gives 8.33, so -8, and 11 dpi gives
        // 0.92, so 0.
        int dpi, height;
    } cases[] = {{96, -8}, {120, -10}, {72, -6}, {100, -8}, {144, -12}, {11, 0}};
    for (const auto& c : cases) EXPECT_EQ(meterFontHeight(c.dpi), c.height) << c.dpi;
}

TEST(MeterRules, FontAsksForTheJapaneseCharacterSetOnlyUnderCodePage932)
{
    const struct {
        unsigned codePage;
        unsigned char charset;
        const char* why;
    } cases[] = {
        {932, 128, "Japanese: the character set the meter was drawn in"},
        {1252, 1, "Western: a font with Latin letters, whatever the face maps to"},
        {949, 1, "Korean: Japanese glyphs would be no better than boxes"},
        {936, 1, "Simplified Chinese"},
        {874, 1, "Thai"},
    };
    for (const auto& c : cases) EXPECT_EQ(meterFontCharset(c.codePage), c.charset) << c.why;
}

TEST(MeterRules, TextTopIsAQuarterOfTheSpareHeight)
{
    EXPECT_EQ(meterTextTop(18, 10), 2);
    EXPECT_EQ(meterTextTop(21, 10), 2);  // 11 / 4 truncates
    EXPECT_EQ(meterTextTop(10, 10), 0);
    EXPECT_EQ(meterTextTop(8, 13), -2);  // a text taller than the bar starts above it
}
