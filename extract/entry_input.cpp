// The archive file's reads: records and skips for the walker, and the
// refills of ArchiveInput::buffer that never pass an entry's end.
#include <windows.h>
#include "archive_reads.h"
#include "entry_stream.h"
#include "entry_output.h"
#include "../decode/zip_cipher.h"
#include "volumes.h"
#include "../base/program_state.h"

const uint32_t LONGEST_RELATIVE_SEEK = 0x7FFFFFFF;

void readArchive(void* destination, unsigned count, int errorCode)
{
    if (_lread(archiveInput.file, destination, count) != count) readError(errorCode);
}

void skipArchive(uint32_t count)
{
    // _llseek moves by a signed distance. A skip too far for it could only
    // end beyond the end of the file anyway, and must never turn into a
    // move backwards: it goes to the end, where the next read comes up
    // short as after any skip past the end.
    if (count > LONGEST_RELATIVE_SEEK) _llseek(archiveInput.file, 0, FILE_END);
    else if (count > 0) _llseek(archiveInput.file, static_cast<LONG>(count), FILE_CURRENT);
}

// One read of the entry's data. Short means a damaged or truncated archive,
// except in a spanned set, where the volume has ended inside the data: what
// it gave is this chunk, the rest comes from the next disk. An empty chunk
// is asked for again there, and whatever arrives is taken.
static uint32_t readDataChunk(uint32_t wanted)
{
    UINT got = _lread(archiveInput.file, archiveInput.buffer, wanted);
    if (got == wanted) return got;
    if (!spannedArchive || got == static_cast<UINT>(HFILE_ERROR)) readError(2);
    switchToDisk(static_cast<uint16_t>(currentDisk + 1), exeVolumes);
    if (got == 0) got = _lread(archiveInput.file, archiveInput.buffer, wanted);
    if (got == static_cast<UINT>(HFILE_ERROR)) readError(2);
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
    // The keys run on from the password check through every refill of the entry.
    if (entryEncrypted) decryptBytes(archiveInput.buffer, got);
    archiveInput.cursor = archiveInput.buffer;
    // nextByte takes the first byte right away.
    archiveInput.available = static_cast<int32_t>(got) - 1;
    return got;
}
