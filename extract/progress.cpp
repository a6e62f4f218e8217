#include "progress.h"

uint32_t progressPercent(uint32_t done, uint32_t total)
{
    if (total == 0) return 100;
    uint64_t percent = static_cast<uint64_t>(done) * 100 / total;
    return percent > 100 ? 100 : static_cast<uint32_t>(percent);
}
