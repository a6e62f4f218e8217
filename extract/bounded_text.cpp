#include "bounded_text.h"
#include "../base/program_state.h"

const unsigned WIDEST_CONVERSION = 11;

int insertRoom(const char* format, unsigned size)
{
    unsigned length = 0, conversions = 0;
    for (; format[length]; ++length)
        if (format[length] == '%') ++conversions;
    // The name's "%s" leaves no characters of its own in the result; every
    // other conversion is counted with its characters and at its widest.
    unsigned nameConversion = conversions > 0 ? 2 : 0;
    unsigned fixed = length - nameConversion + (conversions > 0 ? conversions - 1 : 0) * WIDEST_CONVERSION + 1;
    return size >= fixed ? static_cast<int>(size - fixed) : -1;
}

void copyTextCut(char* destination, const char* source, unsigned maxLength)
{
    unsigned i = 0;
    for (; i < maxLength && source[i]; ++i) destination[i] = source[i];
    destination[i] = 0;
}

unsigned shownNameLength(const char* text, unsigned maxLength)
{
    unsigned units = 0;
    unsigned i = 0;
    for (; i < maxLength && text[i]; ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;
        units += byte >= 0xF0 ? 2 : 1;  // four bytes: a surrogate pair
        if (units > PATH_CHARACTER_LIMIT) break;
    }
    return i;
}
