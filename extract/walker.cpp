// One extraction run: the archive read strictly front to back, each local
// entry taken from its own header as the walk meets it; central directory
// records are only stepped over, through the same read-ahead as the rest.
// A spanned set ends its walk at the first central header.
#include <windows.h>
#include "walker.h"
#include "aes_field.h"
#include "archive_reads.h"
#include "encryption_header.h"
#include "local_extra.h"
#include "entry_output.h"
#include "entry_stream.h"
#include "lzma_entry.h"
#include "name_rule.h"
#include "path_text.h"
#include "signatures.h"
#include "target_paths.h"
#include "messages.h"
#include "volumes.h"
#include "../catalogue/catalogue.h"
#include "../decode/aes_entry.h"
#include "../base/program_state.h"
#include "../base/recovery.h"
#include "../base/program_handles.h"
#include "../base/stub_header.h"
#include "../base/utf8.h"
#include "../base/file_system.h"

extern volatile StubHeader stubHeader;

const unsigned CENTRAL_RECORD_SIZE = 42;   // behind the signature
const unsigned CENTRAL_NAME_LENGTH = 24;   // offsets inside those 42 bytes
const unsigned CENTRAL_EXTRA_LENGTH = 26;
const unsigned CENTRAL_COMMENT_LENGTH = 28;
const unsigned END_RECORD_SIZE = 18;       // behind the signature
const unsigned ZIP64_LOCATOR_REST = 16;    // behind the signature
const int LOCAL_HEADER_READ_ERROR = 4;
const unsigned END_COMMENT_LENGTH = 16;

// A spanned set keeps its signatures and local headers whole: one that comes
// up short is at the end of a volume, and is read again from the next one.
static void readRecordStart(void* destination, unsigned count, int errorCode, int errorCodeOnNextDisk)
{
    if (!spannedArchive) {
        readArchive(destination, count, errorCode);
        return;
    }
    if (readArchiveBytes(destination, count)) return;
    switchToDisk(static_cast<uint16_t>(currentDisk + 1), exeVolumes);
    readArchive(destination, count, errorCodeOnNextDisk);
}

static uint16_t readLittle16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The stored name as UTF-16, every stored byte converted: from UTF-8 when
// bit 11 says so, else from the ANSI code page, as the system's own
// conversion reads it. With strict set, UTF_INVALID for bytes that do not
// decode (an overlong form, a surrogate) or are no character of that code
// page; else they become replacement characters, to be shown.
static int storedNameUnits(wchar_t* units, bool strict)
{
    int length = localEntryHeader.nameLength;
    if (localEntryHeader.gpFlags & GP_UTF8_NAME)
        return utf8ToUtf16(entryName, static_cast<unsigned>(length), units, MAX_ENTRY_NAME_LENGTH, !strict);
    if (length == 0) return 0;
    int count = MultiByteToWideChar(CP_ACP, strict ? MB_ERR_INVALID_CHARS : 0, entryName, length, units,
                                    MAX_ENTRY_NAME_LENGTH);
    return count > 0 ? count : UTF_INVALID;
}

// Nothing is created for an entry whose name could land outside the unzip
// folder, or that names no file: the whole run is refused. The rule sees the
// name as the wide calls would, so a NUL cannot end the name early. A safe
// name goes on as UTF-8, as every path inside the program; currentName
// holds it for messages, as far as it can be shown when it is unsafe.
static void takeEntryName()
{
    wchar_t units[MAX_ENTRY_NAME_LENGTH];
    int count = storedNameUnits(units, true);
    NameFault fault = count == UTF_INVALID ? NAME_NOT_UNICODE : entryNameFault(units, static_cast<unsigned>(count));
    if (fault != NAME_SAFE) {
        count = storedNameUnits(units, false);
        int shown = count == UTF_INVALID ? UTF_INVALID : utf16ToUtf8(units, count, currentName, NAME_BUFFER_SIZE - 1);
        currentName[shown == UTF_INVALID ? 0 : shown] = 0;
        reportNamed(MSG_UNSAFE_NAME, currentName);
    }
    int length = utf16ToUtf8(units, static_cast<unsigned>(count), entryName, NAME_BUFFER_SIZE - 1);
    if (length == UTF_INVALID) reportNamed(MSG_PATH_TOO_LONG, currentName);
    entryName[length] = 0;
    lstrcpynA(currentName, entryName, NAME_BUFFER_SIZE);
    // Windows 9x names files in its code page: a name it cannot hold exactly
    // would land under another name, with '?' for what it lacks.
    if (!isSystemPath(entryName)) reportNamed(MSG_UNSAFE_NAME, currentName);
}

static void processFolderEntry()
{
    createTargetFolders();
    // A folder stored as an empty deflated stream has bytes to step over;
    // other data of a folder entry stays where it is.
    if (entrySizes.uncompressed == 0) skipArchive(entrySizes.compressed);
}

// 1 when the held password fits the encrypted entry. A method 99 entry
// without a usable 0x9901 field is left to decodeEntry, which refuses its method.
static int passwordFits()
{
    if (aesField.strength) return readAesHeader();
    if (localEntryHeader.method == METHOD_AES) return 1;
    return readEncryptionHeader();
}

// The file is created first, and the question comes only when that finds
// the name taken: probing every name beforehand costs a search of the folder
// for each new file (the name is looked for without regard to case, which
// Wine does by reading the folder). A person sees the same as with the probe:
// the question for an existing file or folder only, at the same point of the
// run, before the password check and before anything is written.
static void processFileEntry()
{
    joinTargetPath();
    createTargetFolders();
    bool existing = !openNewOutputFile();
    if (existing && !confirmOverwrite()) {
        skipArchive(entrySizes.compressed);
        return;
    }
    archiveInput.remaining = entrySizes.compressed;
    if (entryEncrypted && !passwordFits())
        showMessageAndUnwind(catalogueEntry(storedPassword ? MSG_WRONG_PASSWORD : MSG_NO_PASSWORD));
    // An AES entry is kept only once its code holds: a new target too gets its data in a fresh file.
    if (existing || aesField.strength) openReplacementFile();
    decodeEntry();
}

// The extra field, read as far as the AES and ZIP64 fields are looked for:
// it sets aesField (a method 99 entry that is encrypted) and entrySizes.
static void readLocalExtraField()
{
    unsigned length = localEntryHeader.extraLength;
    unsigned char extra[AES_FIELD_SEARCH_SIZE];
    unsigned read = length < AES_FIELD_SEARCH_SIZE ? length : AES_FIELD_SEARCH_SIZE;
    readArchive(extra, read, LOCAL_HEADER_READ_ERROR);
    skipArchive(length - read);
    aesField.strength = 0;
    if (localEntryHeader.method == METHOD_AES && entryEncrypted) findAesField(extra, read, &aesField);
    if (!takeEntrySizes(localEntryHeader, extra, read, &entrySizes))
        showMessageAndUnwind(catalogueEntry(MSG_INVALID_HEADER));
}

static void processLocalEntry()
{
    readRecordStart(&localEntryHeader, sizeof localEntryHeader, 4, 3);
    entryEncrypted = (localEntryHeader.gpFlags & GP_ENCRYPTED) != 0;
    entryHasDescriptor = (localEntryHeader.gpFlags & GP_DATA_DESCRIPTOR) != 0;
    readEntryName(localEntryHeader.nameLength);
    readLocalExtraField();
    lstrcpynA(currentName, entryName, NAME_BUFFER_SIZE);
    takeEntryName();
    // A safe name is not empty.
    if (isPathSeparator(entryName[lstrlenA(entryName) - 1])) processFolderEntry();
    else processFileEntry();
    if (entryHasDescriptor) skipArchive(entrySizes.zip64 ? ZIP64_DATA_DESCRIPTOR_SIZE : DATA_DESCRIPTOR_SIZE);
}

static void skipCentralRecord()
{
    unsigned char record[CENTRAL_RECORD_SIZE];
    readArchive(record, CENTRAL_RECORD_SIZE, 6);
    readEntryName(readLittle16(record + CENTRAL_NAME_LENGTH));
    skipArchive(readLittle16(record + CENTRAL_EXTRA_LENGTH));
    skipArchive(readLittle16(record + CENTRAL_COMMENT_LENGTH));
}

// The ZIP64 end record gives the size of what follows its size field.
static void skipZip64EndRecord()
{
    unsigned char size[8];
    readArchive(size, sizeof size, 7);
    uint64_t rest = 0;
    for (unsigned i = sizeof size; i-- > 0;) rest = rest << 8 | size[i];
    skipArchive(rest);
}

static void readEndRecord()
{
    unsigned char record[END_RECORD_SIZE];
    readArchive(record, END_RECORD_SIZE, 7);
    skipArchive(readLittle16(record + END_COMMENT_LENGTH));
}

static void walkArchive()
{
    for (;;) {
        unsigned char signature[SIGNATURE_SIZE];
        readRecordStart(signature, SIGNATURE_SIZE, 9, 8);
        if (isSignature(signature, SIGNATURE_LOCAL)) {
            processLocalEntry();
        } else if (isSignature(signature, SIGNATURE_DESCRIPTOR)) {
            if (!spannedArchive) showMessageAndUnwind(catalogueEntry(MSG_INVALID_HEADER));
        } else if (isSignature(signature, SIGNATURE_CENTRAL)) {
            if (spannedArchive) return;
            skipCentralRecord();
        } else if (isSignature(signature, SIGNATURE_ZIP64_END) && !spannedArchive) {
            skipZip64EndRecord();
        } else if (isSignature(signature, SIGNATURE_ZIP64_LOCATOR) && !spannedArchive) {
            skipArchive(ZIP64_LOCATOR_REST);
        } else if (isSignature(signature, SIGNATURE_END_RECORD)) {
            readEndRecord();
            return;
        } else if (!isSignature(signature, SIGNATURE_SINGLE_VOLUME) && !spannedArchive) {
            showMessageAndUnwind(catalogueEntry(MSG_INVALID_HEADER));
        }
    }
}

// A spanned run starts again from disk 1, whose volume holds the archive
// data from its start unless it is the self-extractor itself.
static void positionInput()
{
    if (spannedArchive) {
        switchToDisk(1, exeVolumes);
        if (!exeVolumes) return;
    }
    if (!seekArchive(stubHeader.archiveOffset)) showMessageAndUnwind(catalogueEntry(MSG_IO_ERROR));
}

int runExtraction()
{
    runActive = true;
    // Armed in this frame: an unwind from anywhere below lands here with its code.
    volatile int code = armRecoveryPoint();
    SetCursor(waitCursor);
    if (code == 0) {
        // Every run counts from nothing, whoever started it.
        bytesDone = 0;
        meterMark = 0;
        filesDone = 0;
        forgetTargetFolders();
        positionInput();
        walkArchive();
    } else {
        // The keys of an AES entry that failed go with it.
        wipeAesEntry();
        releaseLzmaWindow();
        abandonOutputFile();
    }
    SetCursor(arrowCursor);
    disarmRecoveryPoint();
    runActive = false;
    return code;
}
