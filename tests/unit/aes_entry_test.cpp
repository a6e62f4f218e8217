// AES-encrypted entries (method 99, the 0x9901 field) as independent tools
// write them: 7-Zip and libzip, every strength, stored and deflated. Each
// decrypts to the original through our password check, counter mode in odd
// refill sizes, our inflate and the authentication code; a wrong password,
// a changed byte and a short entry fail the way the stub reports them.
#include <gtest/gtest.h>
#include <zip.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "decode/aes_entry.h"
#include "extract/aes_field.h"
#include "extract/encryption_header.h"
#include "extract/extract_state.h"
#include "stream_doubles.h"
#include "test_data.h"
#include "row_name.h"

namespace {

namespace fs = std::filesystem;

char testPassword[] = "Sesame, open! AES";
const unsigned LOCAL_HEADER_SIZE = 30;

Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path scratchFolder()
{
    fs::path folder = fs::temp_directory_path() / ("aes-entry-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

enum Writer { SEVEN_ZIP, LIBZIP };

// The whole zip as the tool wrote it, with one entry "entry.bin".
Bytes writeZip(Writer writer, const Bytes& plain, unsigned strength, bool deflate)
{
    fs::path folder = scratchFolder();
    fs::path zipPath = folder / "out.zip";
    if (writer == SEVEN_ZIP) {
        std::ofstream(folder / "entry.bin", std::ios::binary).write((const char*)plain.data(), plain.size());
        std::string command = "cd '" + folder.string() + "' && 7z a -tzip -mem=AES" +
                              std::to_string(64 + 64 * strength) + (deflate ? " -mm=Deflate -mx=5" : " -mx=0") +
                              " '-p" + testPassword + "' out.zip entry.bin >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    } else {
        int error = 0;
        zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        zip_source_t* source = zip_source_buffer(archive, plain.data(), plain.size(), 0);
        zip_int64_t index = zip_file_add(archive, "entry.bin", source, 0);
        EXPECT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 6), 0);
        const uint16_t methods[] = {0, ZIP_EM_AES_128, ZIP_EM_AES_192, ZIP_EM_AES_256};
        EXPECT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), methods[strength], testPassword), 0);
        EXPECT_EQ(zip_close(archive), 0);
    }
    Bytes zip = readFile(zipPath);
    fs::remove_all(folder);
    return zip;
}

// The first local entry: header, 0x9901 field, and the data behind the extra field.
struct LocalEntry {
    LocalEntryHeader header;
    AesField field;
    Bytes data;
};

LocalEntry firstEntry(const Bytes& zip)
{
    LocalEntry entry;
    std::memcpy(&entry.header, zip.data() + 4, sizeof entry.header);
    const unsigned char* extra = zip.data() + LOCAL_HEADER_SIZE + entry.header.nameLength;
    findAesField(extra, entry.header.extraLength, &entry.field);
    const unsigned char* data = extra + entry.header.extraLength;
    entry.data.assign(data, data + entry.header.compressedSize);
    return entry;
}

// The walker's state for the entry, its data offered to the archive reads.
void presentEntry(const LocalEntry& entry, char* password)
{
    resetDoubles();
    localEntryHeader = entry.header;
    aesField = entry.field;
    entryEncrypted = true;
    entryHasDescriptor = false;
    archiveInput.remaining = entry.header.compressedSize;
    fakeArchive.data = entry.data;
    storedPassword = password;
}

// What decodeEntry does with the rest: the data in refills of `chunk`
// bytes, decrypted in place, then stored or through our inflate; then the
// code behind the data. The caller has run readAesHeader.
struct Decoded {
    Bytes output;
    bool authentic;
    int streamResult;
    size_t bytesRead;  // of the entry's data, code included
};

Decoded decodeRest(const LocalEntry& entry, unsigned chunk)
{
    size_t start = fakeArchive.position;
    Bytes data(entry.data.begin() + start, entry.data.begin() + start + archiveInput.remaining);
    for (size_t at = 0; at < data.size(); at += chunk)
        aesDecryptBytes(data.data() + at, uint32_t(std::min<size_t>(chunk, data.size() - at)));
    fakeArchive.position += data.size();
    Decoded decoded;
    decoded.authentic = checkAesAuthCode();
    decoded.bytesRead = fakeArchive.position;
    decoded.streamResult = 0;
    if (entry.field.method == METHOD_DEFLATED) {
        FileModeRun run = decodeFileMode(data, chunk);
        decoded.output = run.output;
        decoded.streamResult = run.result;
    } else {
        decoded.output = data;
    }
    return decoded;
}

struct WrittenCase {
    const char* why;
    Writer writer;
    unsigned strength;
    bool deflate;
    size_t size;
    unsigned chunk;  // bytes per refill
};

class WrittenEntry : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(WrittenEntry, DecryptsToTheOriginal)
{
    const WrittenCase& row = GetParam();
    Bytes plain = mixedSample(row.size, 5);
    LocalEntry entry = firstEntry(writeZip(row.writer, plain, row.strength, row.deflate));
    ASSERT_EQ(entry.header.method, METHOD_AES);
    ASSERT_TRUE(entry.header.gpFlags & GP_ENCRYPTED);
    ASSERT_EQ(entry.field.strength, row.strength);
    ASSERT_EQ(entry.field.method, row.deflate ? METHOD_DEFLATED : METHOD_STORED);
    presentEntry(entry, testPassword);

    ASSERT_EQ(readAesHeader(), 1);
    unsigned saltSize = 4 + 4 * row.strength;
    EXPECT_EQ(fakeArchive.position, saltSize + AES_VERIFIER_SIZE);
    EXPECT_EQ(archiveInput.remaining, entry.data.size() - saltSize - AES_VERIFIER_SIZE - AES_AUTH_CODE_SIZE);
    Decoded decoded = decodeRest(entry, row.chunk);
    EXPECT_TRUE(decoded.authentic);
    EXPECT_EQ(decoded.streamResult, 0);
    EXPECT_TRUE(decoded.output == plain);
    EXPECT_EQ(decoded.bytesRead, entry.data.size());
}

const WrittenCase WRITTEN_CASES[] = {
    {"7-Zip AES-256 deflated", SEVEN_ZIP, 3, true, 70000, 2048},
    {"7-Zip AES-256 deflated odd refills", SEVEN_ZIP, 3, true, 70000, 1023},
    {"7-Zip AES-256 stored odd refills", SEVEN_ZIP, 3, false, 10001, 7},
    {"7-Zip AES-128 deflated odd refills", SEVEN_ZIP, 1, true, 40000, 333},
    {"7-Zip AES-128 stored", SEVEN_ZIP, 1, false, 5000, 2048},
    {"7-Zip AES-192 stored, one byte", SEVEN_ZIP, 2, false, 1, 2048},
    {"libzip AES-256 deflated odd refills", LIBZIP, 3, true, 70000, 1001},
    {"libzip AES-192 stored odd refills", LIBZIP, 2, false, 9000, 17},
    {"libzip AES-128 deflated", LIBZIP, 1, true, 30000, 2048},
};

INSTANTIATE_TEST_SUITE_P(Table, WrittenEntry, ::testing::ValuesIn(WRITTEN_CASES), rowName<WrittenCase>);

// One entry written once for the failure cases below.
const LocalEntry& sevenZipEntry()
{
    static const LocalEntry entry = firstEntry(writeZip(SEVEN_ZIP, mixedSample(20000, 9), 3, true));
    return entry;
}

TEST(AesEntry, AnotherPasswordFailsTheCheckValue)
{
    char other[] = "Sesame, close! AES";
    presentEntry(sevenZipEntry(), other);
    EXPECT_EQ(readAesHeader(), 0);
}

TEST(AesEntry, AChangedCheckValueFailsThePassword)
{
    LocalEntry entry = sevenZipEntry();
    entry.data[16] ^= 0x01;  // the first check byte, behind the 16-byte salt
    presentEntry(entry, testPassword);
    EXPECT_EQ(readAesHeader(), 0);
}

struct DamageCase {
    const char* why;
    int at;  // the byte changed: from the start of the data, or back from its end when negative
};

class AesDamage : public ::testing::TestWithParam<DamageCase> {};

// The code covers every encrypted byte, the last as much as the first, and
// is itself compared in full.
TEST_P(AesDamage, FailsTheAuthenticationCode)
{
    LocalEntry entry = sevenZipEntry();
    int at = GetParam().at;
    entry.data[at >= 0 ? size_t(at) : entry.data.size() - size_t(-at)] ^= 0x40;
    presentEntry(entry, testPassword);
    ASSERT_EQ(readAesHeader(), 1);
    EXPECT_FALSE(decodeRest(entry, 2048).authentic);
}

INSTANTIATE_TEST_SUITE_P(Table, AesDamage,
                         ::testing::Values(DamageCase{"first data byte", 16 + 2}, DamageCase{"last data byte", -11},
                                           DamageCase{"first code byte", -10}, DamageCase{"last code byte", -1}),
                         rowName<DamageCase>);

// The writer's side (the builder's): keys and check value from a salt, the
// data encrypted in pieces, the code behind it; our reader takes it back.
TEST(AesEntry, WhatTheWriterSealsTheReaderOpens)
{
    const unsigned char password[] = "builder's password";
    const unsigned char salt[AES_MAX_SALT_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    Bytes plain = mixedSample(5000, 3), data = plain;
    unsigned char verifier[AES_VERIFIER_SIZE], code[AES_AUTH_CODE_SIZE];
    deriveAesKeys(password, sizeof password - 1, AES_STRENGTH_256, salt, verifier);
    for (size_t at = 0; at < data.size(); at += 999)
        aesEncryptBytes(data.data() + at, uint32_t(std::min<size_t>(999, data.size() - at)));
    aesAuthCode(code);
    wipeAesEntry();
    EXPECT_FALSE(data == plain);

    ASSERT_TRUE(startAesEntry(password, sizeof password - 1, AES_STRENGTH_256, salt, verifier));
    aesDecryptBytes(data.data(), uint32_t(data.size()));
    EXPECT_TRUE(finishAesEntry(code));
    EXPECT_TRUE(data == plain);
}

TEST(AesEntry, KeysAreWipedAfterTheEntry)
{
    presentEntry(sevenZipEntry(), testPassword);
    ASSERT_EQ(readAesHeader(), 1);
    decodeRest(sevenZipEntry(), 2048);
    const unsigned char* state = reinterpret_cast<const unsigned char*>(&aesEntry);
    EXPECT_TRUE(std::all_of(state, state + sizeof aesEntry, [](unsigned char b) { return b == 0; }));
}

struct HeaderReadCase {
    const char* why;
    uint32_t compressedSize;
    size_t bytesInFile;
    bool password;
    int readErrorCode;  // 0: no read error, the result is 0
    size_t bytesRead;
};

class AesHeaderRead : public ::testing::TestWithParam<HeaderReadCase> {};

TEST_P(AesHeaderRead, FailsSafely)
{
    const HeaderReadCase& row = GetParam();
    LocalEntry entry = sevenZipEntry();
    entry.header.compressedSize = row.compressedSize;
    entry.data.resize(row.bytesInFile);
    presentEntry(entry, row.password ? testPassword : nullptr);
    EXPECT_EQ(readErrorOf([] { EXPECT_EQ(readAesHeader(), 0); }), row.readErrorCode);
    EXPECT_EQ(fakeArchive.position, row.bytesRead);
    EXPECT_LE(archiveInput.remaining, row.compressedSize);
}

// AES-256: 16 bytes of salt, 2 of check value, 10 of code, 28 in all.
const HeaderReadCase AES_HEADER_READ_CASES[] = {
    {"no password: nothing read", 100, 100, false, 0, 0},
    {"entry of 27 bytes: read error 14 before reading", 27, 100, true, 14, 0},
    {"file cut inside the salt", 100, 9, true, 14, 9},
};

INSTANTIATE_TEST_SUITE_P(Table, AesHeaderRead, ::testing::ValuesIn(AES_HEADER_READ_CASES), rowName<HeaderReadCase>);

struct FieldCase {
    const char* why;
    Bytes extra;
    unsigned strength;  // 0: not usable
};

class AesFieldSearch : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AesFieldSearch, FindsOnlyAUsableRecord)
{
    const FieldCase& row = GetParam();
    AesField field = {};
    EXPECT_EQ(findAesField(row.extra.data(), unsigned(row.extra.size()), &field), row.strength != 0);
    EXPECT_EQ(field.strength, row.strength);
    if (row.strength) EXPECT_EQ(field.method, METHOD_DEFLATED);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AesFieldSearch,
    ::testing::Values(
        FieldCase{"AE-2 AES-256", {0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 8, 0}, 3},
        FieldCase{"behind a timestamp record",
                  {0x55, 0x54, 5, 0, 1, 2, 3, 4, 5, 0x01, 0x99, 7, 0, 1, 0, 'A', 'E', 1, 8, 0}, 1},
        FieldCase{"another vendor", {0x01, 0x99, 7, 0, 2, 0, 'A', 'X', 3, 8, 0}, 0},
        FieldCase{"version 3", {0x01, 0x99, 7, 0, 3, 0, 'A', 'E', 3, 8, 0}, 0},
        FieldCase{"strength 4", {0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 4, 8, 0}, 0},
        FieldCase{"record cut by the field's end", {0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 8}, 0},
        FieldCase{"a record too long for the field hides the rest",
                  {0x55, 0x54, 200, 0, 0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 8, 0}, 0},
        FieldCase{"no records", {}, 0}),
    rowName<FieldCase>);

}  // namespace
