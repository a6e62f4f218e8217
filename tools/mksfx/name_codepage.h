// Entry names as the stub sees them: it opens files through the ANSI calls,
// which read a name in the system's Windows code page, so a name stored as
// UTF-8 is turned into that code page before it is written.
#pragma once
#include "zip_reader.h"

const unsigned DEFAULT_CODE_PAGE = 1252;

// Converts every UTF-8 name (bit 11 set, or every name when allUtf8) into
// the Windows code page and clears bit 11; other names stay byte for byte.
// Throws BuildError for a code page the system does not know, and, naming the
// entry, for a name that is no UTF-8 or that the code page cannot hold.
void convertNamesToCodePage(ZipArchive& archive, unsigned codePage, bool allUtf8);

// A text of the command line (UTF-8) in the Windows code page, refused as a
// name would be; `what` names it in the refusal.
std::string textToCodePage(const std::string& text, unsigned codePage, const std::string& what);
