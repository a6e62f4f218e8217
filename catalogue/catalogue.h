// The message catalogue: every text the user reads and the main dialog
// template, unpacked at start-up from the packed data generated at build time.
#pragma once
#include <stdint.h>

const unsigned CATALOGUE_ENTRY_COUNT = 53;
const unsigned CATALOGUE_BUFFER_SIZE = 5619;   // the last two bytes are guards
const unsigned CATALOGUE_LIMIT = 5617;         // the unpacked catalogue must fit here
const unsigned MAIN_TEMPLATE_COPY_SIZE = 1024; // start-up copies this much of entry 52
const unsigned PASSWORD_TEMPLATE_SIZE = 600;

// Catalogue numbers, named for what the text says.
enum MessageNumber {
    MSG_INCOMPLETE = 0,
    MSG_INSERT_DISK = 1,
    MSG_UNSAFE_NAME = 2,        // "Unsafe file name %s - unzip operation cancelled."
    MSG_PATH_TOO_LONG = 3,      // "File name too long: %s - unzip operation cancelled."
    MSG_WRONG_DISK = 4,
    MSG_NO_PASSWORD = 5,
    MSG_WRONG_PASSWORD = 6,
    MSG_KEYWORD_NOAUTO = 7,
    MSG_SETUP = 8,
    MSG_KEYWORD_AUTO = 9,
    MSG_WINDOWS_TOO_OLD = 10,
    MSG_ABORT_QUESTION = 11,
    MSG_UNZIP_ABORTED = 13,
    MSG_OVERWRITE_QUESTION = 16,
    MSG_NO_FOLDER = 17,
    MSG_FILES_UNZIPPED = 21,
    MSG_INTRODUCTION = 22,
    MSG_ARCHIVER_NOT_FOUND = 27,
    MSG_CANNOT_CREATE_FILE = 28,
    MSG_UNSUPPORTED_METHOD = 29,
    MSG_BAD_CRC = 30,
    MSG_INVALID_HEADER = 31,
    MSG_CANNOT_CREATE_FOLDER = 32,
    MSG_AUTHENTICATION_FAILED = 33, // an AES entry's code, or its deflate stream's end, does not hold
    MSG_UNZIPPING = 34,
    MSG_WRITE_ERROR = 35,
    MSG_READ_ERROR = 36,
    MSG_IO_ERROR = 37,
    MSG_HELP = 38,
    MSG_DAMAGED = 39,
    MSG_ABOUT = 43,
    MSG_NEEDS_NT_FAMILY = 44,      // an archive or entry past 4 GiB - 1 on Windows 95, 98 or Me
    MSG_INVALID_DRIVE = 45,
    MSG_PROGRAM_NOT_WRITTEN = 46,  // an installer's program that this run did not write
    MSG_LEFT_BEHIND = 47,          // what stays of an installer's private folder
    MSG_BROWSE_TITLE = 48,
    MSG_TEMP = 49,
    MSG_NAME_TOO_LONG = 50,
    MSG_THIS_FILE = 51,
    MSG_MAIN_TEMPLATE = 52,
};

// The unpacked catalogue (CATALOGUE_BUFFER_SIZE bytes), null until unpacked.
extern unsigned char* catalogue;

// Made at build time from the texts and templates in this folder: the
// built-in English.
extern const uint32_t catalogueIndex[CATALOGUE_ENTRY_COUNT];
extern const unsigned char packedCatalogue[];
extern const unsigned packedCatalogueLength;
extern const unsigned char packedPasswordTemplate[];
extern const unsigned packedPasswordTemplateLength;

// The unpacked catalogue's index (catalogueIndex, or a translated
// catalogue's), and the packed password template of the same language; set
// by unpackCatalogue.
extern const uint32_t* catalogueOffsets;
extern const unsigned char* passwordTemplateStream;
extern unsigned passwordTemplateStreamLength;

// Entry 0 to 51: a NUL-terminated UTF-8 text, shown through the window texts;
// 52: the main dialog template.
// The number is not validated: callers pass constants.
inline const char* catalogueEntry(unsigned number)
{
    return reinterpret_cast<const char*>(catalogue + catalogueOffsets[number]);
}

// Unpacks the catalogue once at start-up, in the language the builder put in
// the resources when the system's code page holds it; a failure reports
// header corruption.
void unpackCatalogue();
// Frees the unpacked catalogue at teardown; catalogue is null again.
void releaseCatalogue();
