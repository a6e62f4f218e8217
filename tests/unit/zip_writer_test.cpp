// The builder's own folder writer, read back by libzip (an independent
// reader): every name, folder and byte, plain and encrypted; the same folder
// gives the same bytes whatever the file modes and, with SOURCE_DATE_EPOCH,
// whatever the file times; DOS times keep to the range zip can hold.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>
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

// A folder of every kind of entry: files below and above the writer's read
// chunk, an empty file, an empty folder, a non-ASCII name; entry name -> data,
// with "" for folders.
std::map<std::string, std::string> makeTree(const fs::path& root)
{
    std::string big;
    for (uint32_t i = 0; i < 300000; ++i) big += char((i * 131 + i / 977) & 0xFF);
    std::map<std::string, std::string> files = {
        {"a.txt", std::string(5000, 'a') + "end\n"},
        {"big.bin", big},
        {"empty.txt", ""},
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
        fs::remove_all(dir);
    }

    std::string zipOf(const fs::path& folder, const std::string& password = "")
    {
        fs::path zip = dir / "out.zip";
        zipFolder(folder.string(), zip.string(), password.empty() ? ENCRYPTION_NONE : ENCRYPTION_TRADITIONAL, password);
        return readFile(zip);
    }
};

struct LibzipCase {
    const char* why;
    EntryEncryption encryption;
    const char* password;
    int libzipMethod;  // the encryption libzip reports for a file
};

void PrintTo(const LibzipCase& row, std::ostream* out)
{
    *out << row.why;
}

class ZipWriterLibzip : public ZipWriterTest, public ::testing::WithParamInterface<LibzipCase> {};

TEST_P(ZipWriterLibzip, ReadsEveryEntryBack)
{
    std::string password = GetParam().password;
    std::map<std::string, std::string> entries = makeTree(dir / "in");
    zipFolder((dir / "in").string(), (dir / "out.zip").string(), GetParam().encryption, password);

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
        EXPECT_EQ(stat.size, expected.size()) << name;
        EXPECT_EQ(stat.comp_method, isFolder ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << name;
        EXPECT_EQ(stat.encryption_method, isFolder ? ZIP_EM_NONE : GetParam().libzipMethod) << name;
        if (isFolder) continue;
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
    {"plain", ENCRYPTION_NONE, "", ZIP_EM_NONE},
    {"encrypted", ENCRYPTION_TRADITIONAL, "S3same, open!", ZIP_EM_TRAD_PKWARE},
    // libzip checks the authentication code when the file is closed.
    {"AES", ENCRYPTION_AES, "S3same, open!", ZIP_EM_AES_256},
};

INSTANTIATE_TEST_SUITE_P(Table, ZipWriterLibzip, ::testing::ValuesIn(LIBZIP_CASES),
                         [](const ::testing::TestParamInfo<LibzipCase>& info) { return std::string(info.param.why); });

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
