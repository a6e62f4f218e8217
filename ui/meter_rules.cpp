#include "meter_rules.h"
#include "../stub/stub_header.h"

bool meterWaitsForTimer(uint32_t endRecordOffset, uint32_t flags)
{
    return static_cast<int32_t>(endRecordOffset) < static_cast<int32_t>(METER_THRESHOLD) &&
           !(flags & SFX_SPANNED);
}

bool meterShowsAfterGrace(uint32_t bytesDone, uint32_t totalUncompressed)
{
    return bytesDone < totalUncompressed / 3;
}

int meterSplitPoint(int width, unsigned position, unsigned range)
{
    if (range == 0 || width <= 0) return 0;
    if (position >= range) return width;
    // position < range, so the quotient is below width and the product fits 64 bits.
    return static_cast<int>(static_cast<uint64_t>(width) * position / range);
}

int meterFontHeight(int dotsPerInch)
{
    return dotsPerInch * -static_cast<int>(METER_POINT_SIZE) / 72;
}

int meterTextTop(int height, int textHeight)
{
    return (height - textHeight) >> 2;
}
