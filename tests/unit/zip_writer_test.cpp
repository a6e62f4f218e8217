// The builder's own folder writer, read back by libzip (an independent
// reader): every name, folder and byte, plain and encrypted, by every
// method; the same folder gives the same bytes whatever the file modes, the
// number of threads and, with SOURCE_DATE_EPOCH, whatever the file times;
// DOS times keep to the range zip can hold.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>
#include <lzma.h>
#include <zlib.h>
#include <random>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <chrono>
#include "row_name.h"
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/folder_zip.h"
#include "tools/mksfx/platform.h"
#include "tools/mksfx/zip_reader.h"
#include "tools/mksfx/zip_writer.h"

namespace fs = std::filesystem;

namespace {

const uint16_t DOS_ATTRIBUTE_FOLDER = 0x10;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Bytes no method makes smaller.
std::string noise(size_t size)
{
    std::mt19937 random(7);
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += char(random());
    return bytes;
}

// A folder of every kind of entry: files below and above the writer's read
// chunk, an empty file, noise, an empty folder, a non-ASCII name; entry name
// -> data, with "" for folders. The empty file, the noise and the umlaut's
// 7 bytes stay stored.
std::map<std::string, std::string> makeTree(const fs::path& root)
{
    std::string big;
    for (uint32_t i = 0; i < 300000; ++i) big += char((i * 131 + i / 977) & 0xFF);
    std::map<std::string, std::string> files = {
        {"a.txt", std::string(5000, 'a') + "end\n"},
        {"big.bin", big},
        {"empty.txt", ""},
        {"noise.bin", noise(3000)},
        {"sub/\xc3\xbc.txt", "umlaut\n"},
    };
    for (const auto& [name, data] : files) writeFile(root / name, data);
    fs::create_directories(root / "emptydir");
    std::map<std::string, std::string> entries = files;
    entries["sub/"] = "";
    entries["emptydir/"] = "";
    return entries;
}

class ZipWriterTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zip-writer-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        unsetenv("SOURCE_DATE_EPOCH");
    }
    void TearDown() override
    {
        unsetenv("SOURCE_DATE_EPOCH");
        unsetenv("MKSFX_THREADS");
        fs::remove_all(dir);
    }

    std::string zipOf(const fs::path& folder, const std::string& password = "", PackMethod method = PACK_DEFLATE)
    {
        fs::path zip = dir / "out.zip";
        zipFolder(folder.string(), zip.string(), password.empty() ? ENCRYPTION_NONE : ENCRYPTION_TRADITIONAL, password,
                  method);
        return readFile(zip);
    }
};

struct LibzipCase {
    const char* why;
    EntryEncryption encryption;
    const char* password;
    int libzipEncryption;  // the encryption libzip reports for a file
    PackMethod method;
    int libzipMethod;      // the method libzip reports for a file that packing made smaller
};

// The data of an LZMA entry read with liblzma's decoder, where libzip is
// built without it: the 4-byte header, the 5 property bytes, a raw stream
// that ends with the end marker. Empty where any of it is wrong.
std::string lzmaEntryData(const std::string& raw, size_t size)
{
    if (raw.size() < 9 || raw[2] != 5 || raw[3] != 0) return "";
    lzma_filter filter = {LZMA_FILTER_LZMA1EXT, nullptr};
    if (lzma_properties_decode(&filter, nullptr, (const uint8_t*)raw.data() + 4, 5) != LZMA_OK) return "";
    lzma_options_lzma* options = (lzma_options_lzma*)filter.options;
    // An unknown size: the decoder wants the end marker.
    options->ext_flags = 0;
    options->ext_size_low = UINT32_MAX;
    options->ext_size_high = UINT32_MAX;
    lzma_filter filters[] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    std::string data(size + 1, '\0');
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        data = "";
    } else {
        stream.next_in = (const uint8_t*)raw.data() + 9;
        stream.avail_in = raw.size() - 9;
        stream.next_out = (uint8_t*)data.data();
        stream.avail_out = data.size();
        lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        if (result != LZMA_STREAM_END || stream.avail_in != 0) data = "";
        else data.resize(stream.total_out);
    }
    lzma_end(&stream);
    free(options);
    return data;
}

void PrintTo(const LibzipCase& row, std::ostream* out)
{
    *out << row.why;
}

class ZipWriterLibzip : public ZipWriterTest, public ::testing::WithParamInterface<LibzipCase> {};

TEST_P(ZipWriterLibzip, ReadsEveryEntryBack)
{
    std::string password = GetParam().password;
    std::map<std::string, std::string> entries = makeTree(dir / "in");
    zipFolder((dir / "in").string(), (dir / "out.zip").string(), GetParam().encryption, password, GetParam().method);
    bool decodes = zip_compression_method_supported(GetParam().libzipMethod, 0);

    int error = 0;
    zip_t* archive = zip_open((dir / "out.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    ASSERT_EQ(zip_get_num_entries(archive, 0), zip_int64_t(entries.size()));
    std::vector<std::string> order;
    for (zip_uint64_t i = 0; i < entries.size(); ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        std::string name = stat.name;
        order.push_back(name);
        ASSERT_EQ(entries.count(name), 1u) << name;
        const std::string& expected = entries[name];
        bool isFolder = name.back() == '/';
        // Nothing packs an empty file, noise or 7 bytes of text smaller.
        bool stored = isFolder || name == "empty.txt" || name == "noise.bin" || name == "sub/\xc3\xbc.txt";
        EXPECT_EQ(stat.size, expected.size()) << name;
        EXPECT_EQ(stat.comp_method, stored ? ZIP_CM_STORE : GetParam().libzipMethod) << name;
        EXPECT_EQ(stat.encryption_method, isFolder ? ZIP_EM_NONE : GetParam().libzipEncryption) << name;
        if (isFolder) continue;
        if (!stored && !decodes) {
            // This libzip lists the entry but cannot decode it: liblzma does, where no cipher is in the way.
            if (!password.empty()) continue;
            zip_file_t* raw = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
            ASSERT_NE(raw, nullptr) << name;
            std::string packed(stat.comp_size, '\0');
            EXPECT_EQ(zip_fread(raw, packed.data(), packed.size()), zip_int64_t(packed.size())) << name;
            zip_fclose(raw);
            EXPECT_EQ(packed.substr(0, 2), std::string("\x05\x04", 2)) << name << ": liblzma's version";
            EXPECT_TRUE(lzmaEntryData(packed, expected.size()) == expected) << name << ": liblzma decodes it";
            EXPECT_EQ(uint32_t(stat.crc), uint32_t(crc32(0, (const Bytef*)expected.data(), uInt(expected.size()))))
                << name;
            continue;
        }
        zip_file_t* file = zip_fopen_index_encrypted(archive, i, 0, password.empty() ? nullptr : password.c_str());
        ASSERT_NE(file, nullptr) << name << ": " << zip_strerror(archive);
        std::string data(expected.size() + 1, '\0');
        zip_int64_t got = zip_fread(file, data.data(), data.size());
        EXPECT_EQ(zip_fclose(file), 0) << name << ": CRC or size wrong";
        ASSERT_EQ(got, zip_int64_t(expected.size())) << name;
        data.resize(size_t(got));
        EXPECT_EQ(data, expected) << name;
    }
    zip_close(archive);
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted) << "entries in byte order of their names";
}

const LibzipCase LIBZIP_CASES[] = {
    {"plain", ENCRYPTION_NONE, "", ZIP_EM_NONE, PACK_DEFLATE, ZIP_CM_DEFLATE},
    {"encrypted", ENCRYPTION_TRADITIONAL, "S3same, open!", ZIP_EM_TRAD_PKWARE, PACK_DEFLATE, ZIP_CM_DEFLATE},
    // libzip checks the authentication code when the file is closed.
    {"AES", ENCRYPTION_AES, "S3same, open!", ZIP_EM_AES_256, PACK_DEFLATE, ZIP_CM_DEFLATE},
    {"stored", ENCRYPTION_NONE, "", ZIP_EM_NONE, PACK_STORE, ZIP_CM_STORE},
    {"LZMA", ENCRYPTION_NONE, "", ZIP_EM_NONE, PACK_LZMA, ZIP_CM_LZMA},
    {"LZMA encrypted", ENCRYPTION_TRADITIONAL, "S3same, open!", ZIP_EM_TRAD_PKWARE, PACK_LZMA, ZIP_CM_LZMA},
    {"AES over LZMA", ENCRYPTION_AES, "S3same, open!", ZIP_EM_AES_256, PACK_LZMA, ZIP_CM_LZMA},
};

INSTANTIATE_TEST_SUITE_P(Table, ZipWriterLibzip, ::testing::ValuesIn(LIBZIP_CASES), rowName<LibzipCase>);

// File modes are the user's and the umask's: the archive holds DOS
// attributes and a DOS "made by", so two copies of a tree give the same bytes.
TEST_F(ZipWriterTest, SameTreeSameBytesWhateverTheModes)
{
    makeTree(dir / "first");
    fs::copy(dir / "first", dir / "second", fs::copy_options::recursive);
    for (const auto& walk : fs::recursive_directory_iterator(dir / "second"))
        chmod(walk.path().c_str(), walk.is_directory() ? 0700 : 0600);
    for (const auto& walk : fs::recursive_directory_iterator(dir / "first")) {
        chmod(walk.path().c_str(), walk.is_directory() ? 0755 : 0644);
        fs::path twin = dir / "second" / fs::relative(walk.path(), dir / "first");
        fs::last_write_time(twin, fs::last_write_time(walk.path()));
    }
    std::string first = zipOf(dir / "first");
    EXPECT_EQ(first, zipOf(dir / "first")) << "a second run";
    EXPECT_EQ(first, zipOf(dir / "second"));

    InputFile input;
    openInput(input, (dir / "out.zip").string());
    for (const ZipEntry& entry : readZipArchive(input).entries) {
        EXPECT_EQ(entry.versionMadeBy, 20) << entry.name;
        EXPECT_EQ(entry.externalAttributes, entry.name.back() == '/' ? DOS_ATTRIBUTE_FOLDER : 0u) << entry.name;
    }
}

// Each file is packed on its own, so the threads that pack them change no
// byte; thirty files keep several threads busy at once.
TEST_F(ZipWriterTest, SameBytesWhateverTheNumberOfThreads)
{
    makeTree(dir / "in");
    for (int i = 0; i < 30; ++i) writeFile(dir / "in" / "many" / std::to_string(i), std::string(i * 100, char('a' + i)) + noise(i));
    for (PackMethod method : {PACK_DEFLATE, PACK_LZMA}) {
        setenv("MKSFX_THREADS", "1", 1);
        std::string one = zipOf(dir / "in", "", method);
        setenv("MKSFX_THREADS", "5", 1);
        EXPECT_EQ(one, zipOf(dir / "in", "", method)) << "method " << method;
    }
}

// A file above PACK_IN_MEMORY_LIMIT is packed as a stream between files
// packed in memory; the entries stay in order and read back, whatever the threads.
TEST_F(ZipWriterTest, ALargeFileIsPackedAsAStream)
{
    std::string large(size_t(PACK_IN_MEMORY_LIMIT) + 1000, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = char("large file "[i % 11] + i / 4000000);
    std::map<std::string, std::string> files = {{"a.txt", "before\n" + std::string(300, 'a')}, {"b.bin", large},
                                                {"c.txt", "after\n" + std::string(300, 'c')}};
    for (const auto& [name, data] : files) writeFile(dir / "in" / name, data);
    setenv("MKSFX_THREADS", "1", 1);
    std::string one = zipOf(dir / "in");
    setenv("MKSFX_THREADS", "2", 1);
    EXPECT_EQ(one, zipOf(dir / "in"));

    int error = 0;
    zip_t* archive = zip_open((dir / "out.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << "libzip error " << error;
    ASSERT_EQ(zip_get_num_entries(archive, 0), 3);
    for (zip_uint64_t i = 0; i < 3; ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        const std::string& expected = files[stat.name];
        EXPECT_EQ(stat.name, std::string(1, char('a' + i)) + (i == 1 ? ".bin" : ".txt"));
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
        zip_file_t* file = zip_fopen_index(archive, i, 0);
        ASSERT_NE(file, nullptr);
        std::string data(expected.size() + 1, '\0');
        data.resize(size_t(zip_fread(file, data.data(), data.size())));
        EXPECT_EQ(zip_fclose(file), 0) << stat.name << ": CRC or size wrong";
        EXPECT_TRUE(data == expected) << stat.name;
    }
    zip_close(archive);
}

TEST_F(ZipWriterTest, ThreadCountThatIsNoNumberIsRefused)
{
    makeTree(dir / "in");
    for (const char* value : {"0", "65", "two", ""}) {
        setenv("MKSFX_THREADS", value, 1);
        EXPECT_THROW(zipOf(dir / "in"), BuildError) << value;
    }
}

// 1700000000 is 2023-11-14 22:13:20 UTC.
TEST_F(ZipWriterTest, SourceDateEpochGivesEveryEntryItsTime)
{
    makeTree(dir / "in");
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    std::string before = zipOf(dir / "in");
    fs::last_write_time(dir / "in" / "a.txt", fs::file_time_type::clock::now() - std::chrono::hours(1000));
    EXPECT_EQ(before, zipOf(dir / "in"));
    InputFile input;
    openInput(input, (dir / "out.zip").string());
    for (const ZipEntry& entry : readZipArchive(input).entries) {
        EXPECT_EQ(entry.modDate, (2023 - 1980) << 9 | 11 << 5 | 14) << entry.name;
        EXPECT_EQ(entry.modTime, 22 << 11 | 13 << 5 | 20 / 2) << entry.name;
    }
}

TEST_F(ZipWriterTest, SourceDateEpochThatIsNoNumberIsRefused)
{
    makeTree(dir / "in");
    setenv("SOURCE_DATE_EPOCH", "yesterday", 1);
    EXPECT_THROW(zipOf(dir / "in"), BuildError);
    EXPECT_FALSE(fs::exists(dir / "out.zip"));
}

// Two archives of the same file and password differ in their random
// encryption headers, and so in every byte of the data.
TEST_F(ZipWriterTest, EncryptionHeadersAreDrawnAtRandom)
{
    writeFile(dir / "in" / "a.txt", "the same text");
    EXPECT_NE(zipOf(dir / "in", "pw"), zipOf(dir / "in", "pw"));
}

struct DosTimeCase {
    const char* why;
    LocalTime moment;
    uint16_t date;
    uint16_t time;
};

void PrintTo(const DosTimeCase& row, std::ostream* out)
{
    *out << row.why;
}

class DosTimes : public ::testing::TestWithParam<DosTimeCase> {};

TEST_P(DosTimes, KeepToTheRangeZipHolds)
{
    DosTime dos = dosTimeOf(GetParam().moment);
    EXPECT_EQ(dos.date, GetParam().date);
    EXPECT_EQ(dos.time, GetParam().time);
}

const DosTimeCase DOS_TIME_CASES[] = {
    {"an ordinary time, seconds halved", {2023, 11, 14, 22, 13, 21}, 43 << 9 | 11 << 5 | 14, 22 << 11 | 13 << 5 | 10},
    {"the first moment zip holds", {1980, 1, 1, 0, 0, 0}, 0 << 9 | 1 << 5 | 1, 0},
    {"before 1980 becomes 1980", {1979, 12, 31, 23, 59, 59}, 0 << 9 | 1 << 5 | 1, 0},
    {"the last year zip holds", {2107, 12, 31, 23, 59, 58}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
    {"after 2107 becomes its end", {2108, 1, 1, 0, 0, 0}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
};

INSTANTIATE_TEST_SUITE_P(Table, DosTimes, ::testing::ValuesIn(DOS_TIME_CASES),
                         [](const ::testing::TestParamInfo<DosTimeCase>& info) {
                             std::string name = info.param.why;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

// The platform layer's own promises, where the builder relies on them.
TEST_F(ZipWriterTest, ReplaceFileReplacesAnExistingFile)
{
    writeFile(dir / "old", "old");
    writeFile(dir / "new", "new");
    replaceFile((dir / "new").string(), (dir / "old").string());
    EXPECT_EQ(readFile(dir / "old"), "new");
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST_F(ZipWriterTest, ReadFolderSaysWhatEachNameIs)
{
    writeFile(dir / "in" / "file", "x");
    fs::create_directories(dir / "in" / "folder");
    fs::create_symlink(dir / "in" / "file", dir / "in" / "link");
    fs::create_directory_symlink(dir / "in" / "folder", dir / "in" / "folder link");
    ASSERT_EQ(mkfifo((dir / "in" / "pipe").c_str(), 0600), 0);
    std::map<std::string, PathKind> kinds;
    for (const FolderItem& item : readFolder((dir / "in").string())) kinds[item.name] = item.kind;
    EXPECT_EQ(kinds, (std::map<std::string, PathKind>{{"file", PATH_FILE}, {"folder", PATH_FOLDER},
                                                      {"link", PATH_FILE}, {"folder link", PATH_FOLDER},
                                                      {"pipe", PATH_OTHER}}));
}

// A link is packed as what it leads to, under its own name and with its
// target's content and time: the archive is the one of a tree that holds
// copies in place of the links. Two links to one folder are no loop.
TEST_F(ZipWriterTest, LinksArePackedAsTheirTargets)
{
    makeTree(dir / "elsewhere");
    fs::last_write_time(dir / "elsewhere" / "a.txt", fs::file_time_type::clock::now() - std::chrono::hours(1000));
    writeFile(dir / "in" / "own.txt", "own\n");
    fs::create_symlink("../elsewhere/a.txt", dir / "in" / "file link.txt");
    fs::create_directory_symlink(dir / "elsewhere", dir / "in" / "folder link");
    fs::create_directories(dir / "in" / "own");
    fs::create_directory_symlink("../../elsewhere/sub", dir / "in" / "own" / "sub link");

    writeFile(dir / "copies" / "own.txt", "own\n");
    fs::create_directories(dir / "copies" / "own");
    fs::copy(dir / "elsewhere" / "a.txt", dir / "copies" / "file link.txt");
    fs::copy(dir / "elsewhere", dir / "copies" / "folder link", fs::copy_options::recursive);
    fs::copy(dir / "elsewhere" / "sub", dir / "copies" / "own" / "sub link", fs::copy_options::recursive);
    for (const auto& walk : fs::recursive_directory_iterator(dir / "copies")) {
        fs::path original = dir / "in" / fs::relative(walk.path(), dir / "copies");
        fs::last_write_time(walk.path(), fs::last_write_time(original));
    }
    std::string linked = zipOf(dir / "in");
    EXPECT_EQ(linked, zipOf(dir / "copies"));
    EXPECT_NE(linked.find("folder link/sub/\xc3\xbc.txt"), std::string::npos);
    EXPECT_NE(linked.find("own/sub link/\xc3\xbc.txt"), std::string::npos);
}

struct RefusedLink {
    const char* why;
    const char* link;     // below the input folder "in", which holds sub/
    const char* target;
    const char* message;  // part of the refusal
};

const RefusedLink REFUSED_LINKS[] = {
    {"a link to the input folder itself", "sub/back", "..", "a link leads back to"},
    {"a link to the folder that holds it", "sub/here", ".", "a link leads back to"},
    {"a link to a folder above the input folder", "sub/up", "../..", "a link leads back to"},
    {"a link that leads nowhere", "gone", "missing.txt", "cannot follow the link"},
    {"a link to itself", "self", "self", "cannot follow the link"},
};

void PrintTo(const RefusedLink& row, std::ostream* out)
{
    *out << row.why;
}

class ZipWriterLinks : public ZipWriterTest, public ::testing::WithParamInterface<RefusedLink> {};

TEST_P(ZipWriterLinks, RefusesALinkThatLoopsOrLeadsNowhere)
{
    const RefusedLink& row = GetParam();
    writeFile(dir / "in" / "sub" / "a.txt", "a");
    fs::create_symlink(row.target, dir / "in" / row.link);
    try {
        zipOf(dir / "in");
        ADD_FAILURE() << "packed";
    } catch (const BuildError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find(row.message), std::string::npos) << text;
        EXPECT_NE(text.find((dir / "in" / row.link).string()), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(dir / "out.zip"));
}

INSTANTIATE_TEST_SUITE_P(Table, ZipWriterLinks, ::testing::ValuesIn(REFUSED_LINKS), rowName<RefusedLink>);

TEST_F(ZipWriterTest, RandomBytesDifferFromDrawToDraw)
{
    uint8_t first[16] = {}, second[16] = {};
    randomBytes(first, sizeof first);
    randomBytes(second, sizeof second);
    EXPECT_NE(std::string((char*)first, 16), std::string((char*)second, 16));
}

}  // namespace
