// The version resource: one VS_VERSIONINFO with the fixed file and product
// versions and one string table, language-neutral (0000) in UTF-16 (code
// page 1200, 04B0), as Windows shows it on the file's Details tab.
#pragma once
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

struct FileVersion {
    uint16_t part[4] = {0, 0, 0, 0};
};

// The string fields a publisher may set with --property.
extern const char* const VERSION_PROPERTIES[];
extern const size_t VERSION_PROPERTY_COUNT;

// "A.B.C.D", four decimal numbers of 0 to 65535; throws BuildError naming
// `option` for anything else.
FileVersion parseFileVersion(const std::string& text, const std::string& option);

struct VersionInfo {
    FileVersion fileVersion;
    FileVersion productVersion;
    std::vector<std::pair<std::string, std::string>> properties;  // name, UTF-8 value, in the order given
};

// Splits "NAME=VALUE" and checks NAME against VERSION_PROPERTIES.
std::pair<std::string, std::string> parseProperty(const std::string& text);

// The resource's bytes. FileVersion and ProductVersion strings are written
// from the fixed versions; throws BuildError for a value that is no UTF-8
// or a resource past the format's 64 KiB.
std::vector<uint8_t> makeVersionInfo(const VersionInfo& info);
