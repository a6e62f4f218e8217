// Reads an input zip through its central directory. Nothing is decompressed:
// each entry is located so that its data can be copied raw.
#pragma once
#include "file_io.h"
#include <stdint.h>
#include <string>
#include <vector>

const uint32_t ZIP_LOCAL_SIGNATURE = 0x04034b50;
const uint32_t ZIP_CENTRAL_SIGNATURE = 0x02014b50;
const uint32_t ZIP_END_SIGNATURE = 0x06054b50;
const uint32_t ZIP_DESCRIPTOR_SIGNATURE = 0x08074b50;
const uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
const uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
const uint32_t ZIP_SINGLE_VOLUME_SIGNATURE = 0x30304b50;  // "PK00": a set that needed one volume only
const unsigned SIGNATURE_BYTES = 4;
const unsigned ZIP_LOCAL_HEADER_SIZE = 30;
const unsigned ZIP_CENTRAL_HEADER_SIZE = 46;
const unsigned ZIP_END_RECORD_SIZE = 22;
const unsigned ZIP64_END_RECORD_SIZE = 56;   // without extensible data
const unsigned ZIP64_LOCATOR_SIZE = 20;
const unsigned ZIP_DESCRIPTOR_SIZE = 16;
const unsigned ZIP64_DESCRIPTOR_SIZE = 24;   // behind an entry with a ZIP64 local field
const unsigned ZIP_ENCRYPTION_HEADER_SIZE = 12;
const unsigned ZIP_MAX_COMMENT = 0xFFFF;

const uint16_t ZIP_FLAG_ENCRYPTED = 0x1;
const uint16_t ZIP_FLAG_DESCRIPTOR = 0x8;
const uint16_t ZIP_FLAG_STRONG_ENCRYPTION = 0x40;
const uint16_t ZIP_FLAG_UTF8 = 0x800;
const uint16_t ZIP_FLAG_MASKED_HEADERS = 0x2000;
const uint16_t ZIP_EXTRA_ZIP64 = 0x0001;
// A 32-bit or 16-bit field that holds these says: the value is in the ZIP64
// extra field or the ZIP64 end record.
const uint32_t ZIP64_MARK_32 = 0xFFFFFFFF;
const uint16_t ZIP64_MARK_16 = 0xFFFF;
// The version a reader needs for ZIP64 records.
const uint16_t ZIP_VERSION_ZIP64 = 45;

// One entry as its central directory record describes it.
struct ZipEntry {
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t gpFlags = 0;
    uint16_t method = 0;
    uint16_t modTime = 0;
    uint16_t modDate = 0;
    uint32_t crc32 = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    std::string name;
    std::string shownName;     // the name as UTF-8, for messages; empty: name itself
    std::vector<uint8_t> centralExtra;
    std::vector<uint8_t> localExtra;
    std::vector<uint8_t> comment;
    uint64_t dataOffset = 0;   // in the input: first byte after the local header, name and extra
};

struct ZipArchive {
    std::vector<ZipEntry> entries;
    std::vector<uint8_t> comment;
};

// Throws BuildError for anything that is not a whole single-volume zip: no
// end record, a spanned set, records out of bounds. ZIP64 records (the end
// record and its locator, the 0x0001 extra field) are read wherever a
// 16-bit or 32-bit field holds its mark.
ZipArchive readZipArchive(const InputFile& input);
