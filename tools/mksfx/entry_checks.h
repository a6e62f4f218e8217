// What the stub cannot extract, or must not: refused before anything is written.
#pragma once
#include "zip_reader.h"
#include "extract/name_rule.h"
#include <stdint.h>
#include <string>

const unsigned ENTRY_NAME_MAX = 200;
const uint16_t ZIP_METHOD_STORED = 0;
const uint16_t ZIP_METHOD_DEFLATED = 8;
const uint16_t ZIP_METHOD_AES = 99;

// Why the stub would refuse the name (the rule both share), in words;
// nullptr for a safe name. leadBytes: those of the target code page.
const char* unsafeNameReason(const std::string& name, const LeadBytes& leadBytes);

// Throws BuildError for an entry the stub cannot process.
void checkEntry(const ZipEntry& entry, const LeadBytes& leadBytes);

// The bytes in front of an encrypted entry's data that the stub reads in one
// piece: the traditional 12-byte header, or an AES entry's salt and check
// value; 0 for an entry that is not encrypted. The entry has passed checkEntry.
unsigned encryptionHeaderSize(const ZipEntry& entry);

// True when any entry is encrypted (traditional or AES).
bool holdsEncryptedEntries(const ZipArchive& archive);

// True when any entry unzips to more than a FAT32 file holds (4 GiB - 1).
bool holdsLargeEntries(const ZipArchive& archive);

// Checks every entry and returns the sum of the uncompressed sizes.
uint64_t checkArchive(const ZipArchive& archive, const LeadBytes& leadBytes);

// The name as it can be shown in a one-line message.
std::string printableName(const std::string& name);

// The entry's name as UTF-8, as it can be shown in a one-line message.
std::string printableName(const ZipEntry& entry);
