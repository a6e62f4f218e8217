// Each field of a DOS time or date is clamped on its own; the others stay.
#include <gtest/gtest.h>
#include "extract/dos_time.h"

namespace {

// Packs a DOS time with hours in bits 11 to 15, minutes in bits 5 to 10 and half-seconds in bits 0
// to 4. For example, 12:34 with 28 half-seconds is 24576 + 1088 + 28 = 25692.
uint16_t dosTime(unsigned hours, unsigned minutes, unsigned halfSeconds)
{
    return uint16_t(hours << 11 | minutes << 5 | halfSeconds);
}

// year is the offset field in bits 9 to 15, month sits in bits 5 to 8 and day in bits 0 to 4.
uint16_t dosDate(unsigned year, unsigned month, unsigned day)
{
    return uint16_t(year << 9 | month << 5 | day);
}

TEST(DosTime, ClampsEachTimeField)
{
    struct Case {
        uint16_t in, out;
        const char* why;
    } cases[] = {
        {dosTime(12, 34, 28), dosTime(12, 34, 28), "a valid time is kept"},
        {dosTime(0, 0, 0), dosTime(0, 0, 0), "midnight is kept"},
        {dosTime(23, 59, 29), dosTime(23, 59, 29), "the largest valid time is kept"},
        {0xFFFF, dosTime(23, 59, 29), "all ones is 23:59:58"},
        {dosTime(10, 20, 30), dosTime(10, 20, 29), "seconds/2 of 30"},
        {dosTime(10, 60, 5), dosTime(10, 59, 5), "minute 60"},
        {dosTime(24, 0, 5), dosTime(23, 0, 5), "hour 24"},
        {dosTime(31, 15, 31), dosTime(23, 15, 29), "hours and seconds at once"},
    };
    // 0xFFFF unpacks to hour 31, minute 63 and 31 half-seconds, which clamp to 23, 59 and 29.
    for (const Case& c : cases) EXPECT_EQ(clampDosTime(c.in), c.out) << c.why;
}

TEST(DosTime, ClampsEachDateField)
{
    struct Case {
        uint16_t in, out;
        const char* why;
    } cases[] = {
        {dosDate(44, 6, 15), dosDate(44, 6, 15), "a valid date is kept"},
        {dosDate(7, 0, 0), dosDate(7, 1, 1), "day 0 and month 0 become the 1st of January"},
        {dosDate(7, 5, 0), dosDate(7, 5, 1), "day 0"},
        {dosDate(7, 13, 9), dosDate(7, 12, 9), "month 13"},
        {dosDate(127, 15, 31), dosDate(127, 12, 31), "month 15; year and day 31 kept"},
        {dosDate(20, 4, 31), dosDate(20, 4, 31), "the day is not checked against the month"},
        {0, dosDate(0, 1, 1), "all zero"},
    };
    // Month and day are clamped only to their fixed ranges; the month's length is not consulted
    // here.
    for (const Case& c : cases) EXPECT_EQ(clampDosDate(c.in), c.out) << c.why;
}

// Takes a full calendar year and stores its offset from 1980, so 2024 becomes 44.
uint16_t calendarDate(unsigned year, unsigned month, unsigned day)
{
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

TEST(ClampDayToMonth, CutsTheDayToTheMonthsLength)
{
    const struct { uint16_t in, out; const char* why; } cases[] = {
        {calendarDate(2023, 4, 31), calendarDate(2023, 4, 30), "31 April"},
        {calendarDate(2023, 2, 30), calendarDate(2023, 2, 28), "February, common year"},
        {calendarDate(2024, 2, 31), calendarDate(2024, 2, 29), "February, leap year"},
        {calendarDate(2100, 2, 29), calendarDate(2100, 2, 28), "2100 is no leap year"},
        {calendarDate(2000, 2, 29), calendarDate(2000, 2, 29), "2000 is a leap year"},
        {calendarDate(2023, 12, 31), calendarDate(2023, 12, 31), "valid date unchanged"},
        {calendarDate(2023, 6, 1), calendarDate(2023, 6, 1), "first day unchanged"},
    };
    // Unlike clampDosDate, clampDayToMonth uses the month's real length and the century leap rule:
    // 2100 gets 28 February days and 2000 gets 29.
    for (const auto& c : cases) EXPECT_EQ(clampDayToMonth(c.in), c.out) << c.why;
}

}  // namespace
