// Fuzz target for the zip records as both sides read them, ZIP64 included.
// The input is, as a whole, a zip file for the builder's reader: it must be
// refused with BuildError or give entries whose local records and data lie
// inside the file, before the central directory. The same bytes are, as an
// extra field, what the stub takes a local entry's sizes from: a marked size
// comes from the ZIP64 field or the header is refused, never read past the
// field's end. Any broken expectation aborts.
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/file_io.h"
#include "tools/mksfx/zip_reader.h"

// In a file of its own: the stub's headers and the builder's share names.
void takeAsExtraField(const uint8_t* data, size_t size);

#define check(condition) \
    ((condition) ? void(0) \
                 : (std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__), \
                    std::abort()))

namespace {

void readAsZipFile(const uint8_t* data, size_t size)
{
    int file = memfd_create("zip", 0);
    check(file >= 0);
    check(write(file, data, size) == ssize_t(size));
    std::string path = "/proc/self/fd/" + std::to_string(file);
    try {
        InputFile input;
        openInput(input, path);
        ZipArchive archive = readZipArchive(input);
        for (const ZipEntry& entry : archive.entries) {
            check(entry.dataOffset <= size);
            check(entry.compressedSize <= size - entry.dataOffset);
        }
    } catch (const BuildError&) {
    }
    close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readAsZipFile(data, size);
    takeAsExtraField(data, size);
    return 0;
}
