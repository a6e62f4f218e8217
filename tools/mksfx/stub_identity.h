// The publisher's identity in a self-extractor: its icon, its version
// information and the execution level its manifest asks for. The builder
// writes them into the stub's own resource section, which stays in front of
// the section that holds the settings and the archive.
#pragma once
#include "stub_image.h"
#include "version_info.h"
#include <string>

struct StubIdentity {
    std::string iconPath;         // --icon; empty keeps the stub's icon
    std::string fileVersion;      // --file-version A.B.C.D; empty: no version resource
    std::string productVersion;   // --product-version; empty: the file version
    std::vector<std::pair<std::string, std::string>> properties;  // --property NAME=VALUE
    bool admin = false;           // --admin: the manifest asks for requireAdministrator
};

// Takes argv[i] (and its value) when it is one of the identity options;
// "--name VALUE" and "--name=VALUE" both work. Throws BuildError for a
// missing value or an unknown property name.
bool takeIdentityOption(int argc, char** argv, int& i, StubIdentity& identity);

// Checks what only the whole command line shows: versions and properties
// need --file-version, and each property is given once.
void checkIdentity(const StubIdentity& identity);

// Rebuilds the stub's resource section with the identity; without any
// identity option the stub stays byte for byte as it is.
void applyIdentity(StubImage& stub, const StubIdentity& identity);
