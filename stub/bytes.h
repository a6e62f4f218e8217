// The byte routines the stub uses in place of a C runtime.
#pragma once

void copyBytes(void* destination, const void* source, unsigned count);
// True when the first count bytes are equal; stops at the first difference.
bool equalBytes(const void* a, const void* b, unsigned count);
void fillBytes(void* destination, unsigned char value, unsigned count);
// Length of a NUL-terminated text.
unsigned textLength(const char* text);
