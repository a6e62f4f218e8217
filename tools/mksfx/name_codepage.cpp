#include "name_codepage.h"
#include "build_error.h"
#include "entry_checks.h"
#include "platform.h"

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

void convertNamesToCodePage(ZipArchive& archive, unsigned codePage, bool allUtf8)
{
    CodePageConverter converter(codePage);
    for (ZipEntry& entry : archive.entries) {
        if (!allUtf8 && !(entry.gpFlags & ZIP_FLAG_UTF8)) {
            entry.shownName = codePageToUtf8(entry.name, converter);
            continue;
        }
        entry.shownName = entry.name;
        entry.name = textToCodePage(entry.name, codePage, "entry \"" + printableName(entry.name) + "\"");
        entry.gpFlags &= uint16_t(~ZIP_FLAG_UTF8);
    }
}
