#include "entry_checks.h"
#include "build_error.h"
#include "extract/name_rule.h"

static bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

const char* unsafeNameReason(const std::string& name, const LeadBytes& leadBytes)
{
    switch (entryNameFault(name.data(), unsigned(name.size()), leadBytes)) {
    case NAME_SAFE: return nullptr;
    case NAME_EMPTY: return "empty name";
    case NAME_CONTROL_BYTE: return "a NUL or control byte in the name";
    case NAME_ABSOLUTE: return "absolute or UNC path";
    case NAME_COLON: return "drive letter or stream name (':')";
    case NAME_RESERVED_CHARACTER: return "one of < > \" | ? * in the name";
    case NAME_CLIMBS: return "\"..\" component";
    case NAME_TRAILING_DOT_OR_SPACE: return "a component that ends in a dot or a space";
    case NAME_DEVICE: return "a DOS device name";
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

void checkEntry(const ZipEntry& entry, const LeadBytes& leadBytes)
{
    if (entry.name.size() > ENTRY_NAME_MAX)
        throw refused(entry, "name is " + std::to_string(entry.name.size()) + " bytes long; at most " +
                                 std::to_string(ENTRY_NAME_MAX) + " are allowed");
    if (const char* reason = unsafeNameReason(entry.name, leadBytes)) throw refused(entry, std::string("unsafe name: ") + reason);
    if (entry.method == ZIP_METHOD_AES)
        throw refused(entry, "AES encryption is not supported; the stub unzips only traditional zip encryption");
    if (entry.gpFlags & (ZIP_FLAG_STRONG_ENCRYPTION | ZIP_FLAG_MASKED_HEADERS))
        throw refused(entry, "strong encryption is not supported; the stub unzips only traditional zip encryption");
    if (entry.method != ZIP_METHOD_STORED && entry.method != ZIP_METHOD_DEFLATED)
        throw refused(entry, "compression method " + std::to_string(entry.method) +
                                 " is not supported (only 0 stored and 8 deflated)");
    // The stub reads the 12-byte encryption header of a file before any data,
    // and would fail at the user's end with a read error.
    bool folder = isSeparator(entry.name.back());
    if (!folder && (entry.gpFlags & ZIP_FLAG_ENCRYPTED) && entry.compressedSize < ZIP_ENCRYPTION_HEADER_SIZE)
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

uint32_t checkArchive(const ZipArchive& archive, const LeadBytes& leadBytes)
{
    uint64_t total = 0;
    for (const ZipEntry& entry : archive.entries) {
        checkEntry(entry, leadBytes);
        total += entry.uncompressedSize;
    }
    if (total > 0xFFFFFFFFu)
        throw BuildError("the entries hold " + std::to_string(total) + " bytes in all; at most 4 GiB - 1 are supported");
    return uint32_t(total);
}
