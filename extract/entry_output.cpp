// The file side of an entry: the output file's life from creation to the
// CRC compare, the progress it drives, and the read and write error reports.
#include <windows.h>
#include "entry_output.h"
#include "aes_field.h"
#include "archive_reads.h"
#include "encryption_header.h"
#include "entry_stream.h"
#include "lzma_entry.h"
#include "../decode/crc32.h"
#include "dos_time.h"
#include "messages.h"
#include "path_text.h"
#include "target_paths.h"
#include "target_replacement.h"
#include "front_end.h"
#include "../catalogue/catalogue.h"
#include "../decode/inflate.h"
#include "../base/boxes.h"
#include "../base/file_system.h"
#include "../base/program_state.h"
#include "../base/recovery.h"

const uint32_t METER_STEP = 65536;         // bytes of output between two meter updates
// bytesDone counts output in whole units of this size, as when output was
// written 2,048 bytes at a time and only full buffers counted: the meter and
// the dialog's timer see the same figures as then, though writes are larger.
const uint32_t PROGRESS_UNIT = 2048;
static_assert(IO_CHUNK_SIZE % PROGRESS_UNIT == 0, "a full output buffer counts whole");
const unsigned READ_CODE_ROOM = 16;        // " <%d>" behind the read error text
const uint32_t CRC_PRESET = 0xFFFFFFFF;

void checkWrite(int written, unsigned expected)
{
    if (written < 0 || static_cast<unsigned>(written) < expected) reportNamed(MSG_WRITE_ERROR, currentName);
    if (frontEnd->keepAlive()) unwind(UNWIND_FAIL);
}

// Counts the whole progress units of the bytes collected, and moves the
// meter when METER_STEP more have been counted since it last moved.
static void countProgress()
{
    bytesDone += entryOutput.count - entryOutput.count % PROGRESS_UNIT;
    if (bytesDone - meterMark >= METER_STEP) {
        meterMark = bytesDone;
        frontEnd->showProgress();
    }
}

// Writes the bytes collected in EntryOutput::buffer, after the CRC has run
// over them, and gives the user interface its turn.
static void writeCollected()
{
    crcUpdate(entryOutput.buffer, entryOutput.count);
    checkWrite(writeToFile(entryOutput.file, entryOutput.buffer, entryOutput.count), entryOutput.count);
    entryOutput.written += entryOutput.count;
}

void flushOutputToFile()
{
    countProgress();
    writeCollected();
    entryOutput.cursor = entryOutput.buffer;
    entryOutput.count = 0;
}

void formatUnzipping(char* destination, unsigned size)
{
    formatNamed(destination, size, MSG_UNZIPPING, fileNamePart(currentName));
}

// The current entry's output file while it is open, and whether an unwind
// deletes it. A new target goes only until its bytes start to flow, so that a
// failed password check leaves no file, as when files were created after it;
// from then on it stays as far as it was written. A fresh file beside the
// target always goes, and so does the target when this run created it empty
// to hold the name for the fresh file: an existing target stays as it was.
static const char* outputPath;
static bool replacingTarget;
static bool deleteOnUnwind;
static bool targetCreatedEmpty;
static char freshPath[NAME_BUFFER_SIZE];

static void takeOutputFile(FileHandle file, const char* path, bool replacing)
{
    entryOutput.file = file;
    outputPath = path;
    replacingTarget = replacing;
    deleteOnUnwind = true;
}

bool openNewOutputFile()
{
    lstrcpynA(currentName, entryName, NAME_BUFFER_SIZE);
    targetCreatedEmpty = false;
    // What FS_CREATE asks for, but only where no file of that name is.
    FileHandle file = openFile(entryName, FS_CREATE_NEW);
    if (file != FILE_FAILED) {
        takeOutputFile(file, entryName, false);
        return true;
    }
    // Asking only now, when the creation has failed, costs nothing for new files.
    if (pathExists(entryName, 0)) return false;
    reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
}

void openReplacementFile()
{
    if (entryOutput.file != NO_FILE) {
        // The target is the empty file openNewOutputFile made: it keeps the
        // name while the data goes to the fresh file.
        closeFile(entryOutput.file);
        entryOutput.file = NO_FILE;
        targetCreatedEmpty = true;
        takeOwnTarget();
    } else {
        checkReplaceableTarget();
    }
    FileHandle file = createFreshFile(freshPath);
    if (file == FILE_FAILED) {
        if (targetCreatedEmpty) deleteNamedFile(entryName);
        reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
    }
    takeOutputFile(file, freshPath, true);
}

void abandonOutputFile()
{
    if (entryOutput.file == NO_FILE) return;
    closeFile(entryOutput.file);
    entryOutput.file = NO_FILE;
    if (deleteOnUnwind) deleteNamedFile(outputPath);
    if (targetCreatedEmpty) deleteNamedFile(entryName);
}

// The entry's DOS time as creation, access and write time, each field
// clamped into its range. A day beyond its month's end (31 April) becomes the
// month's last day: the conversion would refuse it on one system and roll
// it into the next month on another. Should the conversion still fail, the
// file keeps the time it was written at.
static void setEntryFileTime(HANDLE file)
{
    WORD date = clampDayToMonth(clampDosDate(localEntryHeader.modDate));
    WORD time = clampDosTime(localEntryHeader.modTime);
    FILETIME local, universal;
    if (!DosDateTimeToFileTime(date, time, &local)) return;
    LocalFileTimeToFileTime(&local, &universal);
    SetFileTime(file, &universal, &universal, &universal);
}

// The target's times once the fresh file is in its place: ReplaceFile
// gives it the old file's creation time.
static void setTargetFileTime()
{
    FileHandle target = openFile(entryName, FS_WRITE_EXISTING);
    if (target == FILE_FAILED) return;
    setEntryFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(target)));
    closeFile(target);
}

// An AES entry's code covers its bytes, not its header: a deflate stream that
// ends before its data does points to a changed method or size.
static bool streamEndsWithData()
{
    return archiveInput.remaining == 0 && archiveInput.available <= 0 && unusedInputBytes() == 0;
}

// Stored data goes to the output a refill at a time.
static void copyStored()
{
    for (uint32_t got; (got = refillInput()) > 0;) {
        archiveInput.available = 0;
        putOutputBytes(archiveInput.cursor, got);
    }
}

void decodeEntry()
{
    entryOutput.crc = CRC_PRESET;
    archiveInput.available = 0;
    entryOutput.count = 0;
    entryOutput.written = 0;
    entryOutput.cursor = entryOutput.buffer;
    // From here on a new target stays as far as it is written.
    deleteOnUnwind = replacingTarget;
    int streamResult = INFLATE_OK;
    // An AES entry's header names method 99; its field names the method under it.
    uint16_t method = aesField.strength ? aesField.method : localEntryHeader.method;
    if (archiveInput.remaining > 0) {
        if (method == METHOD_STORED) {
            frontEnd->showEntryStart();
            copyStored();
        } else if (method == METHOD_DEFLATED) {
            frontEnd->showEntryStart();
            streamResult = decodeStream();
            if (aesField.strength && streamResult == INFLATE_OK && !streamEndsWithData())
                streamResult = INFLATE_BAD_DATA;
        } else if (method == METHOD_LZMA) {
            frontEnd->showEntryStart();
            streamResult = decodeLzmaEntry();
        } else {
            showMessageAndUnwind(catalogueEntry(MSG_UNSUPPORTED_METHOD));
        }
        // A stream that ended before its compressed size leaves the archive
        // inside the entry's data; the walk goes on behind it. An AES entry's
        // code covers all of its data, so the rest is read, not stepped over.
        if (aesField.strength)
            while (refillInput() > 0) {}
        else
            skipArchive(archiveInput.remaining);
        archiveInput.remaining = 0;
    }
    bool authentic = !aesField.strength || checkAesAuthCode();
    ++filesDone;
    if (entryOutput.count > 0) {
        countProgress();
        writeCollected();
    }
    setEntryFileTime(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(entryOutput.file)));
    closeFile(entryOutput.file);
    entryOutput.file = NO_FILE;
    // A stream that failed, or output of another size than the header's, is
    // damaged even when the CRC happens to match (an empty file has CRC 0).
    // An AE-2 entry stores no CRC; its authentication code stands for it.
    uint32_t crc = ~entryOutput.crc;
    bool crcStored = !aesField.strength || aesField.version == AES_VERSION_AE1;
    bool crcWrong = crcStored && crc != localEntryHeader.crc32;
    bool damaged = streamResult != INFLATE_OK || entryOutput.written != entrySizes.uncompressed ||
                   crcWrong || !authentic;
    // A fresh file takes the target's place only after every check passed.
    if (replacingTarget) {
        if (!damaged && replaceTarget(freshPath)) {
            setTargetFileTime();
        } else {
            deleteNamedFile(freshPath);
            if (targetCreatedEmpty) deleteNamedFile(entryName);
            if (!damaged) reportNamed(MSG_CANNOT_CREATE_FILE, currentName);
        }
    }
    // An AES entry's CRC names the fault only when its code held (AE-1);
    // otherwise the code's check failed, and no CRC is worth quoting.
    if (damaged && aesField.strength && !(crcWrong && authentic))
        reportNamed(MSG_AUTHENTICATION_FAILED, currentName);
    if (damaged) reportNamed(MSG_BAD_CRC, currentName, crc, localEntryHeader.crc32);
    logLine(currentName);
    frontEnd->fileWritten();
}

void readEntryName(unsigned length)
{
    if (length > MAX_ENTRY_NAME_LENGTH) showMessageAndUnwind(catalogueEntry(MSG_NAME_TOO_LONG));
    readArchive(entryName, length, 1);
    entryName[length] = 0;
}

void readError(int code)
{
    formatNamed(messageBuffer, MESSAGE_BUFFER_SIZE - READ_CODE_ROOM, MSG_READ_ERROR, ownPath);
    wsprintfA(messageBuffer + lstrlenA(messageBuffer), " <%d>", code);
    showMessageAndUnwind(messageBuffer);
}
