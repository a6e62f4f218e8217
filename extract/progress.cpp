/*
 * Computes the meter's percentage and the run's byte total from the stub header's field.
 */
#include "progress.h"
#include "../base/stub_header.h"

uint32_t progressPercent(uint64_t done, uint64_t total)
{
    if (total == 0) return 100;
    uint64_t percent = done * 100 / total;
    return percent > 100 ? 100 : static_cast<uint32_t>(percent);
}

uint64_t headerTotal(uint32_t totalField, uint32_t flags)
{
    // The field is widened before shifting so that the scaled total does not overflow 32 bits.
    if (flags & SFX_TOTAL_IN_UNITS) return static_cast<uint64_t>(totalField) << SFX_TOTAL_UNIT_SHIFT;
    return totalField;
}
