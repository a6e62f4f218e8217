// What the stub cannot extract, or must not: refused before anything is written.
#pragma once
#include "zip_reader.h"
#include "extract/name_rule.h"
#include <stdint.h>
#include <string>

const unsigned ENTRY_NAME_MAX = 200;
const uint16_t ZIP_METHOD_STORED = 0;
const uint16_t ZIP_METHOD_DEFLATED = 8;
const uint16_t ZIP_METHOD_LZMA = 14;
// An LZMA entry's stream ends with the end marker.
const uint16_t ZIP_FLAG_LZMA_END_MARKER = 0x2;
const uint16_t ZIP_METHOD_AES = 99;

// Why the stub would refuse the name, given as UTF-8 (the rule both share),
// in words; nullptr for a safe name.
const char* unsafeNameReason(const std::string& utf8Name);

// Throws BuildError for an entry the stub cannot process.
void checkEntry(const ZipEntry& entry);

// The bytes in front of an encrypted entry's data that the stub reads in one
// piece: the traditional 12-byte header, or an AES entry's salt and check
// value; 0 for an entry that is not encrypted. The entry has passed checkEntry.
unsigned encryptionHeaderSize(const ZipEntry& entry);

// True when any entry is encrypted (traditional or AES).
bool holdsEncryptedEntries(const ZipArchive& archive);

// True when any entry unzips to more than a FAT32 file holds (4 GiB - 1).
bool holdsLargeEntries(const ZipArchive& archive);

// Checks every entry and returns the sum of the uncompressed sizes.
uint64_t checkArchive(const ZipArchive& archive);

// The name as it can be shown in a one-line message.
std::string printableName(const std::string& name);

// The entry's name as UTF-8, as it can be shown in a one-line message.
std::string printableName(const ZipEntry& entry);
