#include "bounded_text.h"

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
