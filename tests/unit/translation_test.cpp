// The stub's texts in other languages: the refusals of a texts file, naming
// the line; every shipped language packed as the stub unpacks it; the
// dialogs widened for longer texts and left alone for English.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "catalogue/language_pack.h"
#include "decode/inflate.h"
#include "extract/entry_stream.h"
#include "stream_doubles.h"
#include "tools/catpack/dialog_fit.h"
#include "tools/catpack/translation.h"
#include "tools/mksfx/language_option.h"
#include "tools/mksfx/le_bytes.h"

namespace {

const CatalogueSources& english()
{
    static const CatalogueSources sources = builtInCatalogueSources();
    return sources;
}

// A texts file that is taken: the German one, line by line. (The English
// texts would not do: "&Browse..." and "Run &Brixel" share their key.)
std::vector<std::string> germanLines()
{
    std::vector<std::string> lines;
    std::istringstream file(builtInLanguageFile("de"));
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

unsigned lineOf(const std::vector<std::string>& lines, const std::string& key)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(key + "=", 0) == 0) return unsigned(i + 1);
    return 0;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The refusal's message, or "" when the file is taken.
std::string refusalOf(const std::string& contents)
{
    try {
        readTranslation("own.txt", contents, english());
    } catch (const SourceError& error) {
        return error.what();
    }
    return "";
}

struct Refusal {
    const char* why;
    const char* key;        // the line changed (its text replaced), or dropped when text is null
    const char* text;
    const char* appended;   // a line added at the end, or null
    const char* where;      // "line" (of the key), "end" (the line appended) or a prefix
    const char* message;
};

// "%d" and 80 CJK characters of three bytes each.
const std::string FORMATTED_TOO_LONG = [] {
    std::string text = "%d";
    for (int i = 0; i < 80; ++i) text += "\xE5\xB1\x95";
    return text;
}();

const Refusal REFUSALS[] = {
    {"an unknown key", nullptr, nullptr, "main.cancel=Abbrechen", "end", "unknown key 'main.cancel'"},
    {"a missing key", "help", nullptr, nullptr, "own.txt:", "missing keys: help"},
    {"a placeholder of another kind", "insert_disk", "Disk %s in drive %s.", nullptr, "line",
     "insert_disk has the placeholders %s %s; the English text has %d %s"},
    {"a placeholder of another width", "bad_crc", "Bad CRC %08x of %s (not %08lx)", nullptr, "line",
     "has the placeholders %08x %s %08lx; the English text has %s %08lx %08lx"},
    {"a placeholder more", "no_folder", "No folder %s.", nullptr, "line", "the English text has none"},
    {"a placeholder less", "unzipping", "Unzipping", nullptr, "line", "has the placeholders none"},
    {"a key given twice", nullptr, nullptr, "help=Hilfe", "end", "'help' is given twice (first on line"},
    {"a line without '='", nullptr, nullptr, "just words", "end", "KEY=TEXT expected"},
    {"bytes that are not UTF-8", "no_folder", "Kein Ordner \xFF", nullptr, "line", "not UTF-8"},
    {"an unknown escape", "no_folder", "Kein\\tOrdner", nullptr, "line", "unknown escape \\t"},
    // 82 characters, but 242 bytes in UTF-8, as the stub holds it: too long for its 300-byte line.
    {"a message too long for the stub's buffer", "files_unzipped", FORMATTED_TOO_LONG.c_str(), nullptr, "line",
     "files_unzipped has 242 bytes in UTF-8; the stub takes at most 240"},
    {"a label too long for its control", "main.close", "&Schlie\xC3\x9F" "en und dann noch sehr viel mehr Text als hineinpasst!",
     nullptr, "line", "main.close has 61 characters; the stub takes at most 60"},
    {"two buttons on one key", "main.close", "&Entpacken beenden", nullptr, "line",
     "accelerator is main.unzip's too"},
    {"a button without its key", "main.help", "Hilfe", nullptr, "line", "needs exactly one accelerator"},
    {"a button with two keys", "main.help", "&Hi&lfe", nullptr, "line", "needs exactly one accelerator"},
    {"a font size out of range", "font.size", "40", nullptr, "line", "font.size must be a number of points"},
};

class TextsRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(TextsRefusal, NamesTheLine)
{
    const Refusal& row = GetParam();
    std::vector<std::string> lines = germanLines();
    ASSERT_EQ(refusalOf(joined(lines)), "");
    unsigned keyLine = row.key ? lineOf(lines, row.key) : 0;
    unsigned endLine = unsigned(lines.size() + 1);
    if (row.key) {
        unsigned line = keyLine;
        ASSERT_NE(line, 0u);
        if (row.text)
            lines[line - 1] = std::string(row.key) + "=" + row.text;
        else
            lines.erase(lines.begin() + (line - 1));
    }
    if (row.appended) lines.push_back(row.appended);
    std::string where = std::string(row.where) == "line" ? "own.txt:" + std::to_string(keyLine) + ":"
                        : std::string(row.where) == "end" ? "own.txt:" + std::to_string(endLine) + ":"
                                                           : row.where;
    std::string message = refusalOf(joined(lines));
    EXPECT_EQ(message.rfind(where, 0), 0u) << message;
    EXPECT_NE(message.find(row.message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Table, TextsRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return "row" + std::to_string(info.index); });

TEST(TextsFile, TakesCommentsBlankLinesAByteOrderMarkAndWindowsLineEnds)
{
    std::string contents = "\xEF\xBB\xBF# a translation\r\n\r\n";
    for (const std::string& line : germanLines()) contents += line + "\r\n";
    EXPECT_EQ(refusalOf(contents), "");
    Translation taken = readTranslation("own.txt", contents, english());
    EXPECT_EQ(taken.at("main.folder_label").text, "In &Ordner entpacken: ");  // its trailing space kept
    EXPECT_EQ(taken.at("wrong_disk").text,
              "Die Diskette im Laufwerk fehlt anscheinend\noder hat eine falsche Bezeichnung.\nLegen Sie Diskette Nummer %d ein.");
}

TEST(Placeholders, AreTheConversionsInOrderWithoutPercentSigns)
{
    EXPECT_EQ(formatPlaceholders("%d file(s), 100%% done: %08lx in %s"),
              (std::vector<std::string>{"%d", "%08lx", "%s"}));
    EXPECT_TRUE(formatPlaceholders("no placeholder").empty());
}

std::u16string utf16At(const Bytes& bytes, uint32_t offset)
{
    std::u16string text;
    for (size_t i = offset; i + 1 < bytes.size() && (bytes[i] || bytes[i + 1]); i += 2)
        text += char16_t(bytes[i] | bytes[i + 1] << 8);
    return text;
}

// Unpacks a record's catalogue with the stub's decoder, as start-up does.
Bytes unpackRecord(const std::vector<uint8_t>& resource, const uint8_t* record)
{
    resetDoubles();
    uint32_t size = readU32(record + 4);
    Bytes unpacked(size + 2, 0);
    EXPECT_EQ(decodeIntoMemory(&resource[readU32(record + 8)], readU32(record + 12), unpacked.data(), size + 2),
              INFLATE_OK);
    EXPECT_EQ(unpacked[size], 0);  // nothing past the size the record gives
    unpacked.resize(size);
    return unpacked;
}

// Every shipped language, carried by --language auto, unpacks with the
// stub's decoder to its own texts, and keeps the command line's keywords.
TEST(LanguageResource, CarriesEveryLanguageAsTheStubReadsIt)
{
    LanguageChoice choice;
    choice.language = "auto";
    std::vector<uint8_t> resource = makeLanguageResource(choice);
    ASSERT_GE(resource.size(), 4u);
    std::vector<std::string> codes = shippedLanguageCodes();
    ASSERT_EQ(readU32(&resource[0]), codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        const uint8_t* record = &resource[4 + i * sizeof(LanguageRecord)];
        EXPECT_EQ(readU16(record), SHIPPED_LANGUAGES[i].languageId);
        EXPECT_EQ(readU16(record + 2), SHIPPED_LANGUAGES[i].matchesPrimary ? LANGUAGE_MATCH_PRIMARY : LANGUAGE_MATCH_EXACT);
        Bytes unpacked = unpackRecord(resource, record);
        auto index = [&](unsigned number) { return readU32(record + 24 + 4 * number); };
        EXPECT_EQ(index(MSG_MAIN_TEMPLATE) + MAIN_TEMPLATE_COPY_SIZE, unpacked.size());
        Translation texts = readTranslation("x", builtInLanguageFile(codes[i]), english());
        for (unsigned k = 0; k < TEXT_KEY_COUNT; ++k)
            if (TEXT_KEYS[k].place == PLACE_MESSAGE)
                EXPECT_EQ(utf16At(unpacked, index(TEXT_KEYS[k].number)),
                          utf16FromUtf8(texts.at(TEXT_KEYS[k].key).text, "x")) << TEXT_KEYS[k].key;
        EXPECT_EQ(utf16At(unpacked, index(MSG_KEYWORD_AUTO)), u"AUTO");
        EXPECT_EQ(utf16At(unpacked, index(MSG_TEMP)), u"TEMP");
    }
}

TEST(LanguageResource, OneChosenLanguageMatchesAnyUserAndEnglishAddsNothing)
{
    LanguageChoice german;
    german.language = "de";
    std::vector<uint8_t> resource = makeLanguageResource(german);
    ASSERT_EQ(readU32(&resource[0]), 1u);
    EXPECT_EQ(readU16(&resource[6]), LANGUAGE_MATCH_ANY);
    LanguageChoice englishChoice;
    englishChoice.language = "en";
    EXPECT_TRUE(makeLanguageResource(englishChoice).empty());
    EXPECT_TRUE(makeLanguageResource(LanguageChoice()).empty());
}

const DialogItemSource& item(const DialogSource& dialog, uint16_t id)
{
    for (const DialogItemSource& each : dialog.items)
        if (each.id == id) return each;
    throw std::runtime_error("no item " + std::to_string(id));
}

// The estimate is calibrated so that the English dialogs, drawn for their
// texts, need no widening.
TEST(DialogFit, LeavesTheEnglishDialogsAsDrawn)
{
    DialogSource main = english().mainDialog;
    fitMainDialog(main, english().messages);
    EXPECT_EQ(writeDialogTemplate(main), writeDialogTemplate(english().mainDialog));
    DialogSource password = english().passwordDialog;
    fitDialog(password, {});
    EXPECT_EQ(writeDialogTemplate(password), writeDialogTemplate(english().passwordDialog));
}

// A longer label widens its control and the dialog by what it lacks; the
// controls to its right move along, those across its edge widen, and a
// button's column widens together.
TEST(DialogFit, WidensForALongerLabelAndMovesWhatLiesRight)
{
    const DialogSource& before = english().mainDialog;
    DialogSource after = before;
    findDialogItem(after, 102)->text = "Dateien ohne &Rückfrage überschreiben, auch schreibgeschützte";
    findDialogItem(after, 112)->text = "&Informationen zum Programm";
    fitDialog(after, {});
    int checkBoxGrowth = item(after, 102).width - item(before, 102).width;
    int buttonGrowth = item(after, 112).width - item(before, 112).width;
    EXPECT_GT(checkBoxGrowth, 0);
    EXPECT_GT(buttonGrowth, 0);
    EXPECT_EQ(after.width, before.width + checkBoxGrowth + buttonGrowth);
    EXPECT_EQ(item(after, 1).width, item(after, 112).width);                  // the button column
    EXPECT_EQ(item(after, 1).x, item(before, 1).x + checkBoxGrowth);          // right of the check box
    EXPECT_EQ(item(after, 106).width, item(before, 106).width);               // the field ends left of its edge
    EXPECT_EQ(item(after, 109).width, item(before, 109).width + checkBoxGrowth + buttonGrowth);  // across both
}

} // namespace
