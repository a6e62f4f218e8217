#include "name_codepage.h"
#include "build_error.h"
#include "entry_checks.h"
#include "platform.h"
#include "base/utf8.h"
#include <zlib.h>

// The length of the UTF-8 sequence that starts at text[at], or 0 when the
// bytes there are no UTF-8 sequence.
static size_t sequenceLength(const std::string& text, size_t at)
{
    unsigned char lead = (unsigned char)text[at];
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                    : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if (((unsigned char)text[at + i] & 0xC0) != 0x80) return 0;
    return length;
}

std::string utf8ToCodePage(const std::string& utf8, unsigned codePage, const std::string& what,
                           const CharacterCheck& check)
{
    CodePageConverter converter(codePage);
    std::string converted;
    for (size_t at = 0; at < utf8.size();) {
        size_t length = sequenceLength(utf8, at);
        if (length == 0) throw BuildError(what + ": not valid UTF-8");
        std::string character = utf8.substr(at, length), bytes;
        if (!converter.convert(character.data(), length, bytes))
            throw BuildError(what + ": code page " + std::to_string(codePage) + " cannot hold the character \"" +
                             character + "\" (see --codepage)");
        if (check) check(character, bytes);
        converted += bytes;
        at += length;
    }
    return converted;
}

// Bytes in the code page as UTF-8, for a message; what does not convert shows as '?'.
static std::string codePageToUtf8(const std::string& bytes, CodePageConverter& converter)
{
    std::string shown;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = converter.isLeadByte((unsigned char)bytes[at]) && at + 1 < bytes.size() ? 2 : 1;
        std::string out;
        shown += converter.toUtf8(bytes.data() + at, length, out) ? out : "?";
        at += length;
    }
    return shown;
}

// A double-byte character whose second byte is '\\' or '/' would be split by
// the stub there.
static void refuseSeparatorByte(const std::string& character, const std::string& bytes, const std::string& what,
                                unsigned codePage)
{
    for (size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] == '\\' || bytes[i] == '/')
            throw BuildError(what + ": in code page " + std::to_string(codePage) + " the character \"" + character +
                             "\" holds a path separator byte");
}

std::string textToCodePage(const std::string& text, unsigned codePage, const std::string& what)
{
    return utf8ToCodePage(text, codePage, what, [&](const std::string& character, const std::string& bytes) {
        refuseSeparatorByte(character, bytes, what, codePage);
    });
}

const uint16_t UNICODE_PATH_FIELD = 0x7075;

static uint16_t fieldU16(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The UTF-8 name of Info-ZIP's Unicode Path field (0x7075, version 1) in
// extra, when the field's CRC-32 is that of the name it stands beside.
static bool unicodePathName(const std::vector<uint8_t>& extra, const std::string& name, std::string& utf8)
{
    for (size_t at = 0; at + 4 <= extra.size();) {
        uint16_t tag = fieldU16(extra, at), size = fieldU16(extra, at + 2);
        if (at + 4 + size > extra.size()) return false;
        if (tag == UNICODE_PATH_FIELD && size >= 5 && extra[at + 4] == 1) {
            uint32_t stored = uint32_t(extra[at + 5] | extra[at + 6] << 8 | extra[at + 7] << 16) |
                              uint32_t(extra[at + 8]) << 24;
            uint32_t actual = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size())));
            if (stored != actual) return false;
            utf8.assign(reinterpret_cast<const char*>(&extra[at + 9]), size - 5);
            return true;
        }
        at += 4 + size;
    }
    return false;
}

// An entry without bit 11 whose 0x7075 field matches its name takes the
// field's UTF-8 name and bit 11.
static void takeUnicodePath(ZipEntry& entry)
{
    if (entry.gpFlags & ZIP_FLAG_UTF8) return;
    std::string utf8;
    if (unicodePathName(entry.centralExtra, entry.name, utf8) || unicodePathName(entry.localExtra, entry.name, utf8)) {
        entry.name = utf8;
        entry.gpFlags |= ZIP_FLAG_UTF8;
    }
}

static bool isAscii(const std::string& text)
{
    for (char c : text)
        if ((unsigned char)c >= 0x80) return false;
    return true;
}

// Takes a name's Unicode Path field; a name stored in the code page (not
// UTF-8) keeps its bytes and is only shown in UTF-8. True for such a name.
static bool keptInCodePage(ZipEntry& entry, CodePageConverter& converter, bool allUtf8)
{
    takeUnicodePath(entry);
    if (allUtf8 || (entry.gpFlags & ZIP_FLAG_UTF8)) return false;
    entry.shownName = codePageToUtf8(entry.name, converter);
    return true;
}

void keepNamesInUtf8(ZipArchive& archive, unsigned codePage, bool allUtf8)
{
    CodePageConverter converter(codePage);
    for (ZipEntry& entry : archive.entries) {
        if (keptInCodePage(entry, converter, allUtf8)) continue;
        std::vector<wchar_t> units(entry.name.size() + 1);
        if (utf8ToUtf16(entry.name.data(), unsigned(entry.name.size()), units.data(), unsigned(units.size())) ==
            UTF_INVALID)
            throw BuildError("entry \"" + printableName(entry.name) + "\": not valid UTF-8");
        entry.shownName = entry.name;
        if (isAscii(entry.name))
            entry.gpFlags &= uint16_t(~ZIP_FLAG_UTF8);
        else
            entry.gpFlags |= ZIP_FLAG_UTF8;
    }
}

void convertNamesToCodePage(ZipArchive& archive, unsigned codePage, bool allUtf8)
{
    CodePageConverter converter(codePage);
    for (ZipEntry& entry : archive.entries) {
        if (keptInCodePage(entry, converter, allUtf8)) continue;
        entry.shownName = entry.name;
        entry.name = textToCodePage(entry.name, codePage, "entry \"" + printableName(entry.name) + "\"");
        entry.gpFlags &= uint16_t(~ZIP_FLAG_UTF8);
    }
}
