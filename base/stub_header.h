// The record that the builder patches inside the stub's initialised data, and
// the settings block that follows the stub image. Shared by the stub and the
// host tools, so it uses no Win32 types.
#pragma once
#include <stdint.h>

const unsigned STUB_MAGIC_SIZE = 8;
// "QBX" 01 "sfx" 02, spelled as bytes so that the text occurs only once in the
// stub image: inside the record itself.
#define STUB_MAGIC_BYTES 'Q', 'B', 'X', 0x01, 's', 'f', 'x', 0x02

#pragma pack(push, 1)
struct StubHeader {
    uint8_t magic[STUB_MAGIC_SIZE];
    uint32_t stubCrc;
    uint32_t archiveOffset;
    uint32_t settingsOffset;
    uint32_t endRecordOffset;
    uint32_t totalUncompressed;
    uint32_t flags;
    uint8_t reserved1[10];
    uint16_t completeMark;
    uint8_t reserved2[10];
    uint32_t entryPointRva;
};
#pragma pack(pop)
static_assert(sizeof(StubHeader) == 58, "StubHeader is 58 packed bytes");

// Field offsets inside the record, for code that patches raw file bytes.
const unsigned STUB_OFFSET_STUB_CRC = 8;
const unsigned STUB_OFFSET_ARCHIVE = 12;
const unsigned STUB_OFFSET_SETTINGS = 16;
const unsigned STUB_OFFSET_END_RECORD = 20;
const unsigned STUB_OFFSET_TOTAL = 24;
const unsigned STUB_OFFSET_FLAGS = 28;
const unsigned STUB_OFFSET_COMPLETE_MARK = 42;
const unsigned STUB_OFFSET_ENTRY_POINT = 54;

const uint32_t SFX_OVERWRITE = 0x2;
const uint32_t SFX_CUSTOM_CAPTION = 0x10;
const uint32_t SFX_ASK_PASSWORD = 0x100;
const uint32_t SFX_AUTO_UNZIP = 0x200;
const uint32_t SFX_CRC_AFTER_HEADERS = 0x800;
const uint32_t SFX_SPANNED = 0x1000;
const uint32_t SFX_VOLUMES_EXE = 0x8000;
const uint32_t SFX_CAPTION_TITLE = 0x40000;
const uint32_t SFX_STARTUP_QUESTION = 0x80000;
const uint32_t SFX_STARTUP_OKCANCEL = 0x100000;
// Bits of our own, beyond those the stub has always read.
// Settings string 2 holds the program to run once a run has unzipped every
// entry, and a sixth string, when present, the one a silent run uses.
const uint32_t SFX_RUN_PROGRAM = 0x1000000;
// With SFX_RUN_PROGRAM: unzip into a fresh private folder under the
// temporary folder, and delete it once the program has ended.
const uint32_t SFX_CLEANUP = 0x2000000;
// Settings string 1 holds %NAME% references to environment variables.
const uint32_t SFX_EXPAND_FOLDER = 0x4000000;
// The end record lies at 4 GiB or beyond, past what endRecordOffset holds:
// endRecordOffset then gives the end record's distance from the end of the
// file (its 22 bytes and its comment), and the ZIP64 end-of-central-directory
// locator lies right in front of it, pointing at the ZIP64 end record.
const uint32_t SFX_ZIP64_END = 0x8000000;
// The entries hold more than 4 GiB - 1 bytes in all: totalUncompressed
// counts units of 2^SFX_TOTAL_UNIT_SHIFT bytes (64 KiB), rounded up.
const uint32_t SFX_TOTAL_IN_UNITS = 0x10000000;
const unsigned SFX_TOTAL_UNIT_SHIFT = 16;
// An entry holds more than 4 GiB - 1 bytes, the most a FAT32 file holds.
const uint32_t SFX_LARGE_ENTRY = 0x20000000;

// True when the flags describe a self-extractor that Windows 95, 98 and Me
// cannot address: an archive or an entry past 4 GiB - 1.
bool needsNtFamily(uint32_t flags);

// With SFX_CRC_AFTER_HEADERS the checked range starts at e_lfanew plus the
// PE signature, file header and PE32 optional header: the section table.
const unsigned PE_HEADERS_SIZE = 248;
const unsigned DOS_LFANEW_OFFSET = 60;
const unsigned PE_ENTRY_POINT_OFFSET = 40;  // AddressOfEntryPoint, from the PE signature

// The settings block: five NUL-terminated strings between settingsOffset and
// archiveOffset, and with SFX_RUN_PROGRAM an optional sixth.
const unsigned SETTINGS_BLOCK_MAX = 1256;
const unsigned SETTINGS_STRING_COUNT = 5;
const unsigned SETTINGS_FOLDER_MAX = 260;
const unsigned SETTINGS_STARTUP_TEXT_MAX = 513;
const unsigned SETTINGS_CAPTION_MAX = 64;
const unsigned SETTINGS_INFO_MAX = 511;

// Name of the PE section that the builder appends for settings and archive.
#define SFX_SECTION_NAME "_brixel_"
