// Catalogue messages with an inserted name: formatted with wsprintfA, the
// name cut so that the text always fits its buffer.
#pragma once
#include <stdint.h>

// Catalogue text number with name in its %s and up to two numbers after it.
void formatNamed(char* destination, unsigned size, unsigned number, const char* name,
                 uint32_t first = 0, uint32_t second = 0);
// The same into messageBuffer, then the error box and an unwind with UNWIND_FAIL.
[[noreturn]] void reportNamed(unsigned number, const char* name, uint32_t first = 0, uint32_t second = 0);
