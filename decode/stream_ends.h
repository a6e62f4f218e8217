// What the decoder needs from whoever calls it: the input it pulls bytes
// from and the output sink it hands full buffers to. The caller (the
// extraction engine, or a test's doubles) defines archiveInput and
// entryOutput and supplies the functions declared here.
#pragma once
#include <stdint.h>

const unsigned IO_CHUNK_SIZE = 65536;      // most bytes per read, and per write

struct ArchiveInput {
    int file;                // the archive: the running file, or the current volume
    unsigned char* buffer;   // IO_BUFFER_ALLOCATION bytes, at most IO_CHUNK_SIZE used: the
                             // archive read ahead, shared by records and entry data
    const unsigned char* cursor;  // next unread byte of the entry's data handed out (memory
                                  // mode: inside the caller's block)
    int32_t available;       // unread bytes of the entry's data behind cursor
    uint64_t remaining;      // compressed bytes of the current entry not yet read
};

struct EntryOutput {
    int file;                // output file of the current entry; NO_FILE when none is open
    unsigned char* buffer;   // IO_BUFFER_ALLOCATION bytes, flushed at IO_CHUNK_SIZE
    unsigned char* cursor;   // next free byte (memory mode: of the caller's block)
    uint32_t count;          // bytes put since the last flush, 0 to IO_CHUNK_SIZE
    uint32_t crc;            // running CRC-32 register
    uint64_t written;        // bytes written to the current output file
    bool memoryMode;         // set only while a packed block is unpacked into memory
};

extern ArchiveInput archiveInput;
extern EntryOutput entryOutput;

// Called when archiveInput is empty: stores the next input byte in `byte`
// and returns 8, or returns 0 when the input has ended.
uint32_t nextByteAfterBuffer(uint16_t* byte);

// Stores the next input byte in `byte` and returns 8, or returns 0 and leaves
// `byte` alone when the input has ended. In memory mode the input ends with
// the caller's block; in file mode with the entry's compressed data.
inline uint32_t nextByte(uint16_t* byte)
{
    if (archiveInput.available > 0) {
        --archiveInput.available;
        *byte = *archiveInput.cursor++;
        return 8;
    }
    return nextByteAfterBuffer(byte);
}

// Appends bytes at entryOutput.cursor and adds them to count, calling
// flushOutput each time count reaches the IO_CHUNK_SIZE mark.
void putOutputBytes(const unsigned char* bytes, unsigned length);

// Called whenever entryOutput.count reaches IO_CHUNK_SIZE. In memory mode it
// only resets count, so the cursor runs on through the destination block.
void flushOutput();

