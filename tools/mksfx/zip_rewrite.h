// Writes the archive again so that the stub can read it front to back: every
// local header carries the sizes, CRC and time from the central directory,
// and every offset is absolute within the self-extractor.
//
// Data descriptors: an entry keeps bit 3 and a 16-byte descriptor (with its
// signature) only when it is encrypted, because with bit 3 the password check
// byte is the high byte of the DOS time rather than of the CRC. Every other
// entry loses the descriptor and bit 3.
#pragma once
#include "file_io.h"
#include "zip_reader.h"
#include <stdint.h>
#include <vector>

struct ArchiveLayout {
    std::vector<uint64_t> localOffsets;   // absolute offset of each entry's local header
    uint64_t centralOffset = 0;
    uint64_t centralSize = 0;
    uint64_t endRecordOffset = 0;
    uint64_t endOffset = 0;               // one past the end record and its comment
};

bool keepsDescriptor(const ZipEntry& entry);
// The extra field without ZIP64 records, which no longer apply once the local
// header holds the 32-bit sizes; an extra field that does not parse is dropped.
std::vector<uint8_t> cleanExtraField(const std::vector<uint8_t>& extra);

std::vector<uint8_t> localRecordHeader(const ZipEntry& entry);
std::vector<uint8_t> dataDescriptor(const ZipEntry& entry);
// startDisk: the volume (from 0) that holds the local header, in a spanned set.
std::vector<uint8_t> centralRecord(const ZipEntry& entry, uint32_t localOffset, uint16_t startDisk = 0);
std::vector<uint8_t> endRecord(uint16_t entryCount, uint32_t centralSize, uint32_t centralOffset,
                               const std::vector<uint8_t>& comment);

// Where the end record of a spanned set lies: its own volume, the volume of
// the central directory's start, and the central records on its own volume.
struct EndRecordDisks {
    uint16_t thisDisk;
    uint16_t centralDisk;
    uint16_t entriesHere;
};
std::vector<uint8_t> endRecord(uint16_t entryCount, uint32_t centralSize, uint32_t centralOffset,
                               const std::vector<uint8_t>& comment, const EndRecordDisks& disks);

// Where each record goes when the archive starts at base; throws BuildError
// when an offset would not fit 32 bits.
ArchiveLayout layoutArchive(const ZipArchive& archive, uint64_t base);

// Writes the archive as laid out, copying each entry's data raw from input.
void writeArchive(OutputFile& output, const InputFile& input, const ZipArchive& archive, const ArchiveLayout& layout);
