#include <windows.h>
#include "../catalogue/catalogue.h"
#include "../catalogue/language_pack.h"
#include "../extract/entry_stream.h"
#include "../decode/inflate.h"
#include "../base/recovery.h"
#include "../base/bytes.h"
#include "../base/system_text.h"
#include "../base/utf8.h"

const unsigned char CATALOGUE_GUARD_1 = 0xDE;
const unsigned char CATALOGUE_GUARD_2 = 0xAD;
const unsigned CATALOGUE_GUARD_SIZE = 2;

typedef LANGID(WINAPI* UiLanguageCall)();

static HGLOBAL catalogueBlock;
static uint32_t languageOffsets[CATALOGUE_ENTRY_COUNT];

// Decodes a packed catalogue into a zero-filled work buffer of `size` bytes
// and two guards; the guards show whether it ran beyond what it may hold (the
// decoder itself stops at the block's end). Null when it does not unpack.
static unsigned char* unpackWork(const unsigned char* packed, unsigned length, unsigned size)
{
    unsigned char* work = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, size + CATALOGUE_GUARD_SIZE));
    if (!work) return 0;
    work[size] = CATALOGUE_GUARD_1;
    work[size + 1] = CATALOGUE_GUARD_2;
    int result = decodeIntoMemory(packed, length, work, size + CATALOGUE_GUARD_SIZE);
    if (result != INFLATE_OK || work[size] != CATALOGUE_GUARD_1 || work[size + 1] != CATALOGUE_GUARD_2) {
        LocalFree(work);
        return 0;
    }
    return work;
}

// A locked, zero-filled global block of `size` bytes holding a copy of
// source[0, size); becomes the catalogue.
static bool keepCatalogue(const unsigned char* source, unsigned size)
{
    HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, size);
    unsigned char* kept = block ? static_cast<unsigned char*>(GlobalLock(block)) : 0;
    if (!kept) {
        if (block) GlobalFree(block);
        return false;
    }
    copyBytes(kept, source, size);
    catalogueBlock = block;
    catalogue = kept;
    return true;
}

static void unpackBuiltIn()
{
    unsigned char* work = unpackWork(packedCatalogue, packedCatalogueLength, CATALOGUE_LIMIT);
    if (!work) reportHeaderCorrupt();
    // Only the texts: the template's strings are UTF-16. The packer takes only
    // printable ASCII for them, the same in the OEM and ANSI code pages and UTF-8.
    LPSTR texts = reinterpret_cast<LPSTR>(work);
    OemToCharBuffA(texts, texts, catalogueIndex[MSG_MAIN_TEMPLATE]);
    bool kept = keepCatalogue(work, CATALOGUE_BUFFER_SIZE);
    LocalFree(work);
    if (!kept) reportHeaderCorrupt();
    catalogueOffsets = catalogueIndex;
    passwordTemplateStream = packedPasswordTemplate;
    passwordTemplateStreamLength = packedPasswordTemplateLength;
}

// The user's language: the one of the user interface where the system knows
// it (2000 and later), else the user's locale.
static LANGID userLanguage()
{
    UiLanguageCall uiLanguage = reinterpret_cast<UiLanguageCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetUserDefaultUILanguage")));
    return uiLanguage ? uiLanguage() : GetUserDefaultLangID();
}

// The UTF-16 text `number` of an unpacked translated catalogue.
static const WCHAR* translatedText(const unsigned char* work, const LanguageRecord& record, unsigned number)
{
    return reinterpret_cast<const WCHAR*>(work + record.index[number]);
}

// Room for the texts as UTF-8 (three bytes a unit at most, and each
// terminator); 0 when the system cannot show one of them as it is (Windows
// 9x whose code page lacks a character).
static unsigned convertedRoom(const unsigned char* work, const LanguageRecord& record)
{
    unsigned room = 0;
    for (unsigned number = 0; number < MSG_MAIN_TEMPLATE; ++number) {
        const WCHAR* text = translatedText(work, record, number);
        int units = lstrlenW(text);
        if (!showsExactly(text, units)) return 0;
        room += 3 * static_cast<unsigned>(units) + 1;
    }
    return room;
}

// The texts as UTF-8, as every text inside the stub is, into `out`; their
// bytes, or 0 when one of them does not convert (a lone surrogate).
static unsigned convertTexts(const unsigned char* work, const LanguageRecord& record, char* out, unsigned room)
{
    unsigned used = 0;
    for (unsigned number = 0; number < MSG_MAIN_TEMPLATE; ++number) {
        const WCHAR* text = translatedText(work, record, number);
        int length = utf16ToUtf8(text, static_cast<unsigned>(lstrlenW(text)), out + used, room - used - 1);
        if (length == UTF_INVALID) return 0;
        languageOffsets[number] = used;
        used += static_cast<unsigned>(length) + 1;  // the block is zero-filled: the terminator is there
    }
    languageOffsets[MSG_MAIN_TEMPLATE] = used;
    return used;
}

// Unpacks the chosen language; false, leaving English, when the system cannot
// show it. A record or stream that does not hold together reports header
// corruption like a damaged built-in catalogue.
static bool unpackLanguage(const unsigned char* pack, DWORD size, const LanguageRecord& record)
{
    if (!languageRecordFits(record, size)) reportHeaderCorrupt();
    unsigned char* work = unpackWork(pack + record.catalogueOffset, record.catalogueLength, record.unpackedSize);
    if (!work) reportHeaderCorrupt();
    // Every text ends inside the buffer: its last two bytes are zero.
    if (work[record.unpackedSize - 1] || work[record.unpackedSize - 2]) {
        LocalFree(work);
        reportHeaderCorrupt();
    }
    unsigned room = convertedRoom(work, record);
    char* converted = room ? static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, room + MAIN_TEMPLATE_COPY_SIZE)) : 0;
    unsigned textBytes = converted ? convertTexts(work, record, converted, room) : 0;
    bool kept = false;
    if (textBytes) {
        copyBytes(converted + textBytes, work + record.index[MSG_MAIN_TEMPLATE], MAIN_TEMPLATE_COPY_SIZE);
        kept = keepCatalogue(reinterpret_cast<unsigned char*>(converted), textBytes + MAIN_TEMPLATE_COPY_SIZE);
    }
    if (converted) LocalFree(converted);
    LocalFree(work);
    if (!room) return false;
    if (!kept) reportHeaderCorrupt();
    catalogueOffsets = languageOffsets;
    passwordTemplateStream = pack + record.passwordOffset;
    passwordTemplateStreamLength = record.passwordLength;
    return true;
}

void unpackCatalogue()
{
    HRSRC found = FindResourceA(0, MAKEINTRESOURCEA(LANGUAGE_RESOURCE_ID), MAKEINTRESOURCEA(LANGUAGE_RESOURCE_TYPE));
    HGLOBAL loaded = found ? LoadResource(0, found) : 0;
    const unsigned char* pack = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : 0;
    if (pack) {
        DWORD size = SizeofResource(0, found);
        const LanguageRecord* record = chooseLanguageRecord(pack, size, userLanguage());
        if (record && unpackLanguage(pack, size, *record)) return;
    }
    unpackBuiltIn();
}

void releaseCatalogue()
{
    if (!catalogueBlock)
        return;
    GlobalUnlock(catalogueBlock);
    GlobalFree(catalogueBlock);
    catalogueBlock = 0;
    catalogue = 0;
}
