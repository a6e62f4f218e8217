// The builder end to end on crafted inputs: every refusal leaves no output,
// and what it accepts is laid out as the stub reads it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "base/stub_header.h"
#include "tools/mksfx/command_line.h"
#include "tools/mksfx/entry_checks.h"
#include "tools/mksfx/le_bytes.h"
#include "tools/mksfx/sfx_build.h"
#include "tools/mksfx/stub_image.h"
#include "tools/mksfx/zip_reader.h"
#include "ui/run_command.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The bytes the builder searches the stub for to find its StubHeader; the stub kinds place zero,
// one or two copies of them.
const uint8_t MAGIC[STUB_MAGIC_SIZE] = {STUB_MAGIC_BYTES};

// Which crafted stub makeStub writes: a good one, or one with exactly one fault the builder must
// refuse.
enum StubKind { STUB_GOOD, STUB_NO_MAGIC, STUB_MAGIC_TWICE, STUB_NO_ROOM, STUB_HEADERS_PAST_END };

// The DOS header and the PE32 headers of a one-section i386 image, with
// its file alignment and SizeOfHeaders; the section table is left to the caller.
uint8_t* writePeHeaders(std::vector<uint8_t>& image, uint32_t fileAlignment, uint32_t headersSize)
{
    // Offsets follow the PE format. e_lfanew at 60 points at the signature at 0x80, and the
    // optional header starts 24 bytes in, so the section table begins at 0x80 + 4 + 20 + 224, the
    // 0x80 + 248 the tests use.
    image[0] = 'M';
    image[1] = 'Z';
    writeU32(&image[60], 0x80);
    uint8_t* pe = &image[0x80];
    memcpy(pe, "PE\0\0", 4);
    writeU16(pe + 4, 0x14c);
    // NumberOfSections is 1 and SizeOfOptionalHeader is 224; a build must raise the count to 2.
    writeU16(pe + 6, 1);
    writeU16(pe + 20, 224);
    writeU16(pe + 24, 0x10b);
    writeU32(pe + 52, 0x400000);
    writeU32(pe + 56, 0x1000);
    // FileAlignment (optional header offset 36) and SizeOfHeaders (offset 60, so pe + 84) are the
    // two values each caller picks.
    writeU32(pe + 60, fileAlignment);
    writeU32(pe + 84, headersSize);
    return pe;
}

// A crafted stub whose file ends right behind its section table, with file
// alignment 1 (nothing pads it) and SizeOfHeaders far beyond the end; its
// one section has no raw data, and the magic lies in the DOS stub.
std::vector<uint8_t> makeShortStub()
{
    // Exactly the headers plus one all-zero section header: 0x80 + 248 + 40 = 424 bytes, so
    // SizeOfHeaders 0x10000 points far past the end of the file.
    std::vector<uint8_t> image(0x80 + 248 + 40, 0);
    writePeHeaders(image, 1, 0x10000);
    // 0x40 lies between the DOS header and the PE signature at 0x80, so the magic sits in no
    // section.
    memcpy(&image[0x40], MAGIC, STUB_MAGIC_SIZE);
    return image;
}

// A minimal PE32 image: headers in the first 512 bytes, one .data section
// at file offset 0x200 holding the StubHeader magic. STUB_NO_ROOM starts the
// section's raw data right behind the section table.
std::vector<uint8_t> makeStub(StubKind kind)
{
    // The short stub is built separately, as it has no .data section to hold the magic.
    if (kind == STUB_HEADERS_PAST_END) return makeShortStub();
    // STUB_MAGIC_TWICE puts a second copy 64 bytes after the first, both inside the section's raw
    // data.
    int magicCount = kind == STUB_NO_MAGIC ? 0 : kind == STUB_MAGIC_TWICE ? 2 : 1;
    // 424 is where the one section header ends, which leaves no gap for the section the builder
    // adds; the good stub keeps a gap up to 0x200.
    uint32_t rawStart = kind == STUB_NO_ROOM ? 0x80 + 248 + 40 : 0x200;
    std::vector<uint8_t> image(0x400, 0);
    // rawStart also serves as SizeOfHeaders, so with STUB_NO_ROOM the headers end where the
    // section table ends.
    uint8_t* pe = writePeHeaders(image, 0x200, rawStart);
    writeU32(pe + 40, 0x1010);      // AddressOfEntryPoint
    // SizeOfImage 0x2000 covers the header page and the .data page at RVA 0x1000.
    writeU32(pe + 80, 0x2000);
    uint8_t* section = &image[0x80 + 248];
    memcpy(section, ".data", 5);
    // Section header fields: VirtualSize at 8, VirtualAddress at 12, SizeOfRawData at 16,
    // PointerToRawData at 20 and Characteristics at 36; the build tests read 16 and 20 back from
    // the added section.
    writeU32(section + 8, 0x200);
    writeU32(section + 12, 0x1000);
    writeU32(section + 16, 0x200);
    writeU32(section + 20, rawStart);
    writeU32(section + 36, 0xC0000040);
    for (int i = 0; i < magicCount; ++i) memcpy(&image[0x200 + 64 * i], MAGIC, STUB_MAGIC_SIZE);
    return image;
}

// One entry for makeZip. The defaults make a stored 3-byte file. Data is written as given, so its
// length is the compressed size, and uncompressedSize can be set apart from it.
struct TestEntry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    std::string data = "abc";
    uint32_t uncompressedSize = 3;
    std::string localExtra;
};

// Local records (with a descriptor after each bit-3 entry), central
// directory and end record, all consistent except where the entry says not.
std::vector<uint8_t> makeZip(const std::vector<TestEntry>& entries)
{
    std::vector<uint8_t> zip, central;
    for (const TestEntry& e : entries) {
        // The CRC-32 is taken over the data bytes as written, whatever the method or encryption;
        // the build test expects this same value in every output header.
        uint32_t crc = uint32_t(crc32(0, (const Bytef*)e.data.data(), uInt(e.data.size())));
        // Offsets and sizes are cut to 32 bits; the test archives stay far below that.
        uint32_t offset = uint32_t(zip.size());
        bool descriptor = e.flags & ZIP_FLAG_DESCRIPTOR;
        appendU32(zip, ZIP_LOCAL_SIGNATURE);
        appendU16(zip, 20);
        appendU16(zip, e.flags);
        appendU16(zip, e.method);
        appendU16(zip, 0x6000);
        appendU16(zip, 0x5921);
        // With bit 3, the local header leaves CRC and sizes zero, and the descriptor after the
        // data carries them.
        appendU32(zip, descriptor ? 0 : crc);
        appendU32(zip, descriptor ? 0 : uint32_t(e.data.size()));
        appendU32(zip, descriptor ? 0 : e.uncompressedSize);
        appendU16(zip, uint16_t(e.name.size()));
        // Only local headers get the extra field; central records are written with an extra length
        // of 0.
        appendU16(zip, uint16_t(e.localExtra.size()));
        zip.insert(zip.end(), e.name.begin(), e.name.end());
        zip.insert(zip.end(), e.localExtra.begin(), e.localExtra.end());
        zip.insert(zip.end(), e.data.begin(), e.data.end());
        if (descriptor) {
            appendU32(zip, ZIP_DESCRIPTOR_SIGNATURE);
            appendU32(zip, crc);
            appendU32(zip, uint32_t(e.data.size()));
            appendU32(zip, e.uncompressedSize);
        }
        appendU32(central, ZIP_CENTRAL_SIGNATURE);
        appendU16(central, 20);
        appendU16(central, 20);
        appendU16(central, e.flags);
        appendU16(central, e.method);
        appendU16(central, 0x6000);
        appendU16(central, 0x5921);
        appendU32(central, crc);
        appendU32(central, uint32_t(e.data.size()));
        appendU32(central, e.uncompressedSize);
        appendU16(central, uint16_t(e.name.size()));
        // Extra length, comment length, disk number and internal attributes are 0, then 0 external
        // attributes. Each central record is therefore ZIP_CENTRAL_HEADER_SIZE plus the name,
        // which the refusal test relies on to find the second record.
        for (int i = 0; i < 4; ++i) appendU16(central, 0);
        appendU32(central, 0);
        appendU32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    uint32_t centralOffset = uint32_t(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    // A single-disk end record with no comment, 22 bytes: disk numbers, entry counts, central
    // directory size and offset; it is the last thing in the file.
    appendU32(zip, ZIP_END_SIGNATURE);
    appendU16(zip, 0);
    appendU16(zip, 0);
    appendU16(zip, uint16_t(entries.size()));
    appendU16(zip, uint16_t(entries.size()));
    appendU32(zip, uint32_t(central.size()));
    appendU32(zip, centralOffset);
    appendU16(zip, 0);
    return zip;
}

TestEntry named(const std::string& name)
{
    TestEntry entry;
    entry.name = name;
    return entry;
}

// The data stays the 3 plain bytes whatever the method, so only the header fields differ from a
// named entry.
TestEntry withMethod(uint16_t method, uint16_t flags = 0)
{
    TestEntry entry = named("file.bin");
    entry.method = method;
    entry.flags = flags;
    return entry;
}

// An AES entry with its 0x9901 field (AE-2, the strength and inner method
// given) and `dataSize` bytes of data: 28 hold the salt, check value and code of AES-256.
TestEntry aesEntry(uint8_t strength, uint8_t innerMethod, size_t dataSize)
{
    TestEntry entry = withMethod(99, ZIP_FLAG_ENCRYPTED);
    // 11 bytes: header ID 0x9901 and data size 7, both little-endian, then version 2, the two
    // vendor bytes, the strength byte, and the inner method as a 16-bit value whose high byte is
    // the trailing NUL.
    entry.localExtra = std::string("\x01\x99\x07\x00\x02\x00" "AE", 8) + char(strength) + char(innerMethod) + '\0';
    // The data is no real ciphertext; the tests look only at layout and sizes.
    entry.data.assign(dataSize, 'a');
    return entry;
}

TestEntry withSize(const std::string& name, uint32_t size)
{
    TestEntry entry = named(name);
    // Only the recorded uncompressed size changes while the data stays "abc", so 0xFFFFFFFF here
    // marks a ZIP64 value that no ZIP64 field backs.
    entry.uncompressedSize = size;
    return entry;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary and no error is checked; a failed write shows up later as a
    // missing or short file.
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Mksfx : public ::testing::Test {
protected:
    fs::path dir;

    // Each test gets its own directory: mkdtemp replaces XXXXXX in the writable buffer of pattern,
    // which is then kept as dir. ASSERT_NE stops the test if no directory could be made.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "mksfx-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // Removes the directory with its stub, input and output, so no test sees another's files.
    void TearDown() override { fs::remove_all(dir); }

    // Runs mksfx with the arguments, then -o OUT and INPUT; returns the exit code.
    int run(std::vector<std::string> args, const fs::path& input, std::string& err)
    {
        // argv[0] is the program name and OUT and INPUT come last, so each row's options sit
        // between them; out.exe in dir is the one output every check looks for.
        args.insert(args.begin(), "mksfx");
        args.push_back("-o");
        args.push_back((dir / "out.exe").string());
        args.push_back(input.string());
        std::vector<char*> argv;
        // argv points into the strings of the local args, which outlive the call; runMksfx gets
        // the count but no terminating null pointer.
        for (std::string& arg : args) argv.push_back(arg.data());
        std::ostringstream out, errors;
        // Standard output is collected and dropped; only the exit code and standard error are
        // checked.
        int code = runMksfx(int(argv.size()), argv.data(), out, errors);
        err = errors.str();
        return code;
    }

    std::vector<std::string> withStub(StubKind kind)
    {
        // The stub is written anew on each call, so a second call replaces the first stub.
        fs::path stub = dir / "stub.exe";
        writeFile(stub, makeStub(kind));
        return {"--stub", stub.string()};
    }
};

// How the refusal test builds or damages its input; ZIP_INPUT writes makeZip's archive unchanged.
enum InputKind {
    ZIP_INPUT, MISSING_INPUT, TRUNCATED_ZIP, BROKEN_LOCAL_HEADER, ZIP64_END, NOT_A_ZIP,
    REPEATED_LOCAL_OFFSET,   // the second central record points at the first local record
    OVERLAPPING_DATA,        // the first entry's data runs over the second local record
};

// One refusal row. why names it when printed, kind and entries make the input, args and stub make
// the command line, and message must appear in standard error.
struct Refusal {
    const char* why;
    InputKind kind;
    std::vector<TestEntry> entries;
    std::vector<std::string> args;
    StubKind stub;
    const char* message;   // part of the one line on stderr
};

// One byte longer than the 200-byte name the build test accepts.
const std::string LONG_201(201, 'n');

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// In the --run rows, "setup.exe " is 10 bytes. RUN_COMMAND_MAX - 9 more bytes give RUN_COMMAND_MAX
// + 1, which is refused, while RUN_COMMAND_MAX - 10 more fit alone. Beside a 513-byte message and
// a 300-byte info, the five strings with their terminators then take 1 + 512 + 514 + 1 + 301 =
// 1329 bytes. The last text row sums 260 + 513 + 511 plus five terminators, 1289; each text is one
// byte under the length its own row refuses.
const Refusal REFUSALS[] = {
    {"a size marked for ZIP64 without the ZIP64 field", ZIP_INPUT, {withSize("big", 0xFFFFFFFF)}, {}, STUB_GOOD,
     "the ZIP64 extra field of \"big\" lacks the values its record marks"},
    {"a ZIP64 locator pointing at no ZIP64 end record", ZIP64_END, {named("a")}, {}, STUB_GOOD,
     "the ZIP64 end of central directory record is missing"},
    {"name of 201 bytes", ZIP_INPUT, {named(LONG_201)}, {}, STUB_GOOD, "201 bytes long"},
    {"method 12 (bzip2)", ZIP_INPUT, {withMethod(12)}, {}, STUB_GOOD, "method 12"},
    {"method 9 (deflate64)", ZIP_INPUT, {withMethod(9)}, {}, STUB_GOOD, "method 9"},
    {"strong encryption flag", ZIP_INPUT, {withMethod(8, 0x41)}, {}, STUB_GOOD, "strong encryption"},
    {"AES method 99 without its extra field", ZIP_INPUT, {withMethod(99, 0x1)}, {}, STUB_GOOD,
     "entry \"file.bin\": method 99 without a usable AES extra field"},
    {"AES strength 4", ZIP_INPUT, {aesEntry(4, 8, 40)}, {}, STUB_GOOD, "without a usable AES extra field"},
    {"AES without the encrypted flag", ZIP_INPUT, {withMethod(99, 0)}, {}, STUB_GOOD, "without the encrypted flag"},
    {"AES-256 data of 27 bytes", ZIP_INPUT, {aesEntry(3, 8, 27)}, {}, STUB_GOOD, "cannot hold its salt"},
    {"AES over method 12", ZIP_INPUT, {aesEntry(3, 12, 40)}, {}, STUB_GOOD, "method 12"},
    {"--method with a zip input", ZIP_INPUT, {named("a")}, {"--method", "lzma"}, STUB_GOOD, "folder INPUT only"},
    {"--method that is none", ZIP_INPUT, {named("a")}, {"--method", "bzip2"}, STUB_GOOD,
     "--method wants store, deflate or lzma, not bzip2"},
    {"--password with a zip input", ZIP_INPUT, {named("a")}, {"--password", "x"}, STUB_GOOD, "folder INPUT only"},
    {"empty --password", ZIP_INPUT, {named("a")}, {"--password="}, STUB_GOOD, "non-empty"},
    {"--zipcrypto without --password", ZIP_INPUT, {named("a")}, {"--zipcrypto"}, STUB_GOOD,
     "--zipcrypto works only together with --password"},
    {"--password of 255 bytes", ZIP_INPUT, {named("a")}, {"--password", std::string(255, 'p')}, STUB_GOOD,
     "--password is 255 bytes long"},
    {"--password of 255 characters that are one byte each in the code page", ZIP_INPUT, {named("a")},
     {"--password", repeated("\xc3\xa4", 255)},
     STUB_GOOD, "--password is 255 bytes long in code page 1252"},
    {"a --password character the code page cannot hold", ZIP_INPUT, {named("a")}, {"--password", "p\xce\xb1"},
     STUB_GOOD, "--password: code page 1252 cannot hold the character \"\xce\xb1\""},
    {"encrypted entry too short for its encryption header", ZIP_INPUT, {withMethod(0, ZIP_FLAG_ENCRYPTED)}, {},
     STUB_GOOD, "entry \"file.bin\": encrypted, but its 3 bytes of data cannot hold the 12-byte encryption header"},
    {"parent component", ZIP_INPUT, {named("a/../../x")}, {}, STUB_GOOD, "\"..\" component"},
    {"parent with trailing dots", ZIP_INPUT, {named("a/.../x")}, {}, STUB_GOOD, "\"..\" component"},
    {"drive letter", ZIP_INPUT, {named("C:/x")}, {}, STUB_GOOD, "drive letter"},
    {"colon (stream name)", ZIP_INPUT, {named("file.txt:stream")}, {}, STUB_GOOD, "stream name"},
    {"two leading slashes", ZIP_INPUT, {named("//abs")}, {}, STUB_GOOD, "absolute or UNC path"},
    {"UNC path", ZIP_INPUT, {named("\\\\srv\\share\\x")}, {}, STUB_GOOD, "absolute or UNC path"},
    {"empty name", ZIP_INPUT, {named("")}, {}, STUB_GOOD, "empty name"},
    {"NUL byte: a file to the builder, a folder to the stub", ZIP_INPUT, {named("docs/\0x"s)}, {}, STUB_GOOD,
     "NUL or control byte"},
    {"control byte", ZIP_INPUT, {named("a\x01" "b.txt")}, {}, STUB_GOOD, "NUL or control byte"},
    {"question mark", ZIP_INPUT, {named("what?.txt")}, {}, STUB_GOOD, "< > \" | ? *"},
    {"bar", ZIP_INPUT, {named("a|b.txt")}, {}, STUB_GOOD, "< > \" | ? *"},
    {"device name with an extension", ZIP_INPUT, {named("con.txt")}, {}, STUB_GOOD, "DOS device"},
    {"device completed by a superscript", ZIP_INPUT, {named("COM\xb9.txt")}, {}, STUB_GOOD, "DOS device"},
    {"trailing dot", ZIP_INPUT, {named("trail.")}, {}, STUB_GOOD, "ends in a dot or a space"},
    {"folder with a trailing space", ZIP_INPUT, {named("dir /a.txt")}, {}, STUB_GOOD, "ends in a dot or a space"},
    {"folder entry holding data", ZIP_INPUT, {named("dir/")}, {}, STUB_GOOD, "folder entry"},
    {"--folder of 261 bytes", ZIP_INPUT, {named("a")}, {"--folder", std::string(261, 'f')}, STUB_GOOD, "--folder is 261"},
    {"--message of 514 bytes", ZIP_INPUT, {named("a")}, {"--message", std::string(514, 'm')}, STUB_GOOD, "--message is 514"},
    {"--caption of 65 bytes", ZIP_INPUT, {named("a")}, {"--caption", std::string(65, 'c')}, STUB_GOOD, "--caption is 65"},
    {"--info of 512 bytes", ZIP_INPUT, {named("a")}, {"--info", std::string(512, 'i')}, STUB_GOOD, "--info is 512"},
    // The installer options. PROGRAM is checked against the archive's entries.
    {"--run of a file the archive lacks", ZIP_INPUT, {named("setup.exe")}, {"--run", "install.exe"}, STUB_GOOD,
     "--run: PROGRAM \"install.exe\" is not a file of the archive"},
    {"--run of a folder entry", ZIP_INPUT, {named("setup.exe"), withSize("bin/", 0)}, {"--run", "bin"}, STUB_GOOD,
     "is not a file of the archive"},
    {"--run of a folder written with its separator", ZIP_INPUT, {named("setup.exe")}, {"--run", "bin\\"},
     STUB_GOOD, "names a folder"},
    {"--run of an absolute path", ZIP_INPUT, {named("setup.exe")}, {"--run", "\\setup.exe"}, STUB_GOOD,
     "absolute path"},
    {"--run of a path on a drive", ZIP_INPUT, {named("setup.exe")}, {"--run", "C:\\setup.exe /S"}, STUB_GOOD,
     "names a drive"},
    {"--run out of the folder with ..", ZIP_INPUT, {named("setup.exe")}, {"--run", "bin/../../setup.exe"},
     STUB_GOOD, "climbs out of the unzip folder"},
    {"--run of a stream name", ZIP_INPUT, {named("setup.exe")}, {"--run", "setup.exe:x"}, STUB_GOOD,
     "no name a file of the archive can have"},
    {"--run with an unclosed quotation mark", ZIP_INPUT, {named("a b.exe")}, {"--run", "\"a b.exe /S"}, STUB_GOOD,
     "--run wants \"PROGRAM [ARGUMENTS]\""},
    {"--run of a name with a space, unquoted", ZIP_INPUT, {named("a b.exe")}, {"--run", "a b.exe"}, STUB_GOOD,
     "PROGRAM \"a\" is not a file"},
    {"empty --run", ZIP_INPUT, {named("setup.exe")}, {"--run="}, STUB_GOOD, "--run needs a PROGRAM"},
    {"--run longer than the stub holds", ZIP_INPUT, {named("setup.exe")},
     {"--run", "setup.exe " + std::string(RUN_COMMAND_MAX - 9, 'x')}, STUB_GOOD, "--run is 512 bytes long"},
    {"--run that does not fit beside the texts", ZIP_INPUT, {named("setup.exe")},
     {"--run", "setup.exe " + std::string(RUN_COMMAND_MAX - 10, 'x'), "--message", std::string(513, 'm'),
      "--info", std::string(300, 'i')}, STUB_GOOD, "the texts and the run commands take 1329 bytes"},
    {"--silent-run of a file the archive lacks", ZIP_INPUT, {named("setup.exe")},
     {"--run", "setup.exe", "--silent-run", "setup2.exe /S"}, STUB_GOOD,
     "--silent-run: PROGRAM \"setup2.exe\" is not a file"},
    {"--silent-run without --run", ZIP_INPUT, {named("setup.exe")}, {"--silent-run", "setup.exe /S"}, STUB_GOOD,
     "--silent-run works only together with --run"},
    {"--cleanup without --run", ZIP_INPUT, {named("setup.exe")}, {"--cleanup"}, STUB_GOOD,
     "--cleanup works only together with --run"},
    {"--cleanup with --folder", ZIP_INPUT, {named("setup.exe")},
     {"--run", "setup.exe", "--cleanup", "--folder", "%TEMP%\\x"}, STUB_GOOD, "leave out --folder"},
    {"texts that fit alone but not together", ZIP_INPUT, {named("a")},
     {"--folder", std::string(260, 'f'), "--message", std::string(513, 'm'), "--info", std::string(511, 'i')}, STUB_GOOD,
     "at most 1256"},
    {"missing input", MISSING_INPUT, {}, {}, STUB_GOOD, "no such file"},
    {"truncated zip", TRUNCATED_ZIP, {named("a")}, {}, STUB_GOOD, "damaged zip"},
    {"local header signature broken", BROKEN_LOCAL_HEADER, {named("a")}, {}, STUB_GOOD, "local header"},
    {"not a zip at all", NOT_A_ZIP, {}, {}, STUB_GOOD, "damaged zip"},
    {"stub without the magic", ZIP_INPUT, {named("a")}, {}, STUB_NO_MAGIC, "no StubHeader magic"},
    {"stub with the magic twice", ZIP_INPUT, {named("a")}, {}, STUB_MAGIC_TWICE, "more than once"},
    {"stub without room for a section header", ZIP_INPUT, {named("a")}, {}, STUB_NO_ROOM, "no room"},
    {"stub whose SizeOfHeaders lies past its end", ZIP_INPUT, {named("a")}, {}, STUB_HEADERS_PAST_END,
     "SizeOfHeaders"},
    {"two central records for one local record", REPEATED_LOCAL_OFFSET, {named("a"), named("b"), named("c")}, {},
     STUB_GOOD, "share bytes"},
    {"an entry's data over the next local record", OVERLAPPING_DATA, {named("a"), named("b"), named("c")}, {},
     STUB_GOOD, "share bytes"},
    {"--ok-cancel without --question", ZIP_INPUT, {named("a")}, {"--ok-cancel"}, STUB_GOOD, "--ok-cancel"},
    // The languages: the command line alone shows these faults.
    {"--language of a language not shipped", ZIP_INPUT, {named("a")}, {"--language", "xx"}, STUB_GOOD,
     "--language: no language 'xx'"},
    {"--languages without --language auto", ZIP_INPUT, {named("a")}, {"--language", "de", "--languages", "de,fr"},
     STUB_GOOD, "--languages works only together with --language auto"},
    {"--languages naming a language not shipped", ZIP_INPUT, {named("a")},
     {"--language", "auto", "--languages", "de,xx"}, STUB_GOOD, "--languages: no language 'xx'"},
    {"--languages naming one twice", ZIP_INPUT, {named("a")}, {"--language", "auto", "--languages", "de,fr,de"},
     STUB_GOOD, "names de twice"},
    {"--texts with --language", ZIP_INPUT, {named("a")}, {"--texts", "own.txt", "--language", "de"}, STUB_GOOD,
     "leave out --language"},
    {"--texts of a file that is not there", ZIP_INPUT, {named("a")}, {"--texts", "/nonexistent/own.txt"},
     STUB_GOOD, "--texts: cannot read /nonexistent/own.txt"},
    {"--question without a message", ZIP_INPUT, {named("a")}, {"--question"}, STUB_GOOD, "--question"},
};

// Lets gtest print a row by its why text instead of its raw bytes.
void PrintTo(const Refusal& row, std::ostream* out)
{
    *out << row.why;
}

// Mksfx supplies the temporary directory and run; the parameter is one Refusal row.
class MksfxRefusal : public Mksfx, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MksfxRefusal, FailsWithOneLineAndLeavesNoOutput)
{
    const Refusal& row = GetParam();
    fs::path input = dir / "input.zip";
    std::vector<uint8_t> zip = makeZip(row.entries);
    // Cutting 30 bytes removes the 22-byte end record and the last 8 bytes of the central
    // directory, so no end record can be found.
    if (row.kind == TRUNCATED_ZIP) zip.resize(zip.size() - 30);
    // Breaks the first byte of the first local signature but leaves the central directory and end
    // record intact.
    if (row.kind == BROKEN_LOCAL_HEADER) zip[0] = 'X';
    if (row.kind == NOT_A_ZIP) zip.assign(100, 'x');
    // The locator's fields after its signature are zero, so the ZIP64 end record it names would
    // lie at offset 0, where the first local header is.
    if (row.kind == ZIP64_END) {
        // A ZIP64 end-of-central-directory locator in front of the end record.
        std::vector<uint8_t> locator;
        appendU32(locator, ZIP64_LOCATOR_SIGNATURE);
        locator.resize(ZIP64_LOCATOR_SIZE, 0);
        // Inserted in front of the end record, so the end record stays last and its central
        // directory offset stays right.
        zip.insert(zip.end() - ZIP_END_RECORD_SIZE, locator.begin(), locator.end());
    }
    if (row.kind == REPEATED_LOCAL_OFFSET || row.kind == OVERLAPPING_DATA) {
        // The central directory offset sits 16 bytes into the end record, which fills the last
        // ZIP_END_RECORD_SIZE bytes.
        uint8_t* central = &zip[readU32(&zip[zip.size() - ZIP_END_RECORD_SIZE + 16])];
        // The second central record starts right after the first one's fixed part and name,
        // because makeZip writes no central extra field or comment. Its local header offset, 42
        // bytes in, is set to 0 so it names the first local record too. Otherwise, the first
        // record's compressed size at 20 grows by 10, so its data runs into the second local
        // header.
        if (row.kind == REPEATED_LOCAL_OFFSET)
            writeU32(central + ZIP_CENTRAL_HEADER_SIZE + row.entries[0].name.size() + 42, 0);
        else
            writeU32(central + 20, uint32_t(row.entries[0].data.size() + 10));
    }
    // MISSING_INPUT leaves input.zip unwritten, so the builder finds no file.
    if (row.kind != MISSING_INPUT) writeFile(input, zip);
    std::vector<std::string> args = withStub(row.stub);
    args.insert(args.end(), row.args.begin(), row.args.end());

    std::string err;
    // A refusal is a nonzero exit plus exactly one line on standard error that starts with "mksfx:
    // " and holds the row's message.
    EXPECT_NE(run(args, input, err), 0);
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
    EXPECT_EQ(err.rfind("mksfx: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Only the two files the test wrote may remain: neither out.exe nor any temporary file.
    for (const fs::directory_entry& file : fs::directory_iterator(dir))
        EXPECT_TRUE(file.path().filename() == "stub.exe" || file.path().filename() == "input.zip") << file.path();
}

// Rows are named by index because the why texts hold spaces and punctuation that gtest names do
// not allow.
INSTANTIATE_TEST_SUITE_P(Table, MksfxRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return "row" + std::to_string(info.index); });

// A spanned set keeps the bytes the stub reads in one piece in front of an
// encrypted entry's data on the local header's disk.
TEST(EncryptionHeaderSize, FollowsTheEncryption)
{
    const struct {
        const char* why;
        uint16_t method, flags;
        uint8_t strength;
        unsigned size;
    } cases[] = {
        {"not encrypted", 8, 0, 0, 0},
        {"traditional", 8, ZIP_FLAG_ENCRYPTED, 0, 12},
        {"AES-128: 8 bytes of salt and the check value", 99, ZIP_FLAG_ENCRYPTED, 1, 10},
        {"AES-256: 16 bytes of salt and the check value", 99, ZIP_FLAG_ENCRYPTED, 3, 18},
    };
    for (const auto& c : cases) {
        // Only the fields the size depends on are set; the AES rows copy aesEntry's extra field so
        // the strength byte sits where it is read.
        ZipEntry entry;
        entry.method = c.method;
        entry.gpFlags = c.flags;
        // Strength 0 marks the rows that have no AES field.
        if (c.strength) {
            TestEntry aes = aesEntry(c.strength, 8, 40);
            entry.localExtra.assign(aes.localExtra.begin(), aes.localExtra.end());
        }
        EXPECT_EQ(encryptionHeaderSize(entry), c.size) << c.why;
    }
}

// The control case for the table: the same crafted inputs build when nothing
// is wrong, so each refusal above is caused by its one fault.
TEST_F(Mksfx, BuildsACraftedZipAsTheStubReadsIt)
{
    // The five entries cover an empty folder, a name at the 200-byte limit, a stored file with a
    // descriptor, a traditionally encrypted file with a descriptor, and AES-256 data of exactly
    // the 28 bytes its overhead needs.
    TestEntry plainWithDescriptor = named("plain.txt");
    plainWithDescriptor.flags = ZIP_FLAG_DESCRIPTOR;
    TestEntry encryptedWithDescriptor = named("secret.bin");
    encryptedWithDescriptor.flags = ZIP_FLAG_DESCRIPTOR | ZIP_FLAG_ENCRYPTED;
    // 15 bytes in all, so it passes the 12-byte minimum that a refusal row enforces.
    encryptedWithDescriptor.data = std::string(12, 'h') + "abc";  // the encryption header, then the data
    TestEntry folder = withSize("dir/", 0);
    folder.data = "";
    std::vector<TestEntry> entries = {folder, named(std::string(200, 'n')), plainWithDescriptor,
                                      encryptedWithDescriptor, aesEntry(3, 8, 28)};
    fs::path input = dir / "input.zip";
    writeFile(input, makeZip(entries));
    std::string err;
    std::vector<std::string> args = withStub(STUB_GOOD);
    // --auto adds SFX_AUTO_UNZIP, the one option flag expected in the header below.
    args.push_back("--auto");
    ASSERT_EQ(run(args, input, err), 0) << err;

    std::vector<uint8_t> sfx = readFile(dir / "out.exe");
    // The crafted stub's magic, and so its StubHeader, lies at 0x200, the start of .data.
    uint32_t header = 0x200;
    const uint32_t settingsOffset = 0x1000;  // the end of the stub, rounded up to a page
    uint32_t archiveOffset = readHeaderU32(sfx, header, STUB_OFFSET_ARCHIVE);
    EXPECT_EQ(readHeaderU32(sfx, header, STUB_OFFSET_SETTINGS), settingsOffset);
    EXPECT_EQ(archiveOffset, settingsOffset + 5);  // five empty strings
    EXPECT_EQ(readU32(&sfx[archiveOffset]), ZIP_LOCAL_SIGNATURE);
    EXPECT_EQ(readU32(&sfx[readHeaderU32(sfx, header, STUB_OFFSET_END_RECORD)]), ZIP_END_SIGNATURE);
    // The total is the sum of uncompressed sizes: 0 for the folder and 3 for each of the four
    // files, 12.
    EXPECT_EQ(readHeaderU32(sfx, header, STUB_OFFSET_TOTAL), 12u);
    // The encrypted entry makes the stub ask for the password before its first run.
    // The PE headers stay out of the checksum unless --crc-whole-image asks.
    EXPECT_EQ(readHeaderU32(sfx, header, STUB_OFFSET_FLAGS), SFX_AUTO_UNZIP | SFX_ASK_PASSWORD | SFX_CRC_AFTER_HEADERS);
    EXPECT_EQ(readHeaderU32(sfx, header, STUB_OFFSET_ENTRY_POINT), 0x1010u);
    EXPECT_NE(readU16(&sfx[header + STUB_OFFSET_COMPLETE_MARK]), 0);
    // The stub checksum is recomputed over the output up to the archive, so it must cover the
    // header fields as they were finally written.
    EXPECT_EQ(readHeaderU32(sfx, header, STUB_OFFSET_STUB_CRC), computeStubCrc(sfx, archiveOffset));

    // Walk the local records as the stub does: the plain entry lost bit 3 and
    // its descriptor, the encrypted one kept both; every header has the sizes.
    size_t at = archiveOffset;
    // Each header must hold the CRC and sizes the input's central record had; after the data, only
    // a descriptor that was kept is stepped over.
    for (const TestEntry& entry : entries) {
        ASSERT_EQ(readU32(&sfx[at]), ZIP_LOCAL_SIGNATURE) << entry.name;
        uint16_t flags = readU16(&sfx[at + 6]);
        EXPECT_EQ(readU32(&sfx[at + 18]), entry.data.size()) << entry.name;
        EXPECT_EQ(readU32(&sfx[at + 22]), entry.uncompressedSize) << entry.name;
        EXPECT_EQ(readU32(&sfx[at + 14]), uint32_t(crc32(0, (const Bytef*)entry.data.data(), uInt(entry.data.size()))));
        // Only the encrypted entry keeps bit 3 and its descriptor; every other entry must have the
        // bit clear.
        bool descriptor = entry.flags == (ZIP_FLAG_DESCRIPTOR | ZIP_FLAG_ENCRYPTED);
        EXPECT_EQ((flags & ZIP_FLAG_DESCRIPTOR) != 0, descriptor) << entry.name;
        // Header, name, extra field and data; data.size() is the compressed size makeZip wrote.
        at += ZIP_LOCAL_HEADER_SIZE + readU16(&sfx[at + 26]) + readU16(&sfx[at + 28]) + entry.data.size();
        if (descriptor) {
            EXPECT_EQ(readU32(&sfx[at]), ZIP_DESCRIPTOR_SIGNATURE);
            at += ZIP_DESCRIPTOR_SIZE;
        }
    }
    // The central directory must follow the last entry directly.
    EXPECT_EQ(readU32(&sfx[at]), ZIP_CENTRAL_SIGNATURE);
    // The new section is the last one and covers everything after the stub.
    uint8_t* section = &sfx[0x80 + 248 + 40];
    EXPECT_EQ(memcmp(section, SFX_SECTION_NAME, 8), 0);
    EXPECT_EQ(readU32(section + 20), settingsOffset);
    // SizeOfRawData runs from the settings to the end of the output file.
    EXPECT_EQ(readU32(section + 16), sfx.size() - settingsOffset);
    // NumberOfSections has grown from 1 to 2.
    EXPECT_EQ(readU16(&sfx[0x80 + 6]), 2);
}

// One call of makeSfxPrefix: the sizes passed in, and the flags and header fields it must produce.
// sectionCoversArchive says whether the added section spans the archive or only the settings.
struct HeaderValues {
    const char* why;
    uint64_t archiveSize;
    uint64_t endRecordInArchive;
    uint64_t total;
    uint32_t flags;          // the flags the builder adds
    // The end record's file offset, or, with SFX_ZIP64_END, its distance from the end of the
    // archive.
    uint32_t endRecordField;
    // The total in bytes, or, with SFX_TOTAL_IN_UNITS, in 64 KiB units rounded up.
    uint32_t totalField;
    bool sectionCoversArchive;
};

const uint64_t GIB = uint64_t(1) << 30;
const uint32_t PREFIX_SIZE = 0x1000 + 5;  // the crafted stub's page, then five empty strings

// 4 GiB is 0x10000 units of 64 KiB. 5 GiB + 1 is 0x14000 units and one byte, rounded up to
// 0x14001, and 6 GiB is 6 * 0x4000 units. In the last row, PREFIX_SIZE plus 5 GiB - 30 exceeds 32
// bits, so the field holds 5 GiB minus that offset, 30.
const HeaderValues HEADER_VALUES[] = {
    {"values that fit keep their meaning", 1000, 900, 5000, 0, PREFIX_SIZE + 900, 5000, true},
    {"a total of 4 GiB - 1 still counts bytes", 1000, 900, 0xFFFFFFFF, 0, PREFIX_SIZE + 900, 0xFFFFFFFF, true},
    {"a total of 4 GiB counts 64 KiB units", 1000, 900, 4 * GIB, SFX_TOTAL_IN_UNITS, PREFIX_SIZE + 900, 0x10000,
     true},
    {"a total one byte past a unit is rounded up", 1000, 900, 5 * GIB + 1, SFX_TOTAL_IN_UNITS, PREFIX_SIZE + 900,
     0x14001, true},
    {"an archive too large to map with the image stays outside the section", 3 * GIB, 3 * GIB - 30, 3 * GIB, 0,
     uint32_t(PREFIX_SIZE + 3 * GIB - 30), uint32_t(3 * GIB), false},
    {"an end record past 4 GiB: its distance from the end", 5 * GIB, 5 * GIB - 30, 6 * GIB,
     SFX_ZIP64_END | SFX_TOTAL_IN_UNITS, 30, 6 * 0x4000, false},
};

class MksfxHeaderValues : public Mksfx, public ::testing::WithParamInterface<HeaderValues> {};

TEST_P(MksfxHeaderValues, FitTheirFieldsOrSayWhereTheyAre)
{
    const HeaderValues& row = GetParam();
    fs::path stubPath = dir / "stub.exe";
    writeFile(stubPath, makeStub(STUB_GOOD));
    StubImage stub;
    loadStub(stub, stubPath.string());
    // Only the prefix is built: five NUL bytes of settings. Archive size, end record position and
    // total are passed as plain numbers, so gigabyte sizes need no data.
    std::vector<uint8_t> prefix = makeSfxPrefix(stub, std::vector<uint8_t>(5, 0), row.archiveSize,
                                                row.endRecordInArchive, row.total, SFX_AUTO_UNZIP);
    uint32_t header = 0x200;
    EXPECT_EQ(readHeaderU32(prefix, header, STUB_OFFSET_FLAGS), SFX_AUTO_UNZIP | row.flags);
    EXPECT_EQ(readHeaderU32(prefix, header, STUB_OFFSET_END_RECORD), row.endRecordField);
    EXPECT_EQ(readHeaderU32(prefix, header, STUB_OFFSET_TOTAL), row.totalField);
    EXPECT_EQ(readHeaderU32(prefix, header, STUB_OFFSET_ARCHIVE), PREFIX_SIZE);
    // The checksum covers the prefix up to PREFIX_SIZE, where the archive would begin.
    EXPECT_EQ(readHeaderU32(prefix, header, STUB_OFFSET_STUB_CRC), computeStubCrc(prefix, PREFIX_SIZE));
    const uint8_t* section = &prefix[0x80 + 248 + 40];
    // SizeOfRawData of the added section: settings plus archive, or only the 5 bytes of settings
    // when the archive stays outside.
    EXPECT_EQ(readU32(section + 16), row.sectionCoversArchive ? uint32_t(5 + row.archiveSize) : 5u);
}

INSTANTIATE_TEST_SUITE_P(Table, MksfxHeaderValues, ::testing::ValuesIn(HEADER_VALUES),
                         [](const ::testing::TestParamInfo<HeaderValues>& info) {
                             return "row" + std::to_string(info.index);
                         });

// LZMA entries (method 14), plain and under AES, pass into the self-extractor
// as they are: the stub unzips them.
TEST_F(Mksfx, PassesLzmaEntriesThrough)
{
    // The data is still the 3 plain bytes, not a real LZMA stream, and the build must succeed on
    // it all the same.
    TestEntry lzma = withMethod(ZIP_METHOD_LZMA, 0x2);  // bit 1: the stream ends with its marker
    lzma.name = "lzma.bin";
    TestEntry aesLzma = aesEntry(3, ZIP_METHOD_LZMA, 28);
    fs::path input = dir / "input.zip";
    writeFile(input, makeZip({lzma, aesLzma}));
    std::string err;
    ASSERT_EQ(run(withStub(STUB_GOOD), input, err), 0) << err;
    std::vector<uint8_t> sfx = readFile(dir / "out.exe");
    // Only the first local header is checked: its bit 1 and method 14 must come through unchanged.
    size_t at = readHeaderU32(sfx, 0x200, STUB_OFFSET_ARCHIVE);
    EXPECT_EQ(readU16(&sfx[at + 6]), 0x2);
    EXPECT_EQ(readU16(&sfx[at + 8]), ZIP_METHOD_LZMA);
}

// Options of later releases must leave a file built without them as it was:
// every old option on a crafted stub and zip, and the fingerprint (size and
// CRC-32) of the file the builder wrote before the installer options existed.
TEST_F(Mksfx, WithoutTheInstallerOptionsTheFileIsAsBefore)
{
    fs::path input = dir / "input.zip";
    writeFile(input, makeZip({named("setup.exe"), named("docs/readme.txt"), withSize("empty", 0)}));
    std::vector<std::string> args = withStub(STUB_GOOD);
    // Every option that existed before the installer options; any change in the bytes they produce
    // changes the size or the CRC-32 below.
    for (const char* arg : {"--folder", "C:\\Acme", "--message", "Install Acme?", "--caption", "Acme", "--info",
                            "Acme 1.0", "--overwrite", "--auto", "--caption-title", "--question", "--ok-cancel",
                            "--crc-after-headers"})
        args.push_back(arg);
    std::string err;
    ASSERT_EQ(run(args, input, err), 0) << err;
    std::vector<uint8_t> sfx = readFile(dir / "out.exe");
    EXPECT_EQ(sfx.size(), 4450u);
    EXPECT_EQ(uint32_t(crc32(0, sfx.data(), uInt(sfx.size()))), 0x82e39e76u);
}

// One build with installer options: the settings strings expected, in order, and the flags the
// header must carry beside the checksum default.
struct InstallerBuild {
    const char* why;
    std::vector<std::string> args;
    std::vector<std::string> strings;   // the settings block, split at its terminators
    uint32_t flags;
};

// The strings are the folder, the run command, two texts these rows leave empty, the info, and,
// only with --silent-run, a sixth. A folder is flagged SFX_EXPAND_FOLDER only where a % is
// followed by a non-empty name without a separator and a closing %.
const InstallerBuild INSTALLER_BUILDS[] = {
    {"--run goes into string 2, with its flag", {"--run", "setup.exe /S  /D=x"},
     {"", "setup.exe /S  /D=x", "", "", ""}, SFX_RUN_PROGRAM},
    {"PROGRAM with '/' is stored with '\\'", {"--run", "bin/tool.exe"}, {"", "bin\\tool.exe", "", "", ""},
     SFX_RUN_PROGRAM},
    {"a quoted PROGRAM keeps its quotation marks", {"--run", "\"bin/my setup.exe\" -x"},
     {"", "\"bin\\my setup.exe\" -x", "", "", ""}, SFX_RUN_PROGRAM},
    {"a document", {"--run", "docs\\readme.txt"}, {"", "docs\\readme.txt", "", "", ""}, SFX_RUN_PROGRAM},
    {"--silent-run is a sixth string", {"--run", "setup.exe", "--silent-run", "setup.exe /S", "--info", "i"},
     {"", "setup.exe", "", "", "i", "setup.exe /S"}, SFX_RUN_PROGRAM},
    {"--cleanup sets its flag", {"--run", "setup.exe", "--cleanup"}, {"", "setup.exe", "", "", ""},
     SFX_RUN_PROGRAM | SFX_CLEANUP},
    {"a UTF-8 PROGRAM in UTF-8, as every text of the settings", {"--run", "caf\xc3\xa9.exe"},
     {"", "caf\xc3\xa9.exe", "", "", ""}, SFX_RUN_PROGRAM},
    {"so with --codepage, which converts only the names", {"--codepage", "1252", "--run", "caf\xc3\xa9.exe"},
     {"", "caf\xc3\xa9.exe", "", "", ""}, SFX_RUN_PROGRAM},
    {"a folder with %NAME% is flagged", {"--folder", "%ProgramFiles%\\Acme"}, {"%ProgramFiles%\\Acme", "", "", "", ""},
     SFX_EXPAND_FOLDER},
    {"two references", {"--folder", "%SystemDrive%\\%USERNAME%"}, {"%SystemDrive%\\%USERNAME%", "", "", "", ""},
     SFX_EXPAND_FOLDER},
    {"a lone percent sign is no reference", {"--folder", "C:\\100%"}, {"C:\\100%", "", "", "", ""}, 0},
    {"nor is an empty name", {"--folder", "C:\\%%x"}, {"C:\\%%x", "", "", "", ""}, 0},
    {"nor a name with a separator", {"--folder", "C:\\5%\\x%"}, {"C:\\5%\\x%", "", "", "", ""}, 0},
};

void PrintTo(const InstallerBuild& row, std::ostream* out)
{
    *out << row.why;
}

class MksfxInstaller : public Mksfx, public ::testing::WithParamInterface<InstallerBuild> {};

TEST_P(MksfxInstaller, StoresTheCommandsAndFlagsAsTheStubReadsThem)
{
    const InstallerBuild& row = GetParam();
    // A bit 11 entry with a UTF-8 name; every PROGRAM in the table names one of these five
    // entries.
    TestEntry utf8 = named("caf\xc3\xa9.exe");
    utf8.flags = 0x800;
    fs::path input = dir / "input.zip";
    writeFile(input, makeZip({named("setup.exe"), named("bin/tool.exe"), named("bin/my setup.exe"),
                              named("docs/readme.txt"), utf8}));
    std::vector<std::string> args = withStub(STUB_GOOD);
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::string err;
    ASSERT_EQ(run(args, input, err), 0) << err;
    std::vector<uint8_t> sfx = readFile(dir / "out.exe");
    // The settings block lies between the settings offset and the archive offset.
    uint32_t settings = readHeaderU32(sfx, 0x200, STUB_OFFSET_SETTINGS);
    uint32_t archive = readHeaderU32(sfx, 0x200, STUB_OFFSET_ARCHIVE);
    std::string block(sfx.begin() + settings, sfx.begin() + archive);
    std::vector<std::string> strings;
    // Each string runs to its NUL and the next starts one byte past it; the last NUL moves at to
    // the block's size, which ends the loop.
    for (size_t at = 0; at < block.size(); at = block.find('\0', at) + 1) strings.push_back(block.c_str() + at);
    EXPECT_EQ(strings, row.strings);
    // The block must end with a terminator, so no string runs on into the archive.
    EXPECT_EQ(block.back(), '\0');
    // Beside the default that leaves the PE headers out of the checksum.
    EXPECT_EQ(readHeaderU32(sfx, 0x200, STUB_OFFSET_FLAGS), row.flags | SFX_CRC_AFTER_HEADERS);
}

INSTANTIATE_TEST_SUITE_P(Table, MksfxInstaller, ::testing::ValuesIn(INSTALLER_BUILDS),
                         [](const ::testing::TestParamInfo<InstallerBuild>& info) {
                             return "row" + std::to_string(info.index);
                         });

}  // namespace

// Names stored as UTF-8 keep it, with bit 11 where they hold more than
// ASCII; --codepage turns them into that Windows code page for the ANSI calls
// of Windows 9x. Every other name keeps its bytes.
struct NameConversion {
    const char* why;
    // The name's raw bytes, as makeZip writes them into both records.
    std::string name;
    uint16_t flags;
    std::vector<std::string> args;
    std::string stored;    // the name in both records; empty: refused
    const char* message;   // part of the refusal
    uint16_t storedFlags = 0;  // bit 11 in both records
};

// Bit 11 of the general purpose flags, which marks a name as UTF-8.
const uint16_t UTF8 = 0x800;

// Rows with an empty stored name expect a refusal holding message. The others expect stored and
// storedFlags in both records, with storedFlags 0 where the row leaves it out.
const NameConversion NAME_CONVERSIONS[] = {
    {"a UTF-8 name stays UTF-8 by default", "caf\xc3\xa9.txt", UTF8, {}, "caf\xc3\xa9.txt", "", UTF8},
    {"four scripts and an emoji in one name", "\xd0\x94/\xce\xb1/\xe6\x97\xa5 \xf0\x9f\x98\x80.txt", UTF8, {},
     "\xd0\x94/\xce\xb1/\xe6\x97\xa5 \xf0\x9f\x98\x80.txt", "", UTF8},
    {"--codepage converts a UTF-8 name", "caf\xc3\xa9.txt", UTF8, {"--codepage", "1252"}, "caf\xe9.txt", ""},
    {"fullwidth backslashes: a best fit makes them separators", "a\xef\xbc\xbc..\xef\xbc\xbcx.txt", UTF8, {}, "",
     "unsafe name: a character that Windows may turn into"},
    {"fullwidth quotes", "\xef\xbc\x82hi\xef\xbc\x82.txt", UTF8, {}, "", "Windows may turn into"},
    {"fullwidth dots: only dots once converted", "\xef\xbc\x8e\xef\xbc\x8e/x.txt", UTF8, {}, "", "\"..\" component"},
    {"overlong dots", "\xc0\xae\xc0\xae/x.txt", UTF8, {}, "", "not valid UTF-8"},
    {"a lone surrogate", "\xed\xa0\x80.txt", UTF8, {}, "", "not valid UTF-8"},
    {"a name without bit 11 keeps its bytes", "caf\xc3\xa9.txt", 0, {}, "caf\xc3\xa9.txt", ""},
    {"a CP437 name keeps its bytes", "caf\x82.txt", 0, {}, "caf\x82.txt", ""},
    {"ASCII with bit 11 only loses the bit", "plain.txt", UTF8, {}, "plain.txt", ""},
    {"Greek into code page 1253", "\xce\xb1\xce\xb2.txt", UTF8, {"--codepage", "1253"}, "\xe1\xe2.txt", ""},
    {"Japanese into code page 932", "\xe6\x97\xa5\xe6\x9c\xac.txt", UTF8, {"--codepage", "932"},
     "\x93\xfa\x96\x7b.txt", ""},
    {"Greek does not fit code page 1252", "\xce\xb1.txt", UTF8, {"--codepage", "1252"}, "",
     "code page 1252 cannot hold"},
    {"the refusal names the entry", "dir/\xce\xb1.txt", UTF8, {"--codepage", "1252"}, "",
     "entry \"dir/\xce\xb1.txt\""},
    {"no UTF-8 at all", "caf\xe9.txt", UTF8, {}, "", "not valid UTF-8"},
    {"a truncated sequence", "caf\xc3", UTF8, {}, "", "not valid UTF-8"},
    {"a double-byte character ending in a backslash byte", "\xe8\xa1\xa8.txt", UTF8, {"--codepage", "932"}, "",
     "path separator byte"},
    {"the code page makes COM1 of COM and a superscript one", "COM\xc2\xb9.txt", UTF8, {}, "", "DOS device"},
    {"a double-byte character whose trail byte is '|'", "\xe3\x83\x9d\xe3\x82\xb9\xe3\x83\x88.txt", UTF8,
     {"--codepage", "932"}, "\x83\x7c\x83\x58\x83\x67.txt", ""},
    {"a name made on a Japanese system, without bit 11", "\x83\x7c\x83\x58\x83\x67.txt", 0, {"--codepage", "932"},
     "\x83\x7c\x83\x58\x83\x67.txt", ""},
    {"a single-byte '|' still counts in code page 932", "\xe3\x83\x9d|.txt", UTF8, {"--codepage", "932"}, "",
     "< > \" | ? *"},
    {"a refused code-page name is shown as UTF-8", "\xe6\x97\xa5\xe6\x9c\xac/con.txt", UTF8, {"--codepage", "932"},
     "", "entry \"\xe6\x97\xa5\xe6\x9c\xac/con.txt\": unsafe name: a DOS device name"},
    {"so is one stored in the code page", "\x93\xfa\x96\x7b/con.txt", 0, {"--codepage", "932"}, "",
     "entry \"\xe6\x97\xa5\xe6\x9c\xac/con.txt\""},
    {"an unknown code page", "a.txt", 0, {"--codepage", "9999"}, "", "code page 9999 is not known"},
    {"a code page that is no number", "a.txt", 0, {"--codepage", "latin1"}, "", "--codepage wants"},
    {"UTF-8 is no ANSI code page", "a.txt", 0, {"--codepage", "65001"}, "",
     "--codepage 65001 is not an ANSI code page of Windows"},
    {"nor is UTF-7", "a.txt", 0, {"--codepage", "65000"}, "", "--codepage 65000 is not an ANSI code page"},
    {"nor ISO-2022-JP, with its shift states", "a.txt", 0, {"--codepage", "50220"}, "",
     "--codepage 50220 is not an ANSI code page"},
    {"nor ISO-2022-KR", "a.txt", 0, {"--codepage", "50225"}, "", "--codepage 50225 is not an ANSI code page"},
    {"nor HZ", "a.txt", 0, {"--codepage", "52936"}, "", "--codepage 52936 is not an ANSI code page"},
    {"nor ISCII Devanagari", "a.txt", 0, {"--codepage", "57002"}, "", "--codepage 57002 is not an ANSI code page"},
    {"nor ISCII Punjabi", "a.txt", 0, {"--codepage", "57011"}, "", "--codepage 57011 is not an ANSI code page"},
};

void PrintTo(const NameConversion& row, std::ostream* out)
{
    *out << row.why;
}

class MksfxNames : public Mksfx, public ::testing::WithParamInterface<NameConversion> {};

TEST_P(MksfxNames, StoresUtf8NamesInTheCodePage)
{
    const NameConversion& row = GetParam();
    // makeZip writes the name with these flags into both the local and the central record.
    TestEntry entry = named(row.name);
    entry.flags = row.flags;
    fs::path input = dir / "input.zip";
    writeFile(input, makeZip({entry}));
    std::vector<std::string> args = withStub(STUB_GOOD);
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::string err;
    int code = run(args, input, err);
    // A refused build must leave no out.exe.
    if (row.stored.empty()) {
        EXPECT_NE(code, 0);
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "out.exe"));
        return;
    }
    ASSERT_EQ(code, 0) << err;
    std::vector<uint8_t> sfx = readFile(dir / "out.exe");
    size_t local = readHeaderU32(sfx, 0x200, STUB_OFFSET_ARCHIVE);
    // The central record follows the one entry's header, stored name and 3 bytes of data, with no
    // extra field or descriptor between them; a wrong stored length moves this position and the
    // signature check fails.
    size_t central = local + ZIP_LOCAL_HEADER_SIZE + row.stored.size() + entry.data.size();
    ASSERT_EQ(readU32(&sfx[central]), ZIP_CENTRAL_SIGNATURE);
    // The name is read with the length the header gives, so both the bytes and the length must
    // match.
    EXPECT_EQ(std::string((const char*)&sfx[local + ZIP_LOCAL_HEADER_SIZE], readU16(&sfx[local + 26])), row.stored);
    EXPECT_EQ(std::string((const char*)&sfx[central + ZIP_CENTRAL_HEADER_SIZE], readU16(&sfx[central + 28])),
              row.stored);
    // Bit 11 sits in the flags at offset 6 of the local header and at offset 8 of the central
    // record.
    EXPECT_EQ(readU16(&sfx[local + 6]) & UTF8, row.storedFlags);
    EXPECT_EQ(readU16(&sfx[central + 8]) & UTF8, row.storedFlags);
}

INSTANTIATE_TEST_SUITE_P(Table, MksfxNames, ::testing::ValuesIn(NAME_CONVERSIONS),
                         [](const ::testing::TestParamInfo<NameConversion>& info) {
                             return "row" + std::to_string(info.index);
                         });

// The local names of a self-extractor, each with its bit 11.
static std::vector<std::pair<std::string, uint16_t>> localNames(const std::vector<uint8_t>& sfx)
{
    std::vector<std::pair<std::string, uint16_t>> names;
    // The walk runs until a signature is not a local header, which is the start of the central
    // directory. Each step uses the compressed size in the header, so every entry must carry its
    // sizes there and have no descriptor.
    for (size_t at = readHeaderU32(sfx, 0x200, STUB_OFFSET_ARCHIVE); readU32(&sfx[at]) == ZIP_LOCAL_SIGNATURE;) {
        size_t nameLength = readU16(&sfx[at + 26]);
        names.emplace_back(std::string((const char*)&sfx[at + ZIP_LOCAL_HEADER_SIZE], nameLength),
                           readU16(&sfx[at + 6]) & UTF8);
        at += ZIP_LOCAL_HEADER_SIZE + nameLength + readU16(&sfx[at + 28]) + readU32(&sfx[at + 18]);
    }
    return names;
}

// Every name of a folder comes from the file system as UTF-8, whether or not
// the folder's temporary zip marks it so: kept so by default, ASCII names
// without bit 11; with --codepage, every one converted.
TEST_F(Mksfx, KeepsOrConvertsEveryNameOfAFolder)
{
    // Two files at the top and one in a subfolder; every name but plain.txt holds more than ASCII.
    fs::path folder = dir / "input";
    fs::create_directories(folder / "\xc3\x84rger");
    writeFile(folder / "caf\xc3\xa9.txt", {'x'});
    writeFile(folder / "\xc3\x84rger" / "na\xc3\xafve.txt", {'y'});
    writeFile(folder / "plain.txt", {'z'});
    std::string err;
    ASSERT_EQ(run(withStub(STUB_GOOD), folder, err), 0) << err;
    using Names = std::vector<std::pair<std::string, uint16_t>>;
    // The subfolder gets its own record ending in '/'; plain.txt is ASCII and stays without bit
    // 11.
    EXPECT_EQ(localNames(readFile(dir / "out.exe")),
              (Names{{"caf\xc3\xa9.txt", UTF8}, {"plain.txt", 0}, {"\xc3\x84rger/", UTF8},
                     {"\xc3\x84rger/na\xc3\xafve.txt", UTF8}}));
    std::vector<std::string> args = withStub(STUB_GOOD);
    args.insert(args.end(), {"--codepage", "1252"});
    // The second run writes out.exe over the first; with --codepage no name keeps bit 11.
    ASSERT_EQ(run(args, folder, err), 0) << err;
    EXPECT_EQ(localNames(readFile(dir / "out.exe")),
              (Names{{"caf\xe9.txt", 0}, {"plain.txt", 0}, {"\xc4rger/", 0}, {"\xc4rger/na\xefve.txt", 0}}));
}

// Info-ZIP's Unicode Path field (0x7075: version 1, the CRC-32 of the name
// beside it, the name in UTF-8) stands for the name only where its CRC fits.
TEST_F(Mksfx, TakesTheUnicodePathFieldWhereItsCrcMatches)
{
    // Builds the 0x7075 extra field: the ID little-endian, a one-byte data size of 5 plus the name
    // length with a zero high byte, version 1, the stored name's CRC-32 little-endian, then the
    // UTF-8 name. crcChange flips CRC bits to make the field stale.
    auto unicodePath = [](const std::string& stored, const std::string& utf8, uint32_t crcChange) {
        uint32_t crc = uint32_t(crc32(0, (const Bytef*)stored.data(), uInt(stored.size()))) ^ crcChange;
        std::string field = {'\x75', '\x70', char(5 + utf8.size()), 0, 1};
        for (int i = 0; i < 4; ++i) field += char(crc >> (8 * i));
        return field + utf8;
    };
    // The field's CRC matches the stored name, so its UTF-8 name is taken and gets bit 11.
    TestEntry matching = named("caf\x82.txt");  // CP437, as an old DOS tool stored it
    matching.localExtra = unicodePath("caf\x82.txt", "caf\xc3\xa9.txt", 0);
    TestEntry stale = named("old\x82.txt");
    // Flipping bit 0 of the CRC makes the field not match, so the stored bytes stay and bit 11
    // stays clear.
    stale.localExtra = unicodePath("old\x82.txt", "new\xc3\xa9.txt", 1);
    fs::path input = dir / "input.zip";
    writeFile(input, makeZip({matching, stale}));
    std::string err;
    ASSERT_EQ(run(withStub(STUB_GOOD), input, err), 0) << err;
    using Names = std::vector<std::pair<std::string, uint16_t>>;
    EXPECT_EQ(localNames(readFile(dir / "out.exe")), (Names{{"caf\xc3\xa9.txt", UTF8}, {"old\x82.txt", 0}}));
}

// A folder name that is no UTF-8 cannot be given any code page's form.
TEST_F(Mksfx, RefusesAFolderNameThatIsNoUtf8)
{
    fs::path folder = dir / "input";
    fs::create_directories(folder);
    writeFile(folder / "caf\xe9.txt", {'x'});
    std::string err;
    // A folder input, so the name comes straight from the file system rather than from a zip
    // record.
    EXPECT_NE(run(withStub(STUB_GOOD), folder, err), 0);
    EXPECT_NE(err.find("not valid UTF-8"), std::string::npos) << err;
}

// The 254-byte limit counts the password in the code page the prompt gives.
TEST_F(Mksfx, TakesAPasswordOf254CodePageBytes)
{
    fs::path folder = dir / "input";
    fs::create_directories(folder);
    writeFile(folder / "a.txt", {'x'});
    std::vector<std::string> args = withStub(STUB_GOOD);
    // Counted in the code page, each two-byte repetition is one byte, 254 in all, one under the
    // 255 a refusal row rejects; a folder is the input because --password is refused with a zip.
    args.insert(args.end(), {"--password", repeated("\xc3\xa4", 254)});  // 508 bytes of UTF-8
    std::string err;
    EXPECT_EQ(run(args, folder, err), 0) << err;
}
