/*
 * Converts between UTF-8 and UTF-16 by hand. decodeSequence reads one UTF-8 sequence by matching
 * its lead byte against a table of forms and then checking the decoded value's range. utf8ToUtf16
 * steps through the bytes with it and splits code points above U+FFFF into surrogate pairs, while
 * utf16ToUtf8 joins pairs back and writes one to four bytes. Both check the output against the
 * given capacity before writing, and write no terminator.
 */
#include "utf8.h"

const wchar_t REPLACEMENT_CHARACTER = 0xFFFD;

static bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the sequence at text[0..available), its length in
// *length; UTF_INVALID for anything but the shortest form of a scalar value.
static long decodeSequence(const unsigned char* text, unsigned available, unsigned* length)
{
    unsigned char lead = text[0];
    *length = 1;
    if (lead < 0x80) return lead;
    // The sequence's length, the lead's bits, and the least code point that needs that length.
    static const struct { unsigned char first, last, count, bits; long least; } FORMS[] = {
        {0xC0, 0xDF, 2, 0x1F, 0x80}, {0xE0, 0xEF, 3, 0x0F, 0x800}, {0xF0, 0xF4, 4, 0x07, 0x10000}};
    unsigned form = 0;
    while (form < 3 && !(lead >= FORMS[form].first && lead <= FORMS[form].last)) ++form;
    if (form == 3) return UTF_INVALID;
    unsigned count = FORMS[form].count;
    long point = lead & FORMS[form].bits, least = FORMS[form].least;
    if (count > available) return UTF_INVALID;
    for (unsigned i = 1; i < count; ++i) {
        if (!isContinuation(text[i])) return UTF_INVALID;
        point = point << 6 | (text[i] & 0x3F);
    }
    // These checks catch what the lead alone cannot: C0 80 decodes to 0, below the least value of
    // 0x80; ED A0 80 decodes to the surrogate 0xD800; and F4 90 80 80 decodes to 0x110000.
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return UTF_INVALID;
    *length = count;
    return point;
}

int utf8ToUtf16(const char* text, unsigned length, wchar_t* units, unsigned capacity, bool replaceInvalid)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    unsigned produced = 0;
    for (unsigned at = 0; at < length;) {
        unsigned taken;
        long point = decodeSequence(bytes + at, length - at, &taken);
        if (point == UTF_INVALID) {
            if (!replaceInvalid) return UTF_INVALID;
            point = REPLACEMENT_CHARACTER;
        }
        at += taken;
        unsigned needed = point >= 0x10000 ? 2 : 1;
        if (produced + needed > capacity) return UTF_INVALID;
        if (needed == 2) {
            // U+1F600 gives 0xF600 after the subtraction, so the high unit is 0xD800 + 0x3D =
            // 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
            point -= 0x10000;
            units[produced++] = static_cast<wchar_t>(0xD800 + (point >> 10));
            units[produced++] = static_cast<wchar_t>(0xDC00 + (point & 0x3FF));
        } else {
            units[produced++] = static_cast<wchar_t>(point);
        }
    }
    return static_cast<int>(produced);
}

int utf16ToUtf8(const wchar_t* units, unsigned count, char* text, unsigned capacity)
{
    unsigned produced = 0;
    for (unsigned at = 0; at < count; ++at) {
        unsigned long point = static_cast<unsigned long>(units[at]) & 0xFFFF;
        if (point >= 0xD800 && point <= 0xDBFF) {
            // A high surrogate at the end of the input reads a low of 0, which fails the range
            // test like any unit outside 0xDC00 to 0xDFFF.
            unsigned long low = at + 1 < count ? static_cast<unsigned long>(units[at + 1]) & 0xFFFF : 0;
            if (low < 0xDC00 || low > 0xDFFF) return UTF_INVALID;
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
            ++at;
        } else if (point >= 0xDC00 && point <= 0xDFFF) {
            return UTF_INVALID;
        }
        unsigned needed = point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
        if (produced + needed > capacity) return UTF_INVALID;
        if (needed == 1) {
            text[produced++] = static_cast<char>(point);
            continue;
        }
        static const unsigned char LEADS[] = {0, 0, 0xC0, 0xE0, 0xF0};
        text[produced] = static_cast<char>(LEADS[needed] | point >> (6 * (needed - 1)));
        for (unsigned i = 1; i < needed; ++i)
            text[produced + i] = static_cast<char>(0x80 | ((point >> (6 * (needed - 1 - i))) & 0x3F));
        produced += needed;
    }
    return static_cast<int>(produced);
}
