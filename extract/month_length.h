// A DOS date that names a day beyond its month's end, made valid.
#pragma once
#include <stdint.h>

// The date with its day cut to the month's last day (29 February only in
// leap years); other fields and valid dates unchanged. The month field must
// already be 1 to 12.
uint16_t clampDayToMonth(uint16_t dosDate);
