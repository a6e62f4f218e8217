// The archive file's reads: records and skips for the walker, and the
// refills of an entry's data, all served from one read-ahead in
// ArchiveInput::buffer that the records and entries share.
#include <windows.h>
#include "archive_reads.h"
#include "entry_stream.h"
#include "entry_output.h"
#include "aes_field.h"
#include "../decode/aes_entry.h"
#include "../decode/zip_cipher.h"
#include "volumes.h"
#include "../base/program_state.h"
#include "../base/bytes.h"
#include "../base/file_system.h"

const uint64_t LONGEST_RELATIVE_SEEK = INT64_MAX;
const int DATA_READ_ERROR = 2;

// The bytes read from the file and not yet taken: they start at readPoint
// inside ArchiveInput::buffer. The file's position is always just behind
// them, so a move of the position elsewhere must drop them.
static unsigned char* readPoint;
static uint32_t readAhead;

void dropReadAhead()
{
    readAhead = 0;
}

// One read of up to IO_CHUNK_SIZE bytes into the empty read-ahead. Returns
// the bytes got: fewer than asked only at the file's end; IO_FAILED when
// the read failed.
static UINT fillReadAhead()
{
    UINT got = static_cast<UINT>(readFromFile(archiveInput.file, archiveInput.buffer, IO_CHUNK_SIZE));
    readPoint = archiveInput.buffer;
    readAhead = got == static_cast<UINT>(IO_FAILED) ? 0 : got;
    return got;
}

// Copies up to count of the bytes read ahead to `to`; returns how many.
static unsigned takeReadAhead(unsigned char* to, unsigned count)
{
    unsigned piece = count < readAhead ? count : readAhead;
    copyBytes(to, readPoint, piece);
    readPoint += piece;
    readAhead -= piece;
    return piece;
}

bool readArchiveBytes(void* destination, unsigned count)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    while (count > 0) {
        if (readAhead == 0) {
            UINT got = fillReadAhead();
            if (got == 0 || got == static_cast<UINT>(IO_FAILED)) return false;
        }
        unsigned piece = takeReadAhead(to, count);
        to += piece;
        count -= piece;
    }
    return true;
}

void readArchive(void* destination, unsigned count, int errorCode)
{
    if (!readArchiveBytes(destination, count)) readError(errorCode);
}

void skipArchive(uint64_t count)
{
    if (count <= readAhead) {
        readPoint += count;
        readAhead -= static_cast<uint32_t>(count);
        return;
    }
    // A real jump: past everything read ahead, on from the file's position.
    count -= readAhead;
    readAhead = 0;
    // A seek moves by a signed distance. A skip too far for it, or for the
    // system (past 4 GiB on Windows 9x), could only end beyond the end of
    // the file anyway, and must never turn into a move backwards: it goes to
    // the end, where the next read comes up short as after any skip past the end.
    if (count > LONGEST_RELATIVE_SEEK ||
        seekFile(archiveInput.file, static_cast<FilePosition>(count), FS_FROM_CURRENT) == SEEK_FAILED)
        seekFile(archiveInput.file, 0, FS_FROM_END);
}

bool seekArchive(uint64_t offset)
{
    readAhead = 0;
    return seekFile(archiveInput.file, static_cast<FilePosition>(offset), FS_FROM_START) ==
           static_cast<FilePosition>(offset);
}

// Makes sure the read-ahead holds bytes of the entry's data. The file ends
// inside the data: in a normal archive that is read error 2 once the bytes
// before the end are used up; in a spanned set the volume has ended there
// and the data runs on from the start of the next disk's volume, whatever
// that gives (nothing at all ends the entry's input).
static bool haveEntryBytes()
{
    if (readAhead > 0) return true;
    UINT got = fillReadAhead();
    if (got > 0 && got != static_cast<UINT>(IO_FAILED)) return true;
    if (!spannedArchive || got == static_cast<UINT>(IO_FAILED)) readError(DATA_READ_ERROR);
    switchToDisk(static_cast<uint16_t>(currentDisk + 1), exeVolumes);
    got = fillReadAhead();
    if (got == static_cast<UINT>(IO_FAILED)) readError(DATA_READ_ERROR);
    return got > 0;
}

uint32_t refillInput()
{
    if (archiveInput.remaining == 0 || !haveEntryBytes()) {
        archiveInput.available = 0;
        return 0;
    }
    uint32_t got = archiveInput.remaining < readAhead ? static_cast<uint32_t>(archiveInput.remaining) : readAhead;
    unsigned char* data = readPoint;
    readPoint += got;
    readAhead -= got;
    archiveInput.remaining -= got;
    // The keys run on from the password check through every refill of the
    // entry; these bytes are the entry's alone, decrypted where they lie.
    if (aesField.strength) aesDecryptBytes(data, got);
    else if (entryEncrypted) decryptBytes(data, got);
    archiveInput.cursor = data;
    // nextByte takes the first byte right away.
    archiveInput.available = static_cast<int32_t>(got) - 1;
    return got;
}

void readEntryData(void* destination, unsigned count)
{
    unsigned char* to = static_cast<unsigned char*>(destination);
    while (count > 0) {
        if (!haveEntryBytes()) readError(DATA_READ_ERROR);
        unsigned piece = takeReadAhead(to, count);
        to += piece;
        count -= piece;
    }
}
