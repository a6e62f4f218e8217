// The arithmetic behind the progress meter: when a run shows it, where the
// bar splits, and where its text goes. Free of Win32 so it is tested natively.
#pragma once
#include <stdint.h>

const uint32_t METER_THRESHOLD = 0x80000;  // end records from here on show the meter at once
const unsigned METER_DEFAULT_RANGE = 100;
const unsigned METER_POINT_SIZE = 6;

// True when the run waits for the meter timer before it decides: a normal
// archive whose end record lies below METER_THRESHOLD (compared as signed;
// with SFX_ZIP64_END the archive is past 4 GiB and never waits).
// Otherwise the meter shows from the start of the run.
bool meterWaitsForTimer(uint32_t endRecordOffset, uint32_t flags);

// True when, at the timer tick, the run is still under a third done.
// Both in bytes.
bool meterShowsAfterGrace(uint64_t bytesDone, uint64_t total);

// The x where the done part ends: width × position / range, truncating.
// Range 0 paints as empty; a position past the range fills the whole bar.
// Range and position are the meter's 16-bit words.
int meterSplitPoint(int width, uint16_t position, uint16_t range);

// The font's character height (negative) for a screen of dotsPerInch.
int meterFontHeight(int dotsPerInch);

const unsigned METER_SHIFT_JIS_CODE_PAGE = 932;
const unsigned char METER_SHIFT_JIS_CHARSET = 128;  // SHIFTJIS_CHARSET
const unsigned char METER_DEFAULT_CHARSET = 1;      // DEFAULT_CHARSET

// The character set the meter font asks for under the ANSI code page: the
// Japanese one only where the system is Japanese. Asked for elsewhere, it
// may give a font without Latin letters, and the text shows as empty boxes.
unsigned char meterFontCharset(unsigned ansiCodePage);

// Top of the text line: a quarter of the height the text leaves spare.
int meterTextTop(int height, int textHeight);
