#include "name_codepage.h"
#include "build_error.h"
#include "entry_checks.h"
#include "platform.h"

// The length of the UTF-8 sequence that starts at name[at], or 0 when the
// bytes there are no UTF-8 sequence.
static size_t sequenceLength(const std::string& name, size_t at)
{
    unsigned char lead = (unsigned char)name[at];
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                    : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > name.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if (((unsigned char)name[at + i] & 0xC0) != 0x80) return 0;
    return length;
}

static BuildError refusedName(const std::string& what, const std::string& why)
{
    return BuildError(what + ": " + why);
}

// One character at a time, so that a double-byte character whose second
// byte is '\\' or '/' shows: the stub would split the name there. `what`
// names the text in a refusal.
static std::string convertName(CodePageConverter& converter, const std::string& name, unsigned codePage,
                               const std::string& what)
{
    std::string converted;
    for (size_t at = 0; at < name.size();) {
        size_t length = sequenceLength(name, at);
        if (length == 0) throw refusedName(what, "the name is not valid UTF-8");
        std::string out;
        if (!converter.convert(name.data() + at, length, out))
            throw refusedName(what, "code page " + std::to_string(codePage) + " cannot hold the character \"" +
                                        name.substr(at, length) + "\" (see --codepage)");
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i] == '\\' || out[i] == '/')
                throw refusedName(what, "in code page " + std::to_string(codePage) + " the character \"" +
                                            name.substr(at, length) + "\" holds a path separator byte");
        converted += out;
        at += length;
    }
    return converted;
}

void convertNamesToCodePage(ZipArchive& archive, unsigned codePage, bool allUtf8)
{
    CodePageConverter converter(codePage);
    for (ZipEntry& entry : archive.entries) {
        if (!allUtf8 && !(entry.gpFlags & ZIP_FLAG_UTF8)) continue;
        entry.name = convertName(converter, entry.name, codePage, "entry \"" + printableName(entry.name) + "\"");
        entry.gpFlags &= uint16_t(~ZIP_FLAG_UTF8);
    }
}

std::string textToCodePage(const std::string& text, unsigned codePage, const std::string& what)
{
    CodePageConverter converter(codePage);
    return convertName(converter, text, codePage, what);
}
