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
