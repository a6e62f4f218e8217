#include "stub_header.h"

// Patched by the builder after the stub is built. Volatile, so every field is
// read from the loaded image and never folded into a build-time constant.
// completeMark stays 0 here: a bare stub is an incomplete self-extractor.
volatile StubHeader stubHeader = {{STUB_MAGIC_BYTES}, 0, 0, 0, 0, 0, 0, {0}, 0, {0}, 0};

bool needsNtFamily(uint32_t flags)
{
    return (flags & (SFX_ZIP64_END | SFX_LARGE_ENTRY)) != 0;
}
