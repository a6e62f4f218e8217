// Writes the archive again so that the stub can read it front to back: every
// local header carries the sizes, CRC and time from the central directory,
// and every offset is absolute within the self-extractor.
//
// ZIP64 records go exactly where a value does not fit its field: an entry
// whose size does not fit 32 bits gets them in its local header, central
// record and descriptor; an offset that does not, in its central record; a
// directory of 65,535 entries or more, or one that ends or starts past 4 GiB,
// the ZIP64 end record and locator. An archive that needs none is written as
// it was before ZIP64 existed.
//
// Data descriptors: an entry keeps bit 3 and its descriptor (with its
// signature; 24 bytes behind a ZIP64 local header, else 16) only when it is encrypted, because with bit 3 the password check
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
    uint64_t endRecordOffset = 0;         // the end record, behind any ZIP64 end record and locator
    uint64_t endOffset = 0;               // one past the end record and its comment
};

bool keepsDescriptor(const ZipEntry& entry);
// The extra field without ZIP64 records, which no longer apply once the local
// header holds the 32-bit sizes; an extra field that does not parse is dropped.
std::vector<uint8_t> cleanExtraField(const std::vector<uint8_t>& extra);

// True when a size of the entry does not fit its 32-bit field.
bool needsZip64Sizes(const ZipEntry& entry);

// zip64: with the ZIP64 field holding both sizes (by default when they need it).
std::vector<uint8_t> localRecordHeader(const ZipEntry& entry);
std::vector<uint8_t> localRecordHeader(const ZipEntry& entry, bool zip64);
// zip64: with 64-bit sizes, as behind a ZIP64 local header.
std::vector<uint8_t> dataDescriptor(const ZipEntry& entry);
std::vector<uint8_t> dataDescriptor(const ZipEntry& entry, bool zip64);
// startDisk: the volume (from 0) that holds the local header, in a spanned set.
std::vector<uint8_t> centralRecord(const ZipEntry& entry, uint64_t localOffset, uint16_t startDisk = 0);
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

// True when the directory needs the ZIP64 end record and locator.
bool needsZip64End(uint64_t entryCount, uint64_t centralSize, uint64_t centralOffset);
// The end record, behind the ZIP64 end record and locator when they are needed.
std::vector<uint8_t> endRecords(uint64_t entryCount, uint64_t centralSize, uint64_t centralOffset,
                                const std::vector<uint8_t>& comment);

// Where each record goes when the archive starts at base.
ArchiveLayout layoutArchive(const ZipArchive& archive, uint64_t base);

// Writes the archive as laid out, copying each entry's data raw from input.
void writeArchive(OutputFile& output, const InputFile& input, const ZipArchive& archive, const ArchiveLayout& layout);
