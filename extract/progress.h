// The meter's percentage of the run's output.
#pragma once
#include <stdint.h>

// done × 100 / total, truncated, formed in 64 bits so that no total
// overflows it, and never above 100 (a header total below what the archive
// really holds must not push the meter past its end). A total of 0 gives
// 100: the header promised no output, so whatever came is all of it.
uint32_t progressPercent(uint32_t done, uint32_t total);
