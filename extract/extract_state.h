// The process-wide state of the extraction engine: the input that feeds an
// entry's bytes and the output that collects decoded bytes (their records are
// declared with the decoder's needs, stream_ends.h), the current local
// header and the progress counters. Free of Win32 types so that the pure
// parts (decoder, CRC, memory mode) build natively too; file handles are the
// HFILE values of the _l* calls, which are plain ints.
#pragma once
#include <stdint.h>
#include "../decode/stream_ends.h"
#include "../base/program_state.h"

const unsigned IO_BUFFER_ALLOCATION = IO_CHUNK_SIZE + 20;
const unsigned NAME_BUFFER_SIZE = PATH_BUFFER_SIZE;  // a path of 260 characters in UTF-8 and the terminator
const unsigned MAX_ENTRY_NAME_LENGTH = 200;  // bytes of the name as the zip stores it
static_assert(UTF8_BYTES_PER_CHARACTER * MAX_ENTRY_NAME_LENGTH < NAME_BUFFER_SIZE,
              "the UTF-8 form of a stored name in the ANSI code page fits the name buffer");
const int NO_FILE = 0;

#pragma pack(push, 1)
struct LocalEntryHeader {
    uint16_t versionNeeded;
    uint16_t gpFlags;
    uint16_t method;
    uint16_t modTime;
    uint16_t modDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};
#pragma pack(pop)
static_assert(sizeof(LocalEntryHeader) == 26, "LocalEntryHeader is the 26 bytes after the signature");

const uint16_t GP_ENCRYPTED = 0x1;
const uint16_t GP_LZMA_END_MARKER = 0x2;  // method 14: the stream ends with its end marker
const uint16_t GP_DATA_DESCRIPTOR = 0x8;
const uint16_t GP_UTF8_NAME = 0x800;  // bit 11: the name is UTF-8, else in the ANSI code page
const uint16_t METHOD_STORED = 0;
const uint16_t METHOD_DEFLATED = 8;
const uint16_t METHOD_LZMA = 14;

extern LocalEntryHeader localEntryHeader;

// The current local entry's sizes, 64 bits wide: the header's fields, or
// the values of its ZIP64 field (0x0001) where a field holds the mark.
// zip64: the field is there, so a data descriptor holds 64-bit sizes.
struct EntrySizes {
    uint64_t compressed;
    uint64_t uncompressed;
    bool zip64;
};
extern EntrySizes entrySizes;

// Progress counters, reset by the main dialog before every run.
extern uint64_t bytesDone;   // bytes written during runs, in whole units of 2,048
extern uint64_t meterMark;   // bytesDone at the last meter update
extern uint32_t filesDone;   // file entries finished

extern char entryName[NAME_BUFFER_SIZE];    // name as read, then the target path
extern char currentName[NAME_BUFFER_SIZE];  // the copy used by messages
extern bool entryEncrypted;
extern bool entryHasDescriptor;
extern bool runActive;
