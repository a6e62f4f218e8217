#include "entry_checks.h"
#include "build_error.h"
#include <algorithm>
#include "zip_rewrite.h"
#include "decode/aes_entry.h"
#include "extract/aes_field.h"
#include "extract/name_rule.h"

static bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

const char* unsafeNameReason(const std::string& utf8Name)
{
    switch (utf8NameFault(utf8Name.data(), unsigned(utf8Name.size()))) {
    case NAME_SAFE: return nullptr;
    case NAME_EMPTY: return "empty name";
    case NAME_CONTROL_BYTE: return "a NUL or control byte in the name";
    case NAME_ABSOLUTE: return "absolute or UNC path";
    case NAME_COLON: return "drive letter or stream name (':')";
    case NAME_RESERVED_CHARACTER: return "one of < > \" | ? * in the name";
    case NAME_CLIMBS: return "\"..\" component";
    case NAME_TRAILING_DOT_OR_SPACE: return "a component that ends in a dot or a space";
    case NAME_DEVICE: return "a DOS device name";
    case NAME_LOOK_ALIKE: return "a character that Windows may turn into one of \\ / : < > \" | ? *";
    case NAME_NOT_UNICODE: return "not valid UTF-8, or not held by the code page";
    }
    return "unknown fault";
}

std::string printableName(const std::string& name)
{
    std::string shown;
    for (char c : name) shown += (unsigned char)c < 0x20 || c == 0x7F ? '?' : c;
    return shown;
}

std::string printableName(const ZipEntry& entry)
{
    return printableName(entry.shownName.empty() ? entry.name : entry.shownName);
}

static BuildError refused(const ZipEntry& entry, const std::string& why)
{
    return BuildError("entry \"" + printableName(entry) + "\": " + why);
}

// The 0x9901 field where the stub looks for it: in the local extra field as
// it will be written.
static bool localAesField(const ZipEntry& entry, AesField* field)
{
    std::vector<uint8_t> extra = cleanExtraField(entry.localExtra);
    return findAesField(extra.data(), unsigned(std::min<size_t>(extra.size(), AES_FIELD_SEARCH_SIZE)), field);
}

unsigned encryptionHeaderSize(const ZipEntry& entry)
{
    if (!(entry.gpFlags & ZIP_FLAG_ENCRYPTED)) return 0;
    if (entry.method != ZIP_METHOD_AES) return ZIP_ENCRYPTION_HEADER_SIZE;
    AesField field;
    localAesField(entry, &field);
    return aesSaltSize(field.strength) + AES_VERIFIER_SIZE;
}

// An AES entry as the stub reads it: the encrypted flag, a usable 0x9901
// field where the stub looks for it (the local extra field as it will be
// written), and room for salt, check value and code. Returns the method
// under the encryption.
static uint16_t checkAesEntry(const ZipEntry& entry)
{
    if (!(entry.gpFlags & ZIP_FLAG_ENCRYPTED)) throw refused(entry, "method 99 (AES) without the encrypted flag");
    AesField field;
    if (!localAesField(entry, &field))
        throw refused(entry, "method 99 without a usable AES extra field (0x9901, vendor AE, version 1 or 2, "
                             "128, 192 or 256 bits)");
    uint32_t overhead = aesSaltSize(field.strength) + AES_VERIFIER_SIZE + AES_AUTH_CODE_SIZE;
    if (entry.compressedSize < overhead)
        throw refused(entry, "AES data of " + std::to_string(entry.compressedSize) +
                                 " bytes cannot hold its salt, check value and code (" + std::to_string(overhead) +
                                 " bytes)");
    return field.method;
}

// The name as the stub's rule sees it: as UTF-8, whatever the entry stores.
static const std::string& utf8NameOf(const ZipEntry& entry)
{
    return entry.shownName.empty() ? entry.name : entry.shownName;
}

void checkEntry(const ZipEntry& entry)
{
    if (entry.name.size() > ENTRY_NAME_MAX)
        throw refused(entry, "name is " + std::to_string(entry.name.size()) + " bytes long; at most " +
                                 std::to_string(ENTRY_NAME_MAX) + " are allowed");
    if (const char* reason = unsafeNameReason(utf8NameOf(entry))) throw refused(entry, std::string("unsafe name: ") + reason);
    if (entry.gpFlags & (ZIP_FLAG_STRONG_ENCRYPTION | ZIP_FLAG_MASKED_HEADERS))
        throw refused(entry, "strong encryption is not supported; the stub unzips traditional zip encryption and AES");
    uint16_t method = entry.method == ZIP_METHOD_AES ? checkAesEntry(entry) : entry.method;
    if (method != ZIP_METHOD_STORED && method != ZIP_METHOD_DEFLATED && method != ZIP_METHOD_LZMA)
        throw refused(entry, "compression method " + std::to_string(method) +
                                 " is not supported (only 0 stored, 8 deflated and 14 LZMA)");
    // The stub reads the 12-byte encryption header of a file before any data,
    // and would fail at the user's end with a read error. (An AES entry's
    // salt, check value and code are checked above.)
    bool folder = isSeparator(entry.name.back());
    if (!folder && entry.method != ZIP_METHOD_AES && (entry.gpFlags & ZIP_FLAG_ENCRYPTED) &&
        entry.compressedSize < ZIP_ENCRYPTION_HEADER_SIZE)
        throw refused(entry, "encrypted, but its " + std::to_string(entry.compressedSize) +
                                 " bytes of data cannot hold the " + std::to_string(ZIP_ENCRYPTION_HEADER_SIZE) +
                                 "-byte encryption header");
    // The stub leaves the data of a folder entry with a non-zero size in place
    // and then fails on it as a broken record.
    if (folder && entry.uncompressedSize != 0) throw refused(entry, "a folder entry that holds data");
}

bool holdsEncryptedEntries(const ZipArchive& archive)
{
    for (const ZipEntry& entry : archive.entries)
        if (entry.gpFlags & ZIP_FLAG_ENCRYPTED) return true;
    return false;
}

bool holdsLargeEntries(const ZipArchive& archive)
{
    for (const ZipEntry& entry : archive.entries)
        if (entry.uncompressedSize > 0xFFFFFFFFu) return true;
    return false;
}

uint64_t checkArchive(const ZipArchive& archive)
{
    uint64_t total = 0;
    for (const ZipEntry& entry : archive.entries) {
        checkEntry(entry);
        total += entry.uncompressedSize;
    }
    return total;
}
