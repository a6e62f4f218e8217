#include <windows.h>
#include "container.h"
#include "../base/stub_header.h"
#include "../base/program_state.h"
#include "../extract/extract_state.h"
#include "../base/recovery.h"
#include "settings_block.h"
#include "../catalogue/catalogue.h"
#include "../decode/crc32.h"
#include "../extract/signatures.h"
#include "../extract/volumes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"

extern volatile StubHeader stubHeader;

void openOwnFile()
{
    archiveInput.file = openFile(ownPath, FS_READ_DENY_WRITE);
    if (archiveInput.file == FILE_FAILED) {
        archiveInput.file = NO_FILE;
        reportHeaderCorrupt();
    }
}

// Reads count bytes at position of the archive file; false when they are not all there.
static bool readOwnFileAt(uint64_t position, void* bytes, unsigned count)
{
    return seekFile(archiveInput.file, static_cast<FilePosition>(position), FS_FROM_START) ==
               static_cast<FilePosition>(position) &&
           readFromFile(archiveInput.file, bytes, count) == static_cast<int>(count);
}

// Position of the magic in block[0..length), or length when it is absent.
static uint32_t findMagic(const unsigned char* block, uint32_t length)
{
    // The magic is read from the loaded record, so the image holds it once.
    unsigned char magic[STUB_MAGIC_SIZE];
    for (unsigned i = 0; i < STUB_MAGIC_SIZE; ++i) magic[i] = stubHeader.magic[i];
    if (length < STUB_MAGIC_SIZE) return length;
    for (uint32_t position = 0; position <= length - STUB_MAGIC_SIZE; ++position)
        if (equalBytes(block + position, magic, STUB_MAGIC_SIZE)) return position;
    return length;
}

void verifyStubChecksum(uint32_t length, uint32_t expected)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length);
    unsigned char* block = handle ? static_cast<unsigned char*>(GlobalLock(handle)) : 0;
    if (!block) reportHeaderCorrupt();
    if (length == 0 || !readOwnFileAt(0, block, length)) reportHeaderCorrupt();

    uint32_t magicAt = findMagic(block, length);
    if (magicAt == length) reportHeaderCorrupt();
    // The checksum counts its own field as zero; the field may run past a
    // magic found at the very end, so clear only what lies inside the block.
    for (uint32_t i = magicAt + STUB_OFFSET_STUB_CRC; i < magicAt + STUB_OFFSET_STUB_CRC + 4 && i < length; ++i)
        block[i] = 0;

    uint32_t start = 0;
    if (stubHeader.flags & SFX_CRC_AFTER_HEADERS) {
        if (length < DOS_LFANEW_OFFSET + 4) reportHeaderCorrupt();
        uint32_t lfanew;
        copyBytes(&lfanew, block + DOS_LFANEW_OFFSET, 4);
        start = lfanew + PE_HEADERS_SIZE;
        if (start < lfanew || start > length) reportHeaderCorrupt();
    }
    entryOutput.crc = 0xFFFFFFFF;
    crcUpdate(block + start, length - start);
    entryOutput.crc = ~entryOutput.crc;
    if (entryOutput.crc != expected) reportHeaderCorrupt();

    GlobalUnlock(handle);
    GlobalFree(handle);
}

void readSettingsBlock()
{
    uint32_t settingsOffset = stubHeader.settingsOffset;
    if (settingsOffset == 0) return;
    uint32_t archiveOffset = stubHeader.archiveOffset;
    // A block that claims more than it may hold is cut to the first
    // SETTINGS_BLOCK_MAX bytes, like its over-long strings.
    uint32_t length = archiveOffset - settingsOffset;
    if (archiveOffset < settingsOffset) reportHeaderCorrupt();
    if (length > SETTINGS_BLOCK_MAX) length = SETTINGS_BLOCK_MAX;
    // The block lies in the self-extractor on disk 1, whatever disk is in the drive now.
    if (spannedArchive) switchToDisk(1, true);

    static char block[SETTINGS_BLOCK_MAX];
    if (!readOwnFileAt(settingsOffset, block, length)) reportHeaderCorrupt();

    char* message = reinterpret_cast<char*>(LocalAlloc(LMEM_ZEROINIT, STARTUP_TEXT_SIZE));
    if (!message) reportHeaderCorrupt();
    if (splitSettingsBlock(block, length, stubHeader.flags, message)) {
        startupText = message;
    } else {
        LocalFree(reinterpret_cast<HLOCAL>(message));
    }
}

const unsigned ZIP64_LOCATOR_SIZE = 20;
const unsigned LOCATOR_OFFSET_FIELD = 8;  // where the locator holds the ZIP64 end record's offset

// With SFX_ZIP64_END: endRecordOffset gives the end record's distance from
// the end of the file, and the ZIP64 locator right in front of the record
// must point at a ZIP64 end record. Where the end record lies; 0 when the
// records are not there.
static uint64_t findZip64EndRecord()
{
    FilePosition size = seekFile(archiveInput.file, 0, FS_FROM_END);
    uint32_t distance = stubHeader.endRecordOffset;
    if (size == SEEK_FAILED || size < static_cast<FilePosition>(distance) + ZIP64_LOCATOR_SIZE) return 0;
    uint64_t endRecord = static_cast<uint64_t>(size) - distance;
    unsigned char locator[ZIP64_LOCATOR_SIZE];
    unsigned char signature[SIGNATURE_SIZE];
    if (!readOwnFileAt(endRecord - ZIP64_LOCATOR_SIZE, locator, ZIP64_LOCATOR_SIZE) ||
        !isSignature(locator, SIGNATURE_ZIP64_LOCATOR))
        return 0;
    uint64_t zip64End = 0;
    copyBytes(&zip64End, locator + LOCATOR_OFFSET_FIELD, sizeof zip64End);
    if (!readOwnFileAt(zip64End, signature, SIGNATURE_SIZE) || !isSignature(signature, SIGNATURE_ZIP64_END)) return 0;
    return endRecord;
}

void verifyEndRecord()
{
    uint64_t offset = stubHeader.endRecordOffset;
    if (stubHeader.flags & SFX_ZIP64_END) offset = findZip64EndRecord();
    unsigned char bytes[SIGNATURE_SIZE];
    if (offset == 0 || !readOwnFileAt(offset, bytes, SIGNATURE_SIZE) || !isSignature(bytes, SIGNATURE_END_RECORD))
        showMessageAndUnwind(catalogueEntry(MSG_DAMAGED));
}

bool verifyEntryPoint()
{
    unsigned char* headers = reinterpret_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, PE_HEADERS_SIZE));
    if (!headers) return false;
    bool matches = false;
    FileHandle file = openFile(ownPath, FS_READ_SHARED);
    if (file != FILE_FAILED) {
        uint32_t lfanew = 0;
        uint32_t entryPoint = 0;
        if (readFromFile(file, headers, 64) == 64) {
            copyBytes(&lfanew, headers + DOS_LFANEW_OFFSET, 4);
            if (seekFile(file, static_cast<FilePosition>(lfanew), FS_FROM_START) == static_cast<FilePosition>(lfanew) &&
                readFromFile(file, headers, PE_HEADERS_SIZE) == PE_HEADERS_SIZE) {
                copyBytes(&entryPoint, headers + PE_ENTRY_POINT_OFFSET, 4);
                matches = entryPoint == stubHeader.entryPointRva;
            }
        }
        closeFile(file);
    }
    LocalFree(reinterpret_cast<HLOCAL>(headers));
    return matches;
}
