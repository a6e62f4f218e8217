#include "zip_writer.h"
#include "build_error.h"
#include "entry_checks.h"
#include "platform.h"
#include "zip_rewrite.h"
#include "decode/aes_entry.h"
#include "decode/zip_cipher.h"
#include "decode/crc32.h"
#include "extract/aes_field.h"
#include "extract/encryption_header.h"
#include <algorithm>

// Made by and needing zip 2.0 (deflate, traditional encryption) on MS-DOS:
// the external attributes are plain DOS attributes, free of any user or umask.
const uint16_t ZIP_VERSION_20 = 20;
// An AES entry needs version 5.1, where the format was defined.
const uint16_t ZIP_VERSION_AES = 51;
// An LZMA entry needs version 6.3.
const uint16_t ZIP_VERSION_LZMA = 63;
const uint32_t DOS_ATTRIBUTE_FOLDER = 0x10;

// The random bytes of an encrypted entry. For tests only: BRIXEL_TEST_SEED,
// when set, makes them follow from its text instead, so that a test can
// build the same encrypted self-extractor on every run. Such salts repeat
// from build to build, which is exactly what encryption must not do.
static void sealRandomBytes(uint8_t* bytes, size_t count)
{
    static std::string seed;
    static const bool seeded = environmentVariable("BRIXEL_TEST_SEED", seed);
    static uint32_t state = 0;
    if (!seeded) {
        randomBytes(bytes, count);
        return;
    }
    if (state == 0) {
        state = 2166136261u;  // FNV-1a over the seed's text
        for (char c : seed) state = (state ^ uint8_t(c)) * 16777619u;
        if (state == 0) state = 1;
    }
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;  // xorshift32
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = uint8_t(state >> 24);
    }
}

// Traditional zip encryption: twelve header bytes, eleven random and the
// check byte, then every data byte, all run through the keys the password
// set up. With bit 3 set the check byte is the high byte of the DOS time, so
// the data can be sealed before its CRC is known.
class TraditionalSeal : public EntrySeal {
public:
    explicit TraditionalSeal(const std::string& password) : password(password) {}

    void markEntry(ZipEntry& entry) override
    {
        entry.gpFlags |= ZIP_FLAG_ENCRYPTED | ZIP_FLAG_DESCRIPTOR;
    }

    std::vector<uint8_t> openEntry(const ZipEntry& entry) override
    {
        buildCrcTable();
        initCipherKeys(password.c_str());
        std::vector<uint8_t> header(ENCRYPTION_HEADER_SIZE);
        sealRandomBytes(header.data(), ENCRYPTION_HEADER_SIZE - 1);
        header.back() = uint8_t(entry.modTime >> 8);
        sealBytes(header.data(), header.size());
        return header;
    }

    void sealBytes(uint8_t* bytes, size_t count) override
    {
        for (size_t i = 0; i < count; ++i) {
            uint8_t plain = bytes[i];
            bytes[i] = uint8_t(plain ^ keystreamByte());
            updateCipherKeys(plain);
        }
    }

    std::vector<uint8_t> closeEntry(ZipEntry&) override { return {}; }
    size_t closingSize() const override { return 0; }

private:
    std::string password;
};

// AES-256 in the AE-2 form: per entry a salt from the system's random
// generator, the keys derived from it and the password, the 2-byte check
// value, the packed data in counter mode and the authentication code
// behind it. AES wraps any method, LZMA included. AE-2 stores no CRC: the code is the entry's check.
class AesSeal : public EntrySeal {
public:
    explicit AesSeal(const std::string& password) : password(password) {}
    ~AesSeal() override { wipeAesEntry(); }

    void markEntry(ZipEntry& entry) override
    {
        std::vector<uint8_t> field = {uint8_t(AES_FIELD_ID), uint8_t(AES_FIELD_ID >> 8), uint8_t(AES_FIELD_SIZE), 0,
                                      uint8_t(AES_VERSION_AE2), 0, 'A', 'E', uint8_t(AES_STRENGTH_256),
                                      uint8_t(entry.method), uint8_t(entry.method >> 8)};
        entry.gpFlags |= ZIP_FLAG_ENCRYPTED;
        entry.method = ZIP_METHOD_AES;
        entry.versionNeeded = std::max(entry.versionNeeded, ZIP_VERSION_AES);
        entry.localExtra = field;
        entry.centralExtra = field;
    }

    std::vector<uint8_t> openEntry(const ZipEntry&) override
    {
        unsigned saltSize = aesSaltSize(AES_STRENGTH_256);
        std::vector<uint8_t> header(saltSize + AES_VERIFIER_SIZE);
        sealRandomBytes(header.data(), saltSize);
        deriveAesKeys(reinterpret_cast<const unsigned char*>(password.data()), unsigned(password.size()),
                      AES_STRENGTH_256, header.data(), header.data() + saltSize);
        return header;
    }

    void sealBytes(uint8_t* bytes, size_t count) override { aesEncryptBytes(bytes, uint32_t(count)); }

    std::vector<uint8_t> closeEntry(ZipEntry& entry) override
    {
        std::vector<uint8_t> code(AES_AUTH_CODE_SIZE);
        aesAuthCode(code.data());
        wipeAesEntry();
        entry.crc32 = 0;
        return code;
    }

    size_t closingSize() const override { return AES_AUTH_CODE_SIZE; }

private:
    std::string password;
};

std::unique_ptr<EntrySeal> makeEntrySeal(EntryEncryption encryption, const std::string& password)
{
    switch (encryption) {
    case ENCRYPTION_NONE: return nullptr;
    case ENCRYPTION_TRADITIONAL: return std::make_unique<TraditionalSeal>(password);
    case ENCRYPTION_AES: return std::make_unique<AesSeal>(password);
    }
    return nullptr;
}

DosTime dosTimeOf(const LocalTime& local)
{
    if (local.year < 1980) return {0, uint16_t(1 << 5 | 1)};
    if (local.year > 2107) return {uint16_t(23 << 11 | 59 << 5 | 29), uint16_t(127 << 9 | 12 << 5 | 31)};
    return {uint16_t(local.hour << 11 | local.minute << 5 | local.second / 2),
            uint16_t((local.year - 1980) << 9 | local.month << 5 | local.day)};
}

static bool isAscii(const std::string& name)
{
    for (char c : name)
        if ((unsigned char)c >= 0x80) return false;
    return true;
}

static ZipEntry newEntry(const std::string& name, DosTime time)
{
    ZipEntry entry;
    entry.versionMadeBy = ZIP_VERSION_20;
    entry.versionNeeded = ZIP_VERSION_20;
    entry.gpFlags = isAscii(name) ? 0 : ZIP_FLAG_UTF8;
    entry.modTime = time.time;
    entry.modDate = time.date;
    entry.name = name;
    return entry;
}

void startZip(ZipWriter& writer, const std::string& path)
{
    createOutput(writer.output, path);
}

void addFolderEntry(ZipWriter& writer, const std::string& name, DosTime time)
{
    ZipEntry entry = newEntry(name, time);
    entry.method = ZIP_METHOD_STORED;
    entry.externalAttributes = DOS_ATTRIBUTE_FOLDER;
    writer.localOffsets.push_back(writer.output.written);
    writeBytes(writer.output, localRecordHeader(entry));
    writer.entries.push_back(entry);
}

void addFileEntry(ZipWriter& writer, const std::string& name, DosTime time, const EntryData& data, EntrySeal* seal)
{
    ZipEntry entry = newEntry(name, time);
    entry.method = data.method;
    if (data.method == ZIP_METHOD_LZMA) {
        entry.versionNeeded = ZIP_VERSION_LZMA;
        entry.gpFlags |= ZIP_FLAG_LZMA_END_MARKER;
    }
    entry.crc32 = data.crc32;
    entry.uncompressedSize = data.size;
    if (seal) seal->markEntry(entry);

    // The seal's opening bytes are drawn first: with the packed size they
    // give the compressed size, which decides whether the local header takes
    // the ZIP64 field. The header goes first with its compressed size still
    // zero, and is written again, just as long, once the data is behind it.
    std::vector<uint8_t> opening;
    if (seal) opening = seal->openEntry(entry);
    uint64_t expected = opening.size() + data.packedSize + (seal ? seal->closingSize() : 0);
    bool zip64 = data.size >= ZIP64_MARK_32 || expected >= ZIP64_MARK_32;
    uint64_t localOffset = writer.output.written;
    writeBytes(writer.output, localRecordHeader(entry, zip64));
    writeBytes(writer.output, opening);
    uint64_t compressed = opening.size();
    std::vector<uint8_t> sealed;
    data.write([&](const uint8_t* bytes, size_t count) {
        if (seal) {
            sealed.assign(bytes, bytes + count);
            seal->sealBytes(sealed.data(), count);
            bytes = sealed.data();
        }
        writeBytes(writer.output, bytes, count);
        compressed += count;
    });
    if (seal) {
        std::vector<uint8_t> trailer = seal->closeEntry(entry);
        writeBytes(writer.output, trailer);
        compressed += trailer.size();
    }
    if (compressed != expected) throw BuildError("the file for " + name + " changed while it was packed");
    entry.compressedSize = compressed;
    rewriteBytes(writer.output, localOffset, localRecordHeader(entry, zip64));
    if (keepsDescriptor(entry)) writeBytes(writer.output, dataDescriptor(entry, zip64));
    writer.localOffsets.push_back(localOffset);
    writer.entries.push_back(entry);
}

void finishZip(ZipWriter& writer)
{
    uint64_t centralOffset = writer.output.written;
    for (size_t i = 0; i < writer.entries.size(); ++i)
        writeBytes(writer.output, centralRecord(writer.entries[i], writer.localOffsets[i]));
    writeBytes(writer.output,
               endRecords(writer.entries.size(), writer.output.written - centralOffset, centralOffset, {}));
    commitOutput(writer.output);
}
