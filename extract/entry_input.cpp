// The archive side of an entry's data: refills of ArchiveInput::buffer,
// never past the entry's end.
#include <windows.h>
#include "entry_stream.h"
#include "entry_output.h"

// One read of the entry's data. Short means a damaged or truncated archive.
// (A spanned archive will change volume here instead when a volume ends
// inside the data.)
static uint32_t readDataChunk(uint32_t wanted)
{
    UINT got = _lread(archiveInput.file, archiveInput.buffer, wanted);
    if (got != wanted) readError(2);
    return got;
}

uint32_t refillInput()
{
    if (archiveInput.remaining == 0) {
        archiveInput.available = 0;
        return 0;
    }
    uint32_t wanted = archiveInput.remaining < IO_CHUNK_SIZE ? archiveInput.remaining : IO_CHUNK_SIZE;
    uint32_t got = readDataChunk(wanted);
    archiveInput.remaining -= got;
    archiveInput.cursor = archiveInput.buffer;
    // nextByte takes the first byte right away.
    archiveInput.available = static_cast<int32_t>(got) - 1;
    return got;
}
