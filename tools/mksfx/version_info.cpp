/*
 * Builds the bytes of a Windows version resource and parses the option text it is made from.
 * parseFileVersion and parseProperty fill a VersionInfo; makeVersionInfo then builds the tree from
 * the leaves up. String nodes go into a table, the table into StringFileInfo, and StringFileInfo
 * and VarFileInfo into the VS_VERSION_INFO root. Each node measures its finished children to fill
 * its 16-bit length, so a child must be built whole before its parent. Bad input and oversize
 * results throw BuildError.
 */
#include "version_info.h"
#include "build_error.h"
#include "le_bytes.h"

// The names --property accepts, in the order the unknown-name message lists them. FileVersion and
// ProductVersion are absent because makeVersionInfo writes them from the fixed versions.
const char* const VERSION_PROPERTIES[] = {
    "FileDescription", "CompanyName", "ProductName", "LegalCopyright", "OriginalFilename", "InternalName", "Comments",
};
const size_t VERSION_PROPERTY_COUNT = sizeof VERSION_PROPERTIES / sizeof VERSION_PROPERTIES[0];

const uint32_t VS_FFI_SIGNATURE = 0xFEEF04BD;
const uint32_t VS_FFI_STRUCVERSION = 0x00010000;
const uint32_t VS_FFI_FILEFLAGSMASK = 0x3F;
const uint32_t VOS_WINDOWS32 = 0x4;  // VOS__WINDOWS32: any 32-bit Windows, 95 included
const uint32_t VFT_APP = 0x1;
const uint16_t VERSION_NODE_BINARY = 0;
const uint16_t VERSION_NODE_TEXT = 1;
const uint16_t VERSION_LANGUAGE = 0x0000;  // language-neutral
const uint16_t VERSION_CODE_PAGE = 1200;   // UTF-16
// Must stay VERSION_LANGUAGE then VERSION_CODE_PAGE as four hex digits each, the same pair written
// into Translation.
const char VERSION_TABLE_KEY[] = "000004B0";
const size_t VERSION_INFO_MAX = 0xFFFF;    // wLength is 16 bits

// Reads four runs of digits: the first three must end at a '.', the fourth at the end of the text.
// Each run must have 1 to 5 digits before stoul sees it, so stoul never meets a sign, a space or a
// number too large for it. "1.2.3" fails at the empty fourth run, and "70000.0.0.0" fails the
// 65535 test.
FileVersion parseFileVersion(const std::string& text, const std::string& option)
{
    FileVersion version;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        bool last = i == 3;
        if (end == at || end - at > 5 || (last ? end != text.size() : end >= text.size() || text[end] != '.') ||
            std::stoul(text.substr(at, end - at)) > 0xFFFF)
            throw BuildError(option + " wants four numbers of 0 to 65535 as A.B.C.D, not \"" + text + "\"");
        version.part[i] = uint16_t(std::stoul(text.substr(at, end - at)));
        at = end + 1;
    }
    return version;
}

// The name is everything before the first '=', or the whole text, so an unknown name is reported
// even with no '='. "Comments=a=b" gives ("Comments", "a=b"), and an empty value is kept.
std::pair<std::string, std::string> parseProperty(const std::string& text)
{
    size_t equals = text.find('=');
    std::string name = text.substr(0, equals);
    std::string known;
    for (size_t i = 0; i < VERSION_PROPERTY_COUNT; ++i) {
        if (name == VERSION_PROPERTIES[i]) {
            if (equals == std::string::npos) throw BuildError("--property wants NAME=VALUE, not \"" + text + "\"");
            return {name, text.substr(equals + 1)};
        }
        known += (i ? ", " : "") + std::string(VERSION_PROPERTIES[i]);
    }
    throw BuildError("--property: unknown name \"" + name + "\"; the names are " + known);
}

// Strict UTF-8 to UTF-16: no overlong forms, no surrogates, nothing past U+10FFFF.
static std::u16string utf16(const std::string& text, const std::string& what)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = uint8_t(text[i]);
        // The lead byte sets the length. A continuation byte (10xxxxxx) or 0xF8 and above gives 0
        // and is refused.
        unsigned length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) throw BuildError(what + " is not valid UTF-8");
        // 0x7F >> length keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2
        // 82 AC builds 0x2, then 0x82, then 0x20AC.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (unsigned k = 1; k < length; ++k) {
            uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80) throw BuildError(what + " is not valid UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // Below the smallest value for its length a sequence is overlong, so C0 80 (0 in two
        // bytes) is refused.
        static const uint32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw BuildError(what + " is not valid UTF-8");
        // Code points past U+FFFF become a surrogate pair: U+1F600 leaves 0xF600 after the
        // subtraction, giving 0xD83D then 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
        i += length;
    }
    return out;
}

// Padding counts from the start of the node's own buffer. Every child starts on a 4-byte boundary
// of its parent, so the boundaries hold from the root down.
static void padTo4(std::vector<uint8_t>& out)
{
    while (out.size() % 4) out.push_back(0);
}

static void appendText(std::vector<uint8_t>& out, const std::u16string& text)
{
    for (char16_t c : text) appendU16(out, uint16_t(c));
    appendU16(out, 0);
}

// One node of the version tree: wLength, wValueLength, wType, the key, then
// the value and the children, each on a 4-byte boundary. wLength leaves out
// the padding after the node; the parent adds it before the next child.
static std::vector<uint8_t> versionNode(const std::string& key, uint16_t type, const std::vector<uint8_t>& value,
                                        uint16_t valueLength, const std::vector<std::vector<uint8_t>>& children)
{
    // These four bytes keep the place of wLength and wValueLength, which are written once the
    // node's size is known.
    std::vector<uint8_t> node(4, 0);
    appendU16(node, type);
    appendText(node, std::u16string(key.begin(), key.end()));
    if (!value.empty()) {
        padTo4(node);
        node.insert(node.end(), value.begin(), value.end());
    }
    for (const std::vector<uint8_t>& child : children) {
        padTo4(node);
        node.insert(node.end(), child.begin(), child.end());
    }
    // Checked before the size is cut to 16 bits, so an oversize tree throws instead of getting a
    // wrong length.
    if (node.size() > VERSION_INFO_MAX) throw BuildError("the version information is longer than 64 KiB");
    writeU16(&node[0], uint16_t(node.size()));
    // The caller supplies wValueLength because its unit depends on the node. It counts bytes for
    // the 52-byte fixed info and the Translation pair, and UTF-16 units including the terminator
    // for strings.
    writeU16(&node[2], valueLength);
    return node;
}

static std::vector<uint8_t> stringNode(const std::string& name, const std::string& value)
{
    std::u16string text = utf16(value, "--property " + name);
    std::vector<uint8_t> bytes;
    appendText(bytes, text);
    // Checked before the cast to 16 bits. "Acme" gives 5 units with its terminator as
    // wValueLength.
    if (text.size() + 1 > VERSION_INFO_MAX) throw BuildError("the version information is longer than 64 KiB");
    return versionNode(name, VERSION_NODE_TEXT, bytes, uint16_t(text.size() + 1), {});
}

static std::string versionText(const FileVersion& version)
{
    return std::to_string(version.part[0]) + "." + std::to_string(version.part[1]) + "." +
           std::to_string(version.part[2]) + "." + std::to_string(version.part[3]);
}

static std::vector<uint8_t> fixedFileInfo(const VersionInfo& info)
{
    std::vector<uint8_t> fixed;
    appendU32(fixed, VS_FFI_SIGNATURE);
    appendU32(fixed, VS_FFI_STRUCVERSION);
    for (const FileVersion* version : {&info.fileVersion, &info.productVersion}) {
        appendU32(fixed, uint32_t(version->part[0]) << 16 | version->part[1]);
        appendU32(fixed, uint32_t(version->part[2]) << 16 | version->part[3]);
    }
    appendU32(fixed, VS_FFI_FILEFLAGSMASK);
    appendU32(fixed, 0);  // file flags: a release build
    appendU32(fixed, VOS_WINDOWS32);
    appendU32(fixed, VFT_APP);
    appendU32(fixed, 0);  // subtype
    appendU32(fixed, 0);  // file date, high
    appendU32(fixed, 0);  // file date, low
    return fixed;
}

std::vector<uint8_t> makeVersionInfo(const VersionInfo& info)
{
    std::vector<std::vector<uint8_t>> strings;
    // Each property becomes its own node in the order given, repeated names included. FileVersion
    // and ProductVersion always come last.
    for (const auto& property : info.properties) strings.push_back(stringNode(property.first, property.second));
    strings.push_back(stringNode("FileVersion", versionText(info.fileVersion)));
    strings.push_back(stringNode("ProductVersion", versionText(info.productVersion)));
    std::vector<uint8_t> table = versionNode(VERSION_TABLE_KEY, VERSION_NODE_TEXT, {}, 0, strings);
    std::vector<uint8_t> stringInfo = versionNode("StringFileInfo", VERSION_NODE_TEXT, {}, 0, {table});

    std::vector<uint8_t> translation;
    appendU16(translation, VERSION_LANGUAGE);
    appendU16(translation, VERSION_CODE_PAGE);
    std::vector<uint8_t> var = versionNode("Translation", VERSION_NODE_BINARY, translation,
                                           uint16_t(translation.size()), {});
    std::vector<uint8_t> varInfo = versionNode("VarFileInfo", VERSION_NODE_TEXT, {}, 0, {var});

    std::vector<uint8_t> fixed = fixedFileInfo(info);
    // The root's value is the fixed info, 13 values or 52 bytes. Its children come in the order
    // StringFileInfo, VarFileInfo.
    return versionNode("VS_VERSION_INFO", VERSION_NODE_BINARY, fixed, uint16_t(fixed.size()), {stringInfo, varInfo});
}
