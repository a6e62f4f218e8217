// The stub's texts in another language: the keys that name each text, the
// KEY=TEXT files that give them (the built-in languages and a publisher's
// own), their checks against the English source, and the translated
// catalogue and dialogs made from them.
//
// A texts file is UTF-8, one KEY=TEXT a line; blank lines and lines that
// start with '#' are skipped. In TEXT, \n is a line feed and \\ a backslash.
#pragma once
#include "catalogue_pack.h"
#include "dialog_template.h"
#include <map>
#include <string>
#include <vector>

enum TextPlace {
    PLACE_MESSAGE,          // catalogue entry `number`
    PLACE_MAIN_ITEM,        // the main dialog's item `number`
    PLACE_PASSWORD_ITEM,    // the password dialog's item `number`
    PLACE_PASSWORD_TITLE,
    PLACE_FONT_FACE,        // both dialogs' font
    PLACE_FONT_SIZE,
};

struct TextKey {
    const char* key;
    TextPlace place;
    unsigned number;
    unsigned longest;       // a message's UTF-8 bytes, else UTF-16 units, the stub takes
};

extern const TextKey TEXT_KEYS[];
extern const unsigned TEXT_KEY_COUNT;

// The English source of truth: catalogue/messages.txt and both dialogs.
struct CatalogueSources {
    std::vector<std::string> messages;  // entries 0 .. MSG_MAIN_TEMPLATE - 1
    DialogSource mainDialog;
    DialogSource passwordDialog;
};

CatalogueSources parseCatalogueSources(const std::vector<SourceLine>& messages,
                                       const std::vector<SourceLine>& mainDialog,
                                       const std::vector<SourceLine>& passwordDialog);

// Every English text has a key, or is one the languages keep (the command
// line's keywords, the TEMP folder's name); a SourceError names one that has none.
void checkEveryTextHasKey(const CatalogueSources& english);

std::string englishText(const CatalogueSources& english, const TextKey& key);

struct TranslatedText {
    std::string text;  // UTF-8, unescaped
    int line;
};
using Translation = std::map<std::string, TranslatedText>;

// Reads a texts file and refuses, naming the line: a line without '=', an
// unknown or repeated key, text that is not UTF-8 or too long for the stub,
// placeholders (%s, %d, %08lx ...) other than the English text's, a font size
// out of range, and dialog accelerators that are missing or clash. A missing
// key is refused by name. Every refusal is a SourceError.
Translation readTranslation(const std::string& name, const std::string& contents, const CatalogueSources& english);

// The placeholders of a wsprintf format in order, "%%" left out.
std::vector<std::string> formatPlaceholders(const std::string& text);

struct TranslatedCatalogue {
    UnpackedCatalogue unpacked;       // texts in UTF-16LE, then the main template
    CatalogueBytes passwordTemplate;
    DialogSource mainDialog;          // as laid out for the texts
    DialogSource passwordDialog;
};

// The catalogue and both dialogs in the translation's texts, each dialog
// widened where its texts need it; a SourceError when they break a limit of
// the stub's.
TranslatedCatalogue translateCatalogue(const CatalogueSources& english, const Translation& translation);

// The shipped languages: code, Windows language id, and whether any
// language of the same primary language (de-AT for de) takes it too.
struct ShippedLanguage {
    const char* code;
    uint16_t languageId;
    bool matchesPrimary;
};
extern const ShippedLanguage SHIPPED_LANGUAGES[];
extern const unsigned SHIPPED_LANGUAGE_COUNT;
