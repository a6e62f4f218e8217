// The functions the compiler emits calls to for struct copies and
// zero-filled locals; without a C runtime the stub supplies them. Built with
// -fno-builtin and -fno-tree-loop-distribute-patterns so that the loops below
// are never turned back into calls to themselves.
#include "bytes.h"

extern "C" void* memcpy(void* destination, const void* source, unsigned count)
{
    copyBytes(destination, source, count);
    return destination;
}

extern "C" void* memmove(void* destination, const void* source, unsigned count)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        while (count--) *to++ = *from++;
    } else {
        while (count) { --count; to[count] = from[count]; }
    }
    return destination;
}

extern "C" void* memset(void* destination, int value, unsigned count)
{
    fillBytes(destination, static_cast<unsigned char>(value), count);
    return destination;
}

extern "C" int memcmp(const void* a, const void* b, unsigned count)
{
    const unsigned char* left = static_cast<const unsigned char*>(a);
    const unsigned char* right = static_cast<const unsigned char*>(b);
    for (; count; --count, ++left, ++right)
        if (*left != *right) return *left < *right ? -1 : 1;
    return 0;
}
