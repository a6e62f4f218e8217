// The byte routines the stub uses in place of a C runtime.
#pragma once

void copyBytes(void* destination, const void* source, unsigned count);
// True when the first count bytes are equal; stops at the first difference.
bool equalBytes(const void* a, const void* b, unsigned count);
void fillBytes(void* destination, unsigned char value, unsigned count);
// Zero fill of a secret about to be dropped: its stores are volatile, so the
// compiler keeps them even though nothing reads the bytes afterwards.
void wipeBytes(void* destination, unsigned count);
// Length of a NUL-terminated text.
unsigned textLength(const char* text);
