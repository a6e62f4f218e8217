// Names and texts as the stub sees them. A name with bit 11 is UTF-8, which
// the stub unzips as it is on the NT family; a name without it is read in the
// system's Windows code page. The password prompt gives the typed password in
// that code page, so the builder's --password is turned into it first. For
// Windows 9x, whose calls take names in its code page only, --codepage turns
// every name into that code page.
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

// Converts every UTF-8 name (bit 11 set, a matching 0x7075 field, or every name when allUtf8) into
// the Windows code page and clears bit 11; other names stay byte for byte.
// Every entry's shownName gets its name as UTF-8, for messages.
// Throws BuildError for a code page the system does not know, and, naming the
// entry, for a name that is no UTF-8 or that the code page cannot hold.
void convertNamesToCodePage(ZipArchive& archive, unsigned codePage, bool allUtf8);

// Keeps every UTF-8 name (bit 11 set, a matching Unicode Path field 0x7075,
// or every name when allUtf8) as UTF-8, with bit 11 when it holds more than
// ASCII and without it when not; other names stay byte for byte, read in
// codePage for messages and the name rule. Every entry's shownName gets its
// name as UTF-8. Throws BuildError, naming the entry, for a UTF-8 name that
// does not decode strictly.
void keepNamesInUtf8(ZipArchive& archive, unsigned codePage, bool allUtf8);

// A text of the command line (UTF-8) in the Windows code page, refused as a
// name would be; `what` names it in the refusal.
std::string textToCodePage(const std::string& text, unsigned codePage, const std::string& what);
