/*
 * Win32-free arithmetic for the progress meter: whether a run waits for the timer, where the bar
 * splits, and the font height, character set and text top used to draw it.
 */
#include "meter_rules.h"
#include "../base/stub_header.h"

bool meterWaitsForTimer(uint32_t endRecordOffset, uint32_t flags)
{
    return static_cast<int32_t>(endRecordOffset) < static_cast<int32_t>(METER_THRESHOLD) &&
           !(flags & (SFX_SPANNED | SFX_ZIP64_END));
}

bool meterShowsAfterGrace(uint64_t bytesDone, uint64_t total)
{
    return bytesDone < total / 3;
}

int meterSplitPoint(int width, uint16_t position, uint16_t range)
{
    if (range == 0 || width <= 0) return 0;
    if (position >= range) return width;
    // width × position / range without a 64-bit product: the remainder times
    // a 16-bit position stays below 2^32.
    uint32_t whole = static_cast<uint32_t>(width) / range;
    uint32_t rest = static_cast<uint32_t>(width) % range;
    // Example: width 250, range 100, position 40 gives whole 2 and rest 50, so 80 + 2000/100 =
    // 100.
    return static_cast<int>(whole * position + rest * position / range);
}

int meterFontHeight(int dotsPerInch)
{
    // At 96 dpi: 96 × -6 / 72 = -8.
    return dotsPerInch * -static_cast<int>(METER_POINT_SIZE) / 72;
}

unsigned char meterFontCharset(unsigned ansiCodePage)
{
    return ansiCodePage == METER_SHIFT_JIS_CODE_PAGE ? METER_SHIFT_JIS_CHARSET : METER_DEFAULT_CHARSET;
}

int meterTextTop(int height, int textHeight)
{
    return (height - textHeight) >> 2;
}
