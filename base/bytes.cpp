#include "bytes.h"

// Pure, so the decoder can use them natively too. In the stub this file is
// built with -fno-builtin and -fno-tree-loop-distribute-patterns: the loops
// below must never become calls to memcpy or memset, which call them in turn
// (compiler_support.cpp).

void copyBytes(void* destination, const void* source, unsigned count)
{
#if defined(__i386__)
    // The string move copies a whole run in one instruction, many bytes a
    // cycle; the loop below moves one byte per turn, and every decoded byte
    // passes through here on its way to the output buffer.
    __asm__ volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
#else
    // Natively the C library is there; its copy is what a string move is in
    // the stub, so the benchmarks weigh the decoder, not a byte loop.
    __builtin_memmove(destination, source, count);
#endif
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
