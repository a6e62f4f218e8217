#include "bytes.h"

// Pure, so the decoder can use them natively too. In the stub this file is
// built with -fno-builtin and -fno-tree-loop-distribute-patterns: the loops
// below must never become calls to memcpy or memset, which call them in turn
// (compiler_support.cpp).

void copyBytes(void* destination, const void* source, unsigned count)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    while (count--) *to++ = *from++;
}

bool equalBytes(const void* a, const void* b, unsigned count)
{
    const unsigned char* left = static_cast<const unsigned char*>(a);
    const unsigned char* right = static_cast<const unsigned char*>(b);
    for (; count; --count)
        if (*left++ != *right++) return false;
    return true;
}

void fillBytes(void* destination, unsigned char value, unsigned count)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    while (count--) *to++ = value;
}

void wipeBytes(void* destination, unsigned count)
{
    volatile unsigned char* to = static_cast<volatile unsigned char*>(destination);
    while (count--) *to++ = 0;
}

unsigned textLength(const char* text)
{
    unsigned length = 0;
    while (text[length]) ++length;
    return length;
}
