// Writes a zip archive entry by entry: the builder's own writer for folder
// input. File data comes packed (entry_packing) and, when asked, is sealed
// by an encryption method; the records are zip_rewrite's, so the archive reads
// back like any other input zip. Nothing in it depends on the platform, the
// user or the umask: the same entries give the same bytes everywhere, apart
// from the random bytes an encryption method draws.
#pragma once
#include "entry_packing.h"
#include "file_io.h"
#include "platform.h"
#include "zip_reader.h"
#include <memory>
#include <stdint.h>
#include <string>
#include <vector>

// How the data of one entry is protected. The writer lets the method mark
// the entry (flags, method, extra field) before its local header is
// written, then writes the method's header bytes, the packed data sealed
// in place piece by piece, and the method's closing bytes, all counted in
// the compressed size. One object seals one entry at a time, front to back.
class EntrySeal {
public:
    virtual ~EntrySeal() = default;
    virtual void markEntry(ZipEntry& entry) = 0;
    virtual std::vector<uint8_t> openEntry(const ZipEntry& entry) = 0;
    virtual void sealBytes(uint8_t* bytes, size_t count) = 0;
    // After the data; may still change the entry's CRC field.
    virtual std::vector<uint8_t> closeEntry(ZipEntry& entry) = 0;
    // The number of bytes closeEntry gives.
    virtual size_t closingSize() const = 0;
};

// ENCRYPTION_AES: AES-256 in the AE-2 form (method 99 with the 0x9901 field).
enum EntryEncryption { ENCRYPTION_NONE, ENCRYPTION_TRADITIONAL, ENCRYPTION_AES };

// The seal of an encryption method; nullptr for ENCRYPTION_NONE. The
// password is taken byte for byte.
std::unique_ptr<EntrySeal> makeEntrySeal(EntryEncryption encryption, const std::string& password);

// An entry's time as zip stores it: a calendar time in two 16-bit fields.
struct DosTime {
    uint16_t time;
    uint16_t date;
};
// Times before 1980 or after 2107, which zip cannot hold, become the nearest it can.
DosTime dosTimeOf(const LocalTime& moment);

struct ZipWriter {
    OutputFile output;
    std::vector<ZipEntry> entries;
    std::vector<uint64_t> localOffsets;
};

void startZip(ZipWriter& writer, const std::string& path);
// name: '/'-separated, UTF-8; a folder's name ends in '/'.
void addFolderEntry(ZipWriter& writer, const std::string& name, DosTime time);
void addFileEntry(ZipWriter& writer, const std::string& name, DosTime time, const EntryData& data, EntrySeal* seal);
// Writes the central directory and the end record, and puts the file in place.
void finishZip(ZipWriter& writer);
