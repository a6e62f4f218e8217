/*
 * Decides which name the introduction shows, and how many name characters a formatted pattern
 * leaves room for.
 */
#include "dialog_texts.h"

static unsigned lengthOf(const char* text)
{
    unsigned length = 0;
    while (text[length]) ++length;
    return length;
}

const char* introductionName(const char* fileName, const char* standIn)
{
    return lengthOf(fileName) > INTRODUCTION_NAME_MAX ? standIn : fileName;
}

unsigned nameRoom(unsigned size, const char* pattern, unsigned otherLength)
{
    unsigned fixed = otherLength;
    for (const char* scan = pattern; *scan; ++scan) {
        if (scan[0] == '%' && scan[1] == 's')
            ++scan;
        else
            ++fixed;
    }
    // For "%s - %s", size 10 and otherLength 2: fixed is 5, leaving 4 characters.
    return fixed + 1 < size ? size - 1 - fixed : 0;
}
