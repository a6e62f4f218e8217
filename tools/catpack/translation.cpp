/*
 * Ties a language's KEY=TEXT file to the places its texts fill in the stub's catalogue and two
 * dialogs, through the TEXT_KEYS table of key, place, number and limit. parseCatalogueSources
 * reads the English messages and dialogs. readTranslation checks each line of a texts file against
 * its key's English text and then requires every key. translateCatalogue starts from copies of the
 * English sources, writes each translated text into its place, widens the dialogs and encodes the
 * result, refusing it when it outgrows the stub's limits. Every refusal is a SourceError from
 * failAt.
 */
#include "translation.h"
#include "dialog_fit.h"
#include "messages.h"
#include "catalogue/language_pack.h"

// The stub holds the messages in UTF-8, so their limits count its bytes (a
// CJK character takes three); the dialogs' texts are UTF-16 in the
// templates and count units. Most messages are shown as they are; three are
// formatted unbounded into the line and message buffers (300 bytes or more),
// so a text of 240 bytes and its numbers must fit there. The introduction
// and the help are formatted with the file's name, cut to what their
// buffers (300 bytes or more, 500) leave: their limits leave room for a name.
const unsigned TEXT_LONGEST = 450;
const unsigned FORMATTED_LONGEST = 240;
const unsigned INTRODUCTION_LONGEST = 200;
const unsigned HELP_LONGEST = 480;
// Used by the setup_title and this_file messages, so it counts UTF-8 bytes there; LABEL_LONGEST
// serves dialog texts and counts UTF-16 units.
const unsigned TITLE_LONGEST = 180;
const unsigned LABEL_LONGEST = 60;
const unsigned FACE_LONGEST = 31;  // LF_FACESIZE less the terminator

// Each key names one place: a message's entry number, a dialog item's id, or 0 where the place
// needs no number. Every key must appear in each texts file. font.size's limit of 2 admits two
// digits at most.
const TextKey TEXT_KEYS[] = {
    {"incomplete", PLACE_MESSAGE, MSG_INCOMPLETE, TEXT_LONGEST},
    {"insert_disk", PLACE_MESSAGE, MSG_INSERT_DISK, FORMATTED_LONGEST},
    {"unsafe_name", PLACE_MESSAGE, MSG_UNSAFE_NAME, TEXT_LONGEST},
    {"path_too_long", PLACE_MESSAGE, MSG_PATH_TOO_LONG, TEXT_LONGEST},
    {"wrong_disk", PLACE_MESSAGE, MSG_WRONG_DISK, FORMATTED_LONGEST},
    {"no_password", PLACE_MESSAGE, MSG_NO_PASSWORD, TEXT_LONGEST},
    {"wrong_password", PLACE_MESSAGE, MSG_WRONG_PASSWORD, TEXT_LONGEST},
    {"setup_title", PLACE_MESSAGE, MSG_SETUP, TITLE_LONGEST},
    {"windows_too_old", PLACE_MESSAGE, MSG_WINDOWS_TOO_OLD, TEXT_LONGEST},
    {"abort_question", PLACE_MESSAGE, MSG_ABORT_QUESTION, TEXT_LONGEST},
    {"unzip_aborted", PLACE_MESSAGE, MSG_UNZIP_ABORTED, TEXT_LONGEST},
    {"overwrite_question", PLACE_MESSAGE, MSG_OVERWRITE_QUESTION, TEXT_LONGEST},
    {"no_folder", PLACE_MESSAGE, MSG_NO_FOLDER, TEXT_LONGEST},
    {"files_unzipped", PLACE_MESSAGE, MSG_FILES_UNZIPPED, FORMATTED_LONGEST},
    {"introduction", PLACE_MESSAGE, MSG_INTRODUCTION, INTRODUCTION_LONGEST},
    {"archiver_not_found", PLACE_MESSAGE, MSG_ARCHIVER_NOT_FOUND, TEXT_LONGEST},
    {"cannot_create_file", PLACE_MESSAGE, MSG_CANNOT_CREATE_FILE, TEXT_LONGEST},
    {"unsupported_method", PLACE_MESSAGE, MSG_UNSUPPORTED_METHOD, TEXT_LONGEST},
    {"bad_crc", PLACE_MESSAGE, MSG_BAD_CRC, TEXT_LONGEST},
    {"invalid_header", PLACE_MESSAGE, MSG_INVALID_HEADER, TEXT_LONGEST},
    {"cannot_create_folder", PLACE_MESSAGE, MSG_CANNOT_CREATE_FOLDER, TEXT_LONGEST},
    {"authentication_failed", PLACE_MESSAGE, MSG_AUTHENTICATION_FAILED, TEXT_LONGEST},
    {"unzipping", PLACE_MESSAGE, MSG_UNZIPPING, TEXT_LONGEST},
    {"write_error", PLACE_MESSAGE, MSG_WRITE_ERROR, TEXT_LONGEST},
    {"read_error", PLACE_MESSAGE, MSG_READ_ERROR, TEXT_LONGEST},
    {"io_error", PLACE_MESSAGE, MSG_IO_ERROR, TEXT_LONGEST},
    {"help", PLACE_MESSAGE, MSG_HELP, HELP_LONGEST},
    {"damaged", PLACE_MESSAGE, MSG_DAMAGED, TEXT_LONGEST},
    {"needs_nt_family", PLACE_MESSAGE, MSG_NEEDS_NT_FAMILY, TEXT_LONGEST},
    {"about", PLACE_MESSAGE, MSG_ABOUT, TEXT_LONGEST},
    {"invalid_drive", PLACE_MESSAGE, MSG_INVALID_DRIVE, TEXT_LONGEST},
    {"program_not_written", PLACE_MESSAGE, MSG_PROGRAM_NOT_WRITTEN, TEXT_LONGEST},
    {"left_behind", PLACE_MESSAGE, MSG_LEFT_BEHIND, TEXT_LONGEST},
    {"browse_title", PLACE_MESSAGE, MSG_BROWSE_TITLE, TEXT_LONGEST},
    {"name_too_long", PLACE_MESSAGE, MSG_NAME_TOO_LONG, TEXT_LONGEST},
    {"this_file", PLACE_MESSAGE, MSG_THIS_FILE, TITLE_LONGEST},
    {"main.folder_label", PLACE_MAIN_ITEM, 105, LABEL_LONGEST},
    {"main.browse", PLACE_MAIN_ITEM, 115, LABEL_LONGEST},
    {"main.overwrite", PLACE_MAIN_ITEM, 102, LABEL_LONGEST},
    {"main.unzip", PLACE_MAIN_ITEM, 1, LABEL_LONGEST},
    {"main.run_archiver", PLACE_MAIN_ITEM, 113, LABEL_LONGEST},
    {"main.close", PLACE_MAIN_ITEM, 2, LABEL_LONGEST},
    {"main.about", PLACE_MAIN_ITEM, 112, LABEL_LONGEST},
    {"main.help", PLACE_MAIN_ITEM, 104, LABEL_LONGEST},
    {"password.title", PLACE_PASSWORD_TITLE, 0, LABEL_LONGEST},
    {"password.prompt", PLACE_PASSWORD_ITEM, 401, 200},
    {"password.ok", PLACE_PASSWORD_ITEM, 1, LABEL_LONGEST},
    {"password.cancel", PLACE_PASSWORD_ITEM, 2, LABEL_LONGEST},
    {"font.face", PLACE_FONT_FACE, 0, FACE_LONGEST},
    {"font.size", PLACE_FONT_SIZE, 0, 2},
};
// Counted from the array itself, so it follows every key added above.
const unsigned TEXT_KEY_COUNT = sizeof TEXT_KEYS / sizeof TEXT_KEYS[0];

// Kept in English by every language: the command line's keywords and the
// name of the TEMP folder the stub may create.
static const unsigned KEPT_MESSAGES[] = {MSG_KEYWORD_NOAUTO, MSG_KEYWORD_AUTO, MSG_TEMP};

const unsigned FONT_SIZE_LOW = 6;
const unsigned FONT_SIZE_HIGH = 16;

const ShippedLanguage SHIPPED_LANGUAGES[] = {
    {"de", 0x0407, true}, {"fr", 0x040C, true}, {"es", 0x0C0A, true}, {"it", 0x0410, true},
    {"pt-BR", 0x0416, true}, {"nl", 0x0413, true}, {"pl", 0x0415, true}, {"ru", 0x0419, true},
    {"ja", 0x0411, true}, {"zh-CN", 0x0804, false}, {"ko", 0x0412, true}, {"tr", 0x041F, true},
};
const unsigned SHIPPED_LANGUAGE_COUNT = sizeof SHIPPED_LANGUAGES / sizeof SHIPPED_LANGUAGES[0];

// Matches the name exactly, with no trimming or case folding; a linear scan of the table.
static const TextKey* findKey(const std::string& name)
{
    for (const TextKey& key : TEXT_KEYS)
        if (name == key.key)
            return &key;
    return nullptr;
}

CatalogueSources parseCatalogueSources(const std::vector<SourceLine>& messages,
                                       const std::vector<SourceLine>& mainDialog,
                                       const std::vector<SourceLine>& passwordDialog)
{
    CatalogueSources sources;
    // The vector holds exactly MSG_MAIN_TEMPLATE texts, and readMessages refuses any higher entry
    // number in the source.
    sources.messages = readMessages(messages, MSG_MAIN_TEMPLATE);
    sources.mainDialog = parseDialog(mainDialog, "main dialog");
    sources.passwordDialog = parseDialog(passwordDialog, "password dialog");
    return sources;
}

void checkEveryTextHasKey(const CatalogueSources& english)
{
    // Empty entries, including numbers the source never lists, need no key. Any other entry must
    // be one of KEPT_MESSAGES or the number of a PLACE_MESSAGE key; otherwise the check fails and
    // names the entry.
    for (unsigned number = 0; number < english.messages.size(); ++number) {
        if (english.messages[number].empty())
            continue;
        bool placed = false;
        for (unsigned kept : KEPT_MESSAGES)
            placed = placed || kept == number;
        for (const TextKey& key : TEXT_KEYS)
            placed = placed || (key.place == PLACE_MESSAGE && key.number == number);
        if (!placed)
            failAt("messages", "entry " + std::to_string(number)
                                   + " has no key for its translations (tools/catpack/translation.cpp)");
    }
}

// Returns a reference into the dialog's own item, so translateCatalogue can assign through it. An
// id the dialog lacks fails, naming the key as the place.
static std::string& placeText(DialogSource& dialog, unsigned id, const char* key)
{
    DialogItemSource* item = findDialogItem(dialog, uint16_t(id));
    if (!item)
        failAt(key, "the dialog has no item " + std::to_string(id));
    return item->text;
}

static std::string itemText(const DialogSource& dialog, unsigned id, const char* key)
{
    for (const DialogItemSource& item : dialog.items)
        if (item.id == id)
            return item.text;
    failAt(key, "the dialog has no item " + std::to_string(id));
}

std::string englishText(const CatalogueSources& english, const TextKey& key)
{
    switch (key.place) {
    case PLACE_MESSAGE: return english.messages.at(key.number);
    case PLACE_MAIN_ITEM: return itemText(english.mainDialog, key.number, key.key);
    case PLACE_PASSWORD_ITEM: return itemText(english.passwordDialog, key.number, key.key);
    case PLACE_PASSWORD_TITLE: return english.passwordDialog.title;
    case PLACE_FONT_FACE: return english.mainDialog.face;
    // The point size becomes decimal text, so English and translated values are compared as
    // strings; the final return is reached only for a place outside the enum.
    case PLACE_FONT_SIZE: return std::to_string(english.mainDialog.pointSize);
    }
    return std::string();
}

std::vector<std::string> formatPlaceholders(const std::string& text)
{
    std::vector<std::string> found;
    // Example: in "%08lx of %d%%" the first '%' takes the flag and width characters "08", the size
    // letter l and the conversion letter x, giving %08lx. Next comes %d, and the final %% is
    // skipped. A lone '%' at the end yields just "%".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        // Only flag, width, precision and size characters are skipped. Whatever follows is taken
        // as the conversion, so a translation that changes the letter changes the placeholder.
        while (end < text.size() && std::string("-+ #0123456789.lhI").find(text[end]) != std::string::npos)
            ++end;
        if (end < text.size())
            ++end;  // the conversion letter, or whatever stands in its place
        found.push_back(text.substr(i, end - i));
        i = end - 1;
    }
    return found;
}

static std::string joinedPlaceholders(const std::vector<std::string>& placeholders)
{
    if (placeholders.empty())
        return "none";
    std::string joined;
    for (const std::string& one : placeholders)
        joined += (joined.empty() ? "" : " ") + one;
    return joined;
}

// The accelerator of a dialog text: the character after a single '&',
// folded to lower case for Latin, Greek and Cyrillic; 0 when there is none.
// More than one '&' sets `several`.
static char32_t accelerator(const std::u16string& text, bool& several)
{
    char32_t found = 0;
    several = false;
    // The bound i + 1 < size leaves a '&' in the last position uncounted, since nothing follows
    // it. "&&" is a literal ampersand and is stepped over as a pair.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        char32_t c = text[i + 1];
        // Capitals are moved to their small forms by code point arithmetic: A to Z, 0xC0 to 0xDE
        // except 0xD7, 0x391 to 0x3A9 and 0x410 to 0x42F add 0x20, and 0x400 to 0x40F add 0x50.
        // Example: 'F' (0x46) becomes 'f' (0x66), so &File and &file give the same accelerator.
        if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9)
            || (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        several = several || found;
        found = c;
    }
    return found;
}

static std::string unescapedText(const std::string& raw, const std::string& where)
{
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = raw[i];
        if (c < 0x20 || c == 0x7F)
            failAt(where, "control characters are not allowed; write \\n for a line feed");
        if (c != '\\') {
            text += raw[i];
            continue;
        }
        // A backslash as the last character has nothing to escape and is refused.
        if (++i == raw.size())
            failAt(where, "a '\\' ends the text; write \\\\ for a backslash");
        if (raw[i] == 'n')
            text += '\n';
        else if (raw[i] == '\\')
            text += '\\';
        else
            failAt(where, std::string("unknown escape \\") + raw[i] + " (\\n and \\\\ are known)");
    }
    return text;
}

static void checkTranslatedText(const TextKey& key, const std::string& text, const std::string& english,
                                const std::string& where)
{
    // The conversion runs first, so text that is not UTF-8 is refused before any limit is counted;
    // its units are what dialog limits measure.
    std::u16string units = utf16FromUtf8(text, where);
    // Example: a message of 100 CJK characters takes 300 bytes and passes a limit of 450, while a
    // 61-character label fails LABEL_LONGEST.
    if (key.place == PLACE_MESSAGE && text.size() > key.longest)
        failAt(where, std::string(key.key) + " has " + std::to_string(text.size())
                          + " bytes in UTF-8; the stub takes at most " + std::to_string(key.longest));
    if (key.place != PLACE_MESSAGE && units.size() > key.longest)
        failAt(where, std::string(key.key) + " has " + std::to_string(units.size())
                          + " characters; the stub takes at most " + std::to_string(key.longest));
    if (key.place == PLACE_FONT_SIZE) {
        // The length check above already holds font.size to 2 units, so at most two digits reach
        // stoul and it cannot overflow. Text that is not all digits counts as 0 and fails the
        // range. Example: "9" fails and "10" passes.
        bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        unsigned size = digits ? unsigned(std::stoul(text)) : 0;
        if (size < FONT_SIZE_LOW || size > FONT_SIZE_HIGH)
            failAt(where, "font.size must be a number of points from " + std::to_string(FONT_SIZE_LOW) + " to "
                              + std::to_string(FONT_SIZE_HIGH));
        return;
    }
    if (key.place == PLACE_FONT_FACE && text.empty())
        failAt(where, "font.face must name a font");
    std::vector<std::string> wanted = formatPlaceholders(english);
    std::vector<std::string> given = formatPlaceholders(text);
    // Placeholders must match in number, order and spelling. "%d of %s" against the English "%s of
    // %d" is refused, so a translation cannot reorder its arguments.
    if (given != wanted)
        failAt(where, std::string(key.key) + " has the placeholders " + joinedPlaceholders(given)
                          + "; the English text has " + joinedPlaceholders(wanted));
}

// In each dialog, the texts that have an accelerator in English have exactly
// one in the translation, and no two of them share it.
static void checkAccelerators(const std::string& name, const CatalogueSources& english,
                              const Translation& translation)
{
    // Each dialog has its own set of taken letters, so the same letter may serve a main dialog key
    // and a password dialog key.
    for (TextPlace dialog : {PLACE_MAIN_ITEM, PLACE_PASSWORD_ITEM}) {
        std::map<char32_t, const char*> taken;
        for (const TextKey& key : TEXT_KEYS) {
            if (key.place != dialog)
                continue;
            bool several = false;
            // A key whose English text has no accelerator is not checked, so its translation may
            // have none, one or several.
            if (!accelerator(utf16FromUtf8(englishText(english, key), key.key), several))
                continue;
            // at cannot fail here: readTranslation calls this only after every key has been found.
            const TranslatedText& given = translation.at(key.key);
            std::string where = name + ":" + std::to_string(given.line);
            char32_t letter = accelerator(utf16FromUtf8(given.text, where), several);
            if (!letter || several)
                failAt(where, std::string(key.key) + " needs exactly one accelerator, a '&' before its key");
            // Example: main.overwrite as &Ersetzen and main.unzip as &Entpacken both give e.
            // main.unzip comes later in TEXT_KEYS, so it is the one refused, and the message names
            // main.overwrite's line.
            auto clash = taken.find(letter);
            if (clash != taken.end())
                failAt(where, std::string(key.key) + "'s accelerator is " + clash->second + "'s too (line "
                                  + std::to_string(translation.at(clash->second).line) + ")");
            taken[letter] = key.key;
        }
    }
}

Translation readTranslation(const std::string& name, const std::string& contents, const CatalogueSources& english)
{
    Translation translation;
    size_t start = 0;
    // A leading three-byte marker is skipped, so the first key is not read with those bytes in
    // front and refused as unknown.
    if (contents.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    // start moves past each '\n', so a last line without one is still read, and number counts
    // every line, blank and comment lines too.
    for (int number = 1; start < contents.size(); ++number) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos)
            end = contents.size();
        std::string line = contents.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string where = name + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#')
            continue;
        // The key ends at the first '=', so the text may hold further '=' signs. No white space is
        // trimmed: "help = x" has the key "help " and is refused as unknown.
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            failAt(where, "KEY=TEXT expected");
        std::string keyName = line.substr(0, equals);
        const TextKey* key = findKey(keyName);
        if (!key)
            failAt(where, "unknown key '" + keyName + "'");
        // A repeated key is refused even when both texts agree, and the message names the line of
        // the first.
        auto earlier = translation.find(keyName);
        if (earlier != translation.end())
            failAt(where, "the key '" + keyName + "' is given twice (first on line "
                              + std::to_string(earlier->second.line) + ")");
        std::string text = unescapedText(line.substr(equals + 1), where);
        // Each text is checked against its key's English text as it is read, so the first faulty
        // line stops the file.
        checkTranslatedText(*key, text, englishText(english, *key), where);
        translation[keyName] = TranslatedText{text, number};
    }
    // All missing keys are gathered, in TEXT_KEYS order, into one message.
    std::string missing;
    for (const TextKey& key : TEXT_KEYS)
        if (!translation.count(key.key))
            missing += std::string(missing.empty() ? "" : ", ") + key.key;
    if (!missing.empty())
        failAt(name, "missing keys: " + missing);
    // Accelerators are compared only now, when every key is known to be present, because a clash
    // reports the other key's line.
    checkAccelerators(name, english, translation);
    return translation;
}

static CatalogueBytes utf16Bytes(const std::string& text, const std::string& where)
{
    CatalogueBytes bytes;
    for (char16_t unit : utf16FromUtf8(text, where)) {
        // Low byte first, so the bytes are UTF-16LE. Example: 'é' (U+00E9) gives E9 00.
        bytes.push_back(unit & 0xFF);
        bytes.push_back(unit >> 8);
    }
    return bytes;
}

TranslatedCatalogue translateCatalogue(const CatalogueSources& english, const Translation& translation)
{
    TranslatedCatalogue result;
    // Starting from the English texts keeps the kept messages and empty entries as they are; only
    // keyed places change.
    std::vector<std::string> messages = english.messages;
    result.mainDialog = english.mainDialog;
    result.passwordDialog = english.passwordDialog;
    for (const TextKey& key : TEXT_KEYS) {
        const std::string& text = translation.at(key.key).text;
        switch (key.place) {
        case PLACE_MESSAGE: messages.at(key.number) = text; break;
        case PLACE_MAIN_ITEM: placeText(result.mainDialog, key.number, key.key) = text; break;
        case PLACE_PASSWORD_ITEM: placeText(result.passwordDialog, key.number, key.key) = text; break;
        case PLACE_PASSWORD_TITLE: result.passwordDialog.title = text; break;
        // One face and one size apply to both dialogs, though englishText reads the English values
        // from the main dialog only.
        case PLACE_FONT_FACE: result.mainDialog.face = result.passwordDialog.face = text; break;
        // readTranslation's checks hold this text to digits from FONT_SIZE_LOW to FONT_SIZE_HIGH.
        case PLACE_FONT_SIZE: result.mainDialog.pointSize = result.passwordDialog.pointSize = std::stoul(text); break;
        }
    }
    // Fitting comes after every text is placed, since the dialogs are widened to the translated
    // texts; the main dialog is also given the messages.
    fitMainDialog(result.mainDialog, messages);
    fitDialog(result.passwordDialog, {});

    std::vector<CatalogueBytes> texts;
    for (const std::string& text : messages)
        texts.push_back(utf16Bytes(text, "messages"));
    // Every message, translated or not, is encoded in entry order, and the main dialog's template
    // follows them in the unpacked catalogue.
    result.unpacked = layOutCatalogue(texts, 2, writeDialogTemplate(result.mainDialog));
    result.passwordTemplate = writeDialogTemplate(result.passwordDialog);
    // Both limits are checked on the finished bytes, after widening and encoding. The password
    // template is kept apart from the catalogue and has its own limit.
    if (result.passwordTemplate.size() > PASSWORD_TEMPLATE_SIZE)
        failAt("password dialog", "the translated template takes " + std::to_string(result.passwordTemplate.size())
                                      + " bytes; the stub takes " + std::to_string(PASSWORD_TEMPLATE_SIZE));
    if (result.unpacked.bytes.size() > LANGUAGE_UNPACKED_LIMIT)
        failAt("messages", "the translated catalogue takes " + std::to_string(result.unpacked.bytes.size())
                               + " bytes; the stub takes " + std::to_string(LANGUAGE_UNPACKED_LIMIT));
    return result;
}
