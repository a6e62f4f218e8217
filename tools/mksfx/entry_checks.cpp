#include "entry_checks.h"
#include "build_error.h"
#include <ctype.h>

static bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Windows drops trailing dots and spaces from a path component, so "..." or
// ".. " would climb like "..".
static bool climbsUp(const std::string& component)
{
    size_t dots = 0;
    for (char c : component) {
        if (c == '.') ++dots;
        else if (c != ' ') return false;
    }
    return dots >= 2;
}

const char* unsafeNameReason(const std::string& name)
{
    if (name.empty()) return "empty name";
    if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) return "UNC path";
    if (isSeparator(name[0])) return "absolute path";
    if (name.size() >= 2 && isalpha((unsigned char)name[0]) && name[1] == ':') return "drive letter";
    if (name.find(':') != std::string::npos) return "colon in name";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (climbsUp(name.substr(start, end - start))) return "\"..\" component";
        start = end + 1;
    }
    return nullptr;
}

std::string printableName(const std::string& name)
{
    std::string shown;
    for (char c : name) shown += (unsigned char)c < 0x20 || c == 0x7F ? '?' : c;
    return shown;
}

static BuildError refused(const ZipEntry& entry, const std::string& why)
{
    return BuildError("entry \"" + printableName(entry.name) + "\": " + why);
}

void checkEntry(const ZipEntry& entry)
{
    if (entry.name.size() > ENTRY_NAME_MAX)
        throw refused(entry, "name is " + std::to_string(entry.name.size()) + " bytes long; at most " +
                                 std::to_string(ENTRY_NAME_MAX) + " are allowed");
    if (const char* reason = unsafeNameReason(entry.name)) throw refused(entry, std::string("unsafe name: ") + reason);
    if (entry.method == ZIP_METHOD_AES)
        throw refused(entry, "AES encryption is not supported; the stub unzips only traditional zip encryption");
    if (entry.gpFlags & (ZIP_FLAG_STRONG_ENCRYPTION | ZIP_FLAG_MASKED_HEADERS))
        throw refused(entry, "strong encryption is not supported; the stub unzips only traditional zip encryption");
    if (entry.method != ZIP_METHOD_STORED && entry.method != ZIP_METHOD_DEFLATED)
        throw refused(entry, "compression method " + std::to_string(entry.method) +
                                 " is not supported (only 0 stored and 8 deflated)");
    // The stub leaves the data of a folder entry with a non-zero size in place
    // and then fails on it as a broken record.
    char last = entry.name.back();
    if (isSeparator(last) && entry.uncompressedSize != 0) throw refused(entry, "a folder entry that holds data");
}

bool holdsEncryptedEntries(const ZipArchive& archive)
{
    for (const ZipEntry& entry : archive.entries)
        if (entry.gpFlags & ZIP_FLAG_ENCRYPTED) return true;
    return false;
}

uint32_t checkArchive(const ZipArchive& archive)
{
    uint64_t total = 0;
    for (const ZipEntry& entry : archive.entries) {
        checkEntry(entry);
        total += entry.uncompressedSize;
    }
    if (total > 0xFFFFFFFFu)
        throw BuildError("the entries hold " + std::to_string(total) + " bytes in all; at most 4 GiB - 1 are supported");
    return uint32_t(total);
}
