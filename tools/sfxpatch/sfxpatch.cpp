// Test helper for self-extractors.
//
//   sfxpatch FILE [--field NAME=VALUE]... [--flip-byte OFFSET]... [--fix-crc]
//       Patches StubHeader fields of a built file in place. VALUE is a number
//       (decimal or 0x hex), or +N / -N relative to the stored value. Byte
//       flips invert every bit of one byte. --fix-crc recomputes stubCrc after
//       all other changes.
//
//   sfxpatch --raw-archive ZIP -o OUT.exe [--stub PATH] [--flags VALUE]
//            [--folder TEXT] [--message TEXT] [--caption TEXT] [--info TEXT]
//            [--run TEXT] [--silent-run TEXT]
//       Appends ZIP unchecked to the stub, shifting its central directory
//       offsets by the archive's position, and fills the StubHeader as the
//       builder does. For archives the builder refuses on purpose, and for
//       run commands it would refuse (stored as given; --flags says whether
//       the stub reads them).
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/command_line.h"
#include "tools/mksfx/file_io.h"
#include "tools/mksfx/le_bytes.h"
#include "tools/mksfx/platform.h"
#include "tools/mksfx/sfx_build.h"
#include "tools/mksfx/zip_reader.h"
#include "base/stub_header.h"
#include <stdlib.h>
#include <iostream>
#include <string>
#include <vector>

struct HeaderField {
    const char* name;
    unsigned offset;
    unsigned width;
};

static const HeaderField HEADER_FIELDS[] = {
    {"stubCrc", STUB_OFFSET_STUB_CRC, 4},
    {"archiveOffset", STUB_OFFSET_ARCHIVE, 4},
    {"settingsOffset", STUB_OFFSET_SETTINGS, 4},
    {"endRecordOffset", STUB_OFFSET_END_RECORD, 4},
    {"totalUncompressed", STUB_OFFSET_TOTAL, 4},
    {"flags", STUB_OFFSET_FLAGS, 4},
    {"completeMark", STUB_OFFSET_COMPLETE_MARK, 2},
    {"entryPointRva", STUB_OFFSET_ENTRY_POINT, 4},
};

static uint64_t parseNumber(const std::string& text)
{
    char* end = nullptr;
    unsigned long long value = strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end != 0) throw BuildError("not a number: " + text);
    return value;
}

static void patchField(std::vector<uint8_t>& bytes, uint32_t header, const std::string& assignment)
{
    size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw BuildError("--field wants NAME=VALUE, not " + assignment);
    std::string name = assignment.substr(0, equals);
    std::string text = assignment.substr(equals + 1);
    for (const HeaderField& field : HEADER_FIELDS) {
        if (name != field.name) continue;
        uint32_t old = field.width == 4 ? readHeaderU32(bytes, header, field.offset)
                                        : readU16(&bytes.at(header + field.offset));
        uint64_t value;
        if (!text.empty() && text[0] == '+') value = old + parseNumber(text.substr(1));
        else if (!text.empty() && text[0] == '-') value = old - parseNumber(text.substr(1));
        else value = parseNumber(text);
        if (field.width == 4) writeHeaderU32(bytes, header, field.offset, uint32_t(value));
        else writeHeaderU16(bytes, header, field.offset, uint16_t(value));
        return;
    }
    throw BuildError("no StubHeader field named " + name);
}

static void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    OutputFile output;
    createOutput(output, path);
    writeBytes(output, bytes);
    commitOutput(output);
}

static int patchFile(int argc, char** argv)
{
    std::string path = argv[1];
    std::vector<uint8_t> bytes = readWholeFile(path);
    std::vector<uint32_t> magic = findMagic(bytes, bytes.size());
    if (magic.empty()) throw BuildError(path + " holds no StubHeader");
    uint32_t header = magic[0];
    bool fixCrc = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--fix-crc") fixCrc = true;
        else if (arg == "--field" && i + 1 < argc) patchField(bytes, header, argv[++i]);
        else if (arg == "--flip-byte" && i + 1 < argc) bytes.at(size_t(parseNumber(argv[++i]))) ^= 0xFF;
        else throw BuildError("unknown argument " + arg);
    }
    if (fixCrc)
        writeHeaderU32(bytes, header, STUB_OFFSET_STUB_CRC,
                       computeStubCrc(bytes, readHeaderU32(bytes, header, STUB_OFFSET_ARCHIVE)));
    writeFile(path, bytes);
    return 0;
}

// Adds base to every offset the central directory and end record hold, as
// far as the records can be followed; returns the sum of the uncompressed
// sizes and sets endRecord to the end record's position.
static uint32_t shiftArchive(std::vector<uint8_t>& zip, uint32_t base, uint64_t& endRecord)
{
    size_t end = zip.size();
    while (end >= ZIP_END_RECORD_SIZE && readU32(&zip[end - ZIP_END_RECORD_SIZE]) != ZIP_END_SIGNATURE) --end;
    if (end < ZIP_END_RECORD_SIZE) throw BuildError("no end record in the raw archive");
    endRecord = end - ZIP_END_RECORD_SIZE;
    uint8_t* record = &zip[endRecord];
    unsigned count = readU16(record + 10);
    uint32_t central = readU32(record + 16);
    writeU32(record + 16, central + base);
    uint32_t total = 0;
    size_t at = central;
    for (unsigned n = 0; n < count; ++n) {
        if (at + ZIP_CENTRAL_HEADER_SIZE > zip.size() || readU32(&zip[at]) != ZIP_CENTRAL_SIGNATURE) break;
        total += readU32(&zip[at + 24]);
        writeU32(&zip[at + 42], readU32(&zip[at + 42]) + base);
        at += ZIP_CENTRAL_HEADER_SIZE + readU16(&zip[at + 28]) + readU16(&zip[at + 30]) + readU16(&zip[at + 32]);
    }
    return total;
}

static int rawArchive(int argc, char** argv)
{
    std::string zipPath, output, stubPath = joinPath(ownFolder(), "sfxstub.exe");
    uint32_t flags = 0;
    SfxSettings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--raw-archive") zipPath = value;
        else if (arg == "-o") output = value;
        else if (arg == "--stub") stubPath = value;
        else if (arg == "--flags") flags = uint32_t(parseNumber(value));
        else if (arg == "--folder") settings.folder = value;
        else if (arg == "--message") settings.message = value;
        else if (arg == "--caption") settings.caption = value;
        else if (arg == "--info") settings.info = value;
        else if (arg == "--run") settings.runCommand = value;
        else if (arg == "--silent-run") settings.silentRunCommand = value;
        else throw BuildError("unknown argument " + arg);
    }
    if (argc % 2 == 0 || zipPath.empty() || output.empty()) throw BuildError("usage: sfxpatch --raw-archive ZIP -o OUT.exe ...");

    StubImage stub;
    loadStub(stub, stubPath);
    std::vector<uint8_t> block = makeSettingsBlock(settings);
    std::vector<uint8_t> zip = readWholeFile(zipPath);
    uint64_t endRecord = 0;
    uint32_t total = shiftArchive(zip, uint32_t(stub.bytes.size() + block.size()), endRecord);
    std::vector<uint8_t> bytes = makeSfxPrefix(stub, block, zip.size(), endRecord, total, flags);
    bytes.insert(bytes.end(), zip.begin(), zip.end());
    writeFile(output, bytes);
    return 0;
}

int main(int argc, char** argv)
{
    try {
        if (argc < 2 || std::string(argv[1]) == "--help") {
            std::cerr << "usage: sfxpatch FILE [--field NAME=VALUE]... [--flip-byte OFFSET]... [--fix-crc]\n"
                         "       sfxpatch --raw-archive ZIP -o OUT.exe [--stub PATH] [--flags VALUE]\n"
                         "                [--folder TEXT] [--message TEXT] [--caption TEXT] [--info TEXT]\n"
                         "                [--run TEXT] [--silent-run TEXT]\n";
            return 2;
        }
        if (std::string(argv[1]) == "--raw-archive") return rawArchive(argc, argv);
        return patchFile(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "sfxpatch: " << error.what() << "\n";
        return 1;
    }
}
