// The installer options: the program a self-extractor runs once it has
// unzipped everything, and folders that name environment variables.
#pragma once
#include "zip_reader.h"
#include <string>

// Checks `command` ("PROGRAM [ARGUMENTS]", given to `option`) and returns it
// as the stub stores it: in UTF-8, as every text of the settings block,
// PROGRAM with '\\' separators and
// in double quotation marks when it holds a space. PROGRAM must be a file
// entry of the archive and stay inside the unzip folder; the whole command
// must fit the stub. Throws BuildError, naming the option, otherwise.
std::string storedRunCommand(const std::string& command, const char* option, const ZipArchive& archive);

// True when folder holds a %NAME% reference: a name of one character or more
// that holds no separator, between two percent signs.
bool holdsEnvironmentReference(const std::string& folder);
