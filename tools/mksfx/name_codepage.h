// Texts as the stub sees them: it opens files through the ANSI calls, which
// read a name in the system's Windows code page, and its password prompt
// gives the typed password in that code page too; so a name stored as UTF-8
// and the builder's --password are turned into that code page first.
#pragma once
#include "zip_reader.h"
#include <functional>
#include <string>

const unsigned DEFAULT_CODE_PAGE = 1252;

// Sees one character: its UTF-8 and its bytes in the code page; may throw.
using CharacterCheck = std::function<void(const std::string& utf8, const std::string& converted)>;

// utf8 in codePage, converted one character at a time. `what` names the text
// in an error ("entry \"a.txt\"", "--password"). Throws BuildError for a
// code page the system does not know, for text that is no UTF-8 and, naming the
// character, for one the code page cannot hold.
std::string utf8ToCodePage(const std::string& utf8, unsigned codePage, const std::string& what,
                           const CharacterCheck& check = nullptr);

// Converts every UTF-8 name (bit 11 set, or every name when allUtf8) into
// the Windows code page and clears bit 11; other names stay byte for byte.
// Every entry's shownName gets its name as UTF-8, for messages.
// Throws BuildError for a code page the system does not know, and, naming the
// entry, for a name that is no UTF-8 or that the code page cannot hold.
void convertNamesToCodePage(ZipArchive& archive, unsigned codePage, bool allUtf8);

// A text of the command line (UTF-8) in the Windows code page, refused as a
// name would be; `what` names it in the refusal.
std::string textToCodePage(const std::string& text, unsigned codePage, const std::string& what);
