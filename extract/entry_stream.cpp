/*
 * Holds the engine's shared state and the two stream ends the decoder calls. nextByteAfterBuffer
 * supplies one more input byte once the buffer is spent, and putOutputBytes fills the output
 * buffer and flushes it at every IO_CHUNK_SIZE bytes counted. decodeIntoMemory points both ends at
 * caller memory for one decodeStream call, so that flushOutput only resets the count and no input
 * is refilled.
 */
#include "entry_stream.h"
#include "../decode/inflate.h"
#include "../base/bytes.h"

ArchiveInput archiveInput;
EntryOutput entryOutput;
LocalEntryHeader localEntryHeader;
EntrySizes entrySizes;

uint64_t bytesDone;
uint64_t meterMark;
uint32_t filesDone;

char entryName[NAME_BUFFER_SIZE];
char currentName[NAME_BUFFER_SIZE];
bool entryEncrypted;
bool entryHasDescriptor;
bool runActive;

// In memory mode: the end of the caller's destination block. Output that
// would pass it is dropped.
static unsigned char* memoryOutputEnd;

uint32_t nextByteAfterBuffer(uint16_t* byte)
{
    // A packed block is all the input there is: never read on into whatever
    // entry the archive input last served.
    if (entryOutput.memoryMode) {
        archiveInput.available = 0;
        return 0;
    }
    if (refillInput() == 0) return 0;
    *byte = *archiveInput.cursor++;
    return 8;
}

void putOutputBytes(const unsigned char* bytes, unsigned length)
{
    while (length > 0) {
        unsigned piece = IO_CHUNK_SIZE - entryOutput.count;
        if (piece > length) piece = length;
        unsigned copied = piece;
        // In memory mode the copy is cut to the room left before memoryOutputEnd.
        if (entryOutput.memoryMode) {
            unsigned room = unsigned(memoryOutputEnd - entryOutput.cursor);
            if (copied > room) copied = room;
        }
        copyBytes(entryOutput.cursor, bytes, copied);
        entryOutput.cursor += copied;
        // count and the source advance by the whole piece even when fewer bytes were copied, so
        // chunk accounting is unchanged and the excess is dropped. For example, with room 3 and
        // piece 10, 3 bytes are copied, count grows by 10 and the cursor stays at the end.
        entryOutput.count += piece;
        bytes += piece;
        length -= piece;
        if (entryOutput.count == IO_CHUNK_SIZE) flushOutput();
    }
}

void flushOutput()
{
    if (entryOutput.memoryMode) {
        entryOutput.count = 0;
        return;
    }
    flushOutputToFile();
}

int decodeIntoMemory(const unsigned char* packed, unsigned length, unsigned char* destination,
                     unsigned capacity)
{
    archiveInput.cursor = packed;
    archiveInput.available = int32_t(length);
    entryOutput.cursor = destination;
    entryOutput.count = 0;
    memoryOutputEnd = destination + capacity;
    entryOutput.memoryMode = true;
    int result = decodeStream();
    // Memory mode is switched off and the input is emptied before returning, so a later file-mode
    // decode refills from the archive again.
    entryOutput.memoryMode = false;
    archiveInput.cursor = 0;
    archiveInput.available = 0;
    return result;
}
