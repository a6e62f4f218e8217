// Clamping of the DOS date and time of a local header into the ranges that
// the Win32 conversion accepts, field by field, before the file time is set.
#pragma once
#include <stdint.h>

// Seconds/2 above 29 become 29, minutes above 59 become 59, hours above 23
// become 23.
uint16_t clampDosTime(uint16_t time);
// Day 0 becomes 1, month 0 becomes 1 and above 12 becomes 12; the year is
// kept. The day is not checked against the length of the month.
uint16_t clampDosDate(uint16_t date);
// The date with its day cut to the month's last day (29 February only in
// leap years); other fields and valid dates unchanged. The month field must
// already be 1 to 12.
uint16_t clampDayToMonth(uint16_t date);
