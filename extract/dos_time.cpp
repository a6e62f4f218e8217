#include "dos_time.h"

// Replaces the field of `width` bits at `shift` by `limit` when it is above it.
static uint16_t clampField(uint16_t value, unsigned shift, unsigned width, unsigned limit)
{
    unsigned mask = ((1u << width) - 1) << shift;
    if (((value & mask) >> shift) > limit) value = uint16_t((value & ~mask) | (limit << shift));
    return value;
}

// Replaces a zero field of `width` bits at `shift` by 1.
static uint16_t raiseZeroField(uint16_t value, unsigned shift, unsigned width)
{
    unsigned mask = ((1u << width) - 1) << shift;
    if ((value & mask) == 0) value = uint16_t(value | (1u << shift));
    return value;
}

uint16_t clampDosTime(uint16_t time)
{
    time = clampField(time, 0, 5, 29);   // seconds / 2
    time = clampField(time, 5, 6, 59);   // minutes
    return clampField(time, 11, 5, 23);  // hours
}

uint16_t clampDosDate(uint16_t date)
{
    date = raiseZeroField(date, 0, 5);  // day
    date = raiseZeroField(date, 5, 4);  // month
    return clampField(date, 5, 4, 12);
}

uint16_t clampDayToMonth(uint16_t date)
{
    static const unsigned char daysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned year = 1980 + (date >> 9);
    unsigned month = (date >> 5) & 0xF;
    unsigned day = date & 0x1F;
    if (month < 1 || month > 12) return date;
    unsigned last = daysInMonth[month - 1];
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) last = 29;
    return day > last ? static_cast<uint16_t>((date & ~0x1Fu) | last) : date;
}
