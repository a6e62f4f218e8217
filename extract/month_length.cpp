/*
 * Cuts the day field of a DOS date to its month's last day.
 */
#include "month_length.h"

uint16_t clampDayToMonth(uint16_t dosDate)
{
    static const unsigned char daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned year = 1980 + (dosDate >> 9);
    unsigned month = (dosDate >> 5) & 0xF;
    unsigned day = dosDate & 0x1F;
    if (month < 1 || month > 12) return dosDate;
    unsigned last = daysInMonth[month - 1];
    // Gregorian leap rule: 2000 gives 29 days, 2100 gives 28; 30 February 2023 becomes 28
    // February.
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) last = 29;
    // Only the low five day bits are replaced.
    return day > last ? static_cast<uint16_t>((dosDate & ~0x1Fu) | last) : dosDate;
}
