// The meter's percentage of the run's output.
#pragma once
#include <stdint.h>

// done × 100 / total, truncated, and never above 100 (a header total below what the archive
// really holds must not push the meter past its end). A total of 0 gives
// 100: the header promised no output, so whatever came is all of it.
// Both count bytes, 64 bits wide: a run may write more than 4 GiB (done × 100
// stays far inside 64 bits for any run a disk holds).
uint32_t progressPercent(uint64_t done, uint64_t total);

// The run's total output in bytes, from the header's totalUncompressed
// field and flags (SFX_TOTAL_IN_UNITS).
uint64_t headerTotal(uint32_t totalField, uint32_t flags);
