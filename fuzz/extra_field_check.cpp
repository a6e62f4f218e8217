// The stub's half of the zip records fuzzer: the input as a local entry's
// size fields and extra field. A marked size comes from the ZIP64 field or
// the header is refused; an unmarked one stays as the header has it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "extract/local_extra.h"

#define check(condition) \
    ((condition) ? void(0) \
                 : (std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__), \
                    std::abort()))

void takeAsExtraField(const uint8_t* data, size_t size)
{
    if (size < 1) return;
    // The first byte marks the sizes, the rest is the extra field.
    LocalEntryHeader header = {};
    header.compressedSize = data[0] & 1 ? ZIP64_SIZE_MARK : 1000;
    header.uncompressedSize = data[0] & 2 ? ZIP64_SIZE_MARK : 2000;
    EntrySizes sizes = {};
    bool taken = takeEntrySizes(header, data + 1, unsigned(size - 1), &sizes);
    if (taken && !(data[0] & 1)) check(sizes.compressed == 1000);
    if (taken && !(data[0] & 2)) check(sizes.uncompressed == 2000);
    if ((data[0] & 3) && !sizes.zip64) check(!taken);
}
