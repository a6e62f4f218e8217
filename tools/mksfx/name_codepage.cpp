#include "name_codepage.h"
#include "build_error.h"
#include "entry_checks.h"
#include <errno.h>
#include <iconv.h>

// Closed by its destructor.
struct Converter {
    iconv_t cd = iconv_t(-1);
    Converter(unsigned codePage, bool toUtf8)
    {
        std::string name = "CP" + std::to_string(codePage);
        cd = toUtf8 ? iconv_open("UTF-8", name.c_str()) : iconv_open(name.c_str(), "UTF-8");
        if (cd == iconv_t(-1)) throw BuildError("code page " + std::to_string(codePage) + " is not known");
    }
    ~Converter()
    {
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
    // The bytes converted, or false when iconv refuses them; `complete` tells
    // whether they ended inside a character.
    bool convert(const char* bytes, size_t length, std::string& out, bool& complete)
    {
        char buffer[16];
        char* in = const_cast<char*>(bytes);
        char* put = buffer;
        size_t inLeft = length, outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t result = iconv(cd, &in, &inLeft, &put, &outLeft);
        complete = !(result == size_t(-1) && errno == EINVAL);
        if (result == size_t(-1)) return false;
        out.assign(buffer, size_t(put - buffer));
        return true;
    }
};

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
    Converter converter(codePage, false);
    std::string converted;
    for (size_t at = 0; at < utf8.size();) {
        size_t length = sequenceLength(utf8, at);
        if (length == 0) throw BuildError(what + ": not valid UTF-8");
        std::string character = utf8.substr(at, length), bytes;
        bool complete;
        if (!converter.convert(character.data(), length, bytes, complete))
            throw BuildError(what + ": code page " + std::to_string(codePage) + " cannot hold the character \"" +
                             character + "\" (see --codepage)");
        if (check) check(character, bytes);
        converted += bytes;
        at += length;
    }
    return converted;
}

// A lead byte alone is an incomplete character to iconv.
LeadBytes codePageLeadBytes(unsigned codePage)
{
    Converter converter(codePage, true);
    LeadBytes leadBytes = {};
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
        char single = char(byte);
        std::string out;
        bool complete;
        if (!converter.convert(&single, 1, out, complete) && !complete) markLeadByte(leadBytes, (unsigned char)byte);
    }
    return leadBytes;
}

// Bytes in codePage as UTF-8, for a message; what does not convert shows as '?'.
static std::string codePageToUtf8(const std::string& bytes, Converter& converter, const LeadBytes& leadBytes)
{
    std::string shown;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = isLeadByte(leadBytes, (unsigned char)bytes[at]) && at + 1 < bytes.size() ? 2 : 1;
        std::string out;
        bool complete;
        shown += converter.convert(bytes.data() + at, length, out, complete) ? out : "?";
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
    Converter toUtf8(codePage, true);
    LeadBytes leadBytes = codePageLeadBytes(codePage);
    for (ZipEntry& entry : archive.entries) {
        if (!allUtf8 && !(entry.gpFlags & ZIP_FLAG_UTF8)) {
            entry.shownName = codePageToUtf8(entry.name, toUtf8, leadBytes);
            continue;
        }
        entry.shownName = entry.name;
        entry.name = textToCodePage(entry.name, codePage, "entry \"" + printableName(entry.name) + "\"");
        entry.gpFlags &= uint16_t(~ZIP_FLAG_UTF8);
    }
}
