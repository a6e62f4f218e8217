// Traditional zip decryption: entries encrypted by libzip (an independent
// writer) decrypt to their plain bytes, the check byte comes from the time or
// the CRC as bit 3 says, and the encryption header is read safely.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "decode/zip_cipher.h"
#include "decode/crc32.h"
#include "extract/encryption_header.h"
#include "extract/extract_state.h"
#include "stream_doubles.h"
#include "test_data.h"
#include "row_name.h"

namespace {

namespace fs = std::filesystem;

// A writable array because presentEntry, and through it storedPassword, take a plain char pointer.
// The same text encrypts the libzip entries and the headers from encryptHeader.
char testPassword[] = "Sesame, open!";

// This is the fixed part of a local file header, counting its 4-byte signature. The name and the
// extra field follow it.
const uint16_t LOCAL_HEADER_SIZE = 30;

// One local entry as libzip wrote it: its header fields and everything
// behind its name and extra field.
struct WrittenEntry {
    LocalEntryHeader header;
    Bytes data;  // the encryption header, then the encrypted data
};

// Writes a one-entry archive to a temporary file, reads the whole file back and deletes it. It
// then cuts out the entry's header fields and its compressedSize bytes of data.
WrittenEntry writeWithLibzip(const Bytes& plain, int32_t method, const char* password)
{
    // The process id keeps test processes that run side by side from writing the same file.
    fs::path path = fs::temp_directory_path() / ("cipher-test-" + std::to_string(getpid()) + ".zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // With freep 0, libzip does not free the buffer. plain must stay alive until zip_close, which
    // runs before this function returns.
    zip_source_t* source = zip_source_buffer(archive, plain.data(), plain.size(), 0);
    zip_int64_t index = zip_file_add(archive, "entry.bin", source, 0);
    EXPECT_GE(index, 0);
    EXPECT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), method, 9), 0);
    EXPECT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password), 0);
    EXPECT_EQ(zip_close(archive), 0);

    Bytes file;
    {
        FILE* in = fopen(path.c_str(), "rb");
        unsigned char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) file.insert(file.end(), chunk, chunk + n);
        fclose(in);
    }
    fs::remove(path);
    WrittenEntry entry;
    // The header fields start right after the 4-byte signature. This copy only works while
    // LocalEntryHeader matches the on-disk field layout.
    std::memcpy(&entry.header, file.data() + 4, sizeof entry.header);
    size_t start = LOCAL_HEADER_SIZE + entry.header.nameLength + entry.header.extraLength;
    // With bit 3 the local sizes may be zero; the central record has them.
    uint32_t compressedSize = entry.header.compressedSize;
    // With bit 3 set, the sizes and CRC are read from the central record instead. The
    // end-of-central-directory record is its last 22 bytes when there is no archive comment. Its
    // offset 16 holds where the central directory starts. That is the record of the only entry,
    // which keeps the CRC at 16, the compressed size at 20 and the uncompressed size at 24.
    if (entry.header.gpFlags & GP_DATA_DESCRIPTOR) {
        uint32_t crc, compressed, uncompressed;
        size_t central = file.size() - 22;
        uint32_t centralOffset;
        std::memcpy(&centralOffset, file.data() + central + 16, 4);
        std::memcpy(&crc, file.data() + centralOffset + 16, 4);
        std::memcpy(&compressed, file.data() + centralOffset + 20, 4);
        std::memcpy(&uncompressed, file.data() + centralOffset + 24, 4);
        entry.header.crc32 = crc;
        entry.header.compressedSize = compressedSize = compressed;
        entry.header.uncompressedSize = uncompressed;
    }
    // compressedSize counts the encryption header too. For a stored entry of 5001 bytes, data
    // holds 5001 plus the header's bytes.
    entry.data.assign(file.begin() + start, file.begin() + start + compressedSize);
    return entry;
}

// A window of -15 makes zlib inflate raw deflate data with no zlib header or trailer. size must be
// the exact plain size, or Z_STREAM_END is not reached.
Bytes rawInflate(const Bytes& packed, size_t size)
{
    Bytes plain(size);
    z_stream stream = {};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = const_cast<unsigned char*>(packed.data());
    stream.avail_in = unsigned(packed.size());
    stream.next_out = plain.data();
    stream.avail_out = unsigned(plain.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflateEnd(&stream);
    return plain;
}

// Sets the walker's state for the entry and feeds its data to readArchive.
void presentEntry(const LocalEntryHeader& header, const Bytes& data, char* password)
{
    resetDoubles();
    localEntryHeader = header;
    entryEncrypted = true;
    entryHasDescriptor = (header.gpFlags & GP_DATA_DESCRIPTOR) != 0;
    // remaining starts at the whole entry. The header read must count its own bytes down from it.
    archiveInput.remaining = header.compressedSize;
    fakeArchive.data = data;
    storedPassword = password;
}

struct LibzipCase {
    const char* why;
    int32_t method;
    size_t size;
    unsigned chunk;  // bytes per refill
};

class LibzipEntry : public ::testing::TestWithParam<LibzipCase> {};

// After the header is read, the keys have advanced past its bytes, so the rest decrypts in any
// chunking. In the 7-byte case, 5001 bytes are fed as 714 pieces of 7 and a last piece of 3. This
// only matches if the key state carries from call to call.
TEST_P(LibzipEntry, DecryptsToThePlainBytes)
{
    const LibzipCase& row = GetParam();
    Bytes plain = mixedSample(row.size, 7);
    WrittenEntry entry = writeWithLibzip(plain, row.method, testPassword);
    ASSERT_TRUE(entry.header.gpFlags & GP_ENCRYPTED);
    presentEntry(entry.header, entry.data, testPassword);

    ASSERT_EQ(readEncryptionHeader(), 1);
    EXPECT_EQ(archiveInput.remaining, entry.data.size() - ENCRYPTION_HEADER_SIZE);
    EXPECT_EQ(fakeArchive.position, ENCRYPTION_HEADER_SIZE);
    Bytes rest(entry.data.begin() + ENCRYPTION_HEADER_SIZE, entry.data.end());
    for (size_t at = 0; at < rest.size(); at += row.chunk)
        decryptBytes(rest.data() + at, uint32_t(std::min<size_t>(row.chunk, rest.size() - at)));
    // Stored data is already the plain text once decrypted. Deflated data must still be inflated
    // to plain.size() bytes.
    Bytes decoded = row.method == ZIP_CM_STORE ? rest : rawInflate(rest, plain.size());
    EXPECT_TRUE(decoded == plain);
}

const LibzipCase LIBZIP_CASES[] = {
    {"stored in full refills", ZIP_CM_STORE, 10000, 2048},
    {"stored in odd pieces", ZIP_CM_STORE, 5001, 7},
    {"deflated in full refills", ZIP_CM_DEFLATE, 70000, 2048},
    {"one byte", ZIP_CM_STORE, 1, 2048},
};

INSTANTIATE_TEST_SUITE_P(Table, LibzipEntry, ::testing::ValuesIn(LIBZIP_CASES), rowName<LibzipCase>);

// Both runs start from the same keys, so the bulk routine must give the same bytes and leave the
// same keys. A later call then goes on exactly where the byte-by-byte one would.
TEST(DecryptBytes, MatchesDecryptByteOneAtATime)
{
    buildCrcTable();
    Bytes data = mixedSample(5000, 11);
    Bytes byOne = data;
    initCipherKeys(testPassword);
    for (unsigned char& byte : byOne) byte = decryptByte(byte);
    CipherKeys afterOne = cipherKeys;
    initCipherKeys(testPassword);
    decryptBytes(data.data(), uint32_t(data.size()));
    EXPECT_TRUE(data == byOne);
    EXPECT_EQ(cipherKeys.key0, afterOne.key0);
    EXPECT_EQ(cipherKeys.key1, afterOne.key1);
    EXPECT_EQ(cipherKeys.key2, afterOne.key2);
}

// The encryption side of the published algorithm, written from its
// description for the header cases below.
Bytes encryptHeader(const char* password, unsigned char checkByte)
{
    const z_crc_t* table = get_crc_table();
    // The keys start from fixed constants and are then updated with each password byte, the same
    // way every later byte updates them.
    uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
    auto update = [&](unsigned char c) {
        keys[0] = table[(keys[0] ^ c) & 0xFF] ^ (keys[0] >> 8);
        keys[1] = (keys[1] + (keys[0] & 0xFF)) * 134775813u + 1;
        keys[2] = table[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8);
    };
    for (const char* p = password; *p; ++p) update((unsigned char)*p);
    // Eleven filler bytes come first and the check byte last, since only the last decrypted header
    // byte is compared.
    Bytes header = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, checkByte};
    for (unsigned char& byte : header) {
        // The keystream byte comes from the low 16 bits of keys[2] only. The keys are then updated
        // with the plain byte, not the encrypted one, so decryption can repeat the same steps.
        uint16_t t = uint16_t(keys[2] | 2);
        unsigned char plain = byte;
        byte ^= uint8_t((t * (t ^ 1)) >> 8);
        update(plain);
    }
    return header;
}

struct CheckByteCase {
    const char* why;
    bool descriptor;      // bit 3
    bool fromTime;        // the writer took the time's high byte, else the CRC's
    int expected;
};

class CheckByte : public ::testing::TestWithParam<CheckByteCase> {};

// The high byte of modTime is 0x5A and the high byte of the CRC is 0xC3, so each row's check byte
// matches exactly one of the two sources. With bit 3 set, 0x5A passes and 0xC3 fails; without bit
// 3 it is the other way around. data is padded to 40 bytes to match compressedSize.
TEST_P(CheckByte, ComesFromTheTimeOnlyWithADescriptor)
{
    const CheckByteCase& row = GetParam();
    LocalEntryHeader header = {};
    header.gpFlags = uint16_t(GP_ENCRYPTED | (row.descriptor ? GP_DATA_DESCRIPTOR : 0));
    header.modTime = 0x5A21;
    header.crc32 = 0xC3000000u;
    header.compressedSize = 40;
    Bytes data = encryptHeader(testPassword, row.fromTime ? 0x5A : 0xC3);
    data.resize(40, 0);
    presentEntry(header, data, testPassword);
    EXPECT_EQ(readEncryptionHeader(), row.expected);
}

// With a different password, the decrypted check byte does not match 0xC3, so the result is 0. All
// 12 header bytes are still consumed, which takes remaining from 12 to 0.
TEST(CheckByte, DiffersForAnotherPassword)
{
    LocalEntryHeader header = {};
    header.gpFlags = GP_ENCRYPTED;
    header.crc32 = 0xC3000000u;
    header.compressedSize = 12;
    char other[] = "Sesame, close!";
    presentEntry(header, encryptHeader(testPassword, 0xC3), other);
    EXPECT_EQ(readEncryptionHeader(), 0);
    EXPECT_EQ(archiveInput.remaining, 0u);
}

const CheckByteCase CHECK_BYTE_CASES[] = {
    {"time with bit 3", true, true, 1},
    {"CRC with bit 3 is a mismatch", true, false, 0},
    {"CRC without bit 3", false, false, 1},
    {"time without bit 3 is a mismatch", false, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, CheckByte, ::testing::ValuesIn(CHECK_BYTE_CASES),
                         rowName<CheckByteCase>);

struct HeaderReadCase {
    const char* why;
    uint32_t compressedSize;
    size_t bytesInFile;
    bool password;
    // readErrorOf runs the call and returns the read error it recorded. In every row,
    // readEncryptionHeader is expected to return 0.
    int readErrorCode;  // 0: no read error, the result is 0
    size_t bytesRead;
};

class EncryptionHeaderRead : public ::testing::TestWithParam<HeaderReadCase> {};

TEST_P(EncryptionHeaderRead, FailsSafely)
{
    const HeaderReadCase& row = GetParam();
    LocalEntryHeader header = {};
    header.gpFlags = GP_ENCRYPTED;
    header.compressedSize = row.compressedSize;
    presentEntry(header, Bytes(row.bytesInFile, 0x55), row.password ? testPassword : nullptr);
    EXPECT_EQ(readErrorOf([] { EXPECT_EQ(readEncryptionHeader(), 0); }), row.readErrorCode);
    EXPECT_EQ(fakeArchive.position, row.bytesRead);
    // remaining never wraps around.
    EXPECT_LE(archiveInput.remaining, row.compressedSize);
}

// An entry of 11 bytes, or of 0, is too short for the 12-byte header, so it fails before anything
// is read. A file of 7 bytes is read as far as it goes, so position stops at 7.
const HeaderReadCase HEADER_READ_CASES[] = {
    {"no password: nothing read", 100, 100, false, 0, 0},
    {"entry of 11 bytes: read error 14 before reading", 11, 100, true, 14, 0},
    {"entry of 0 bytes", 0, 100, true, 14, 0},
    {"file cut inside the header", 100, 7, true, 14, 7},
};

INSTANTIATE_TEST_SUITE_P(Table, EncryptionHeaderRead, ::testing::ValuesIn(HEADER_READ_CASES),
                         rowName<HeaderReadCase>);

}  // namespace
