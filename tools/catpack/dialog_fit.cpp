/*
 * Estimates how wide dialog texts render, from per-letter widths in dialog units times
 * WIDTH_MARGIN, and widens the items whose text would not fit. fitDialog takes the items in order
 * and uses an item's text from shownTexts when its id is there. It asks neededWidth for the width
 * and lets widen move neighbouring items and the dialog edge along. Later items are therefore
 * measured against geometry already widened for earlier ones. fitMainDialog picks the wider of two
 * run-time texts for items 101 and 109.
 */
#include "dialog_fit.h"
#include "catalogue/catalogue.h"
#include <algorithm>

namespace {

const double WIDTH_MARGIN = 1.05;      // kerning and rounding
const int LINE_HEIGHT = 8;             // dialog units per line of text
const int BUTTON_PADDING = 8;          // a push button's edges and focus frame
const int CHECK_BOX_ROOM = 14;         // the box and the gap before the text
const int WIDEST_GROWTH = 400;
const char INTRODUCTION_NAME[] = "abcdefghijklmnopqrstuvwx";  // the longest name the line shows
const char FILE_COUNT[] = "99999";

// Letter widths in dialog units, as measured in the widest of the fonts a
// dialog gets for "MS Sans Serif" (Wine's); Windows' own runs narrower.
double letterWidth(char16_t c)
{
    static const struct {
        const char16_t* letters;
        double width;
    } CLASSES[] = {
        {u"ijlIJ'|", 1.7},
        {u"ft .,:;!()[]-/", 2.3},
        {u"r\"", 2.9},
        {u"cksyzFLçвгзстьэ", 3.4},
        {u"wMGOQ&фыюÖÓÒÔ", 5.2},
        {u"mWжшщŒœ", 6.3},
    };
    for (const auto& group : CLASSES)
        if (std::u16string(group.letters).find(c) != std::u16string::npos) return group.width;
    bool wide = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF)
                || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFE30 && c <= 0xFE4F);
    if (wide) return 8.0;
    bool capital = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE) || (c >= 0x400 && c <= 0x42F) || c == u'д'
                   || c == u'м' || c == u'ъ';
    return capital ? 4.6 : 4.0;
}

bool breaksAfter(char16_t c)
{
    return c == u' ' || c >= 0x2E80;  // a space, or any CJK character
}

std::vector<std::u16string> splitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines(1);
    for (char16_t c : text) {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// Lines the text takes when wrapped at `width`, breaking after spaces and CJK
// characters; a word longer than the width takes a line of its own.
int wrappedLines(const std::u16string& text, double width)
{
    int count = 0;
    for (const std::u16string& line : splitLines(text)) {
        ++count;
        double used = 0, word = 0;
        std::u16string pending;
        // Running up to line.size() inclusive treats the end of the line as one last break. A
        // word's width includes its breaking character. When the word would overflow a line that
        // already holds something, a new line starts; a word at a line's start stays there however
        // wide it is. At width 20, two words of 12 each give used = 12, then 24 > 20, so count
        // becomes 2.
        for (size_t i = 0; i <= line.size(); ++i) {
            bool end = i == line.size();
            if (!end) word += letterWidth(line[i]) * WIDTH_MARGIN;
            if (end || breaksAfter(line[i])) {
                if (used > 0 && used + word > width) {
                    ++count;
                    used = 0;
                }
                used += word;
                word = 0;
            }
        }
    }
    return count;
}

bool isCheckBox(const DialogItemSource& item)
{
    return item.windowClass == "BUTTON" && (item.style & DIALOG_BS_TYPE_MASK) == DIALOG_BS_AUTOCHECKBOX;
}

// The width the item needs for its text, or its own width when that is enough.
int neededWidth(const DialogItemSource& item, const std::u16string& text)
{
    if (text.empty() || item.classByName || item.windowClass == "EDIT")
        return item.width;
    // The lines available are the height divided by 8, at least 1: a height of 24 allows 3 lines,
    // and a height of 7 still allows 1.
    int lines = std::max(1, item.height / LINE_HEIGHT);
    if (item.windowClass == "STATIC" && lines > 1) {
        int width = item.width;
        // A multi-line static grows 2 units at a time until the wrapped text fits its lines. It
        // stops once WIDEST_GROWTH units have been added, even if the text still does not fit.
        while (wrappedLines(text, width) > lines && width < item.width + WIDEST_GROWTH)
            width += 2;
        return width;
    }
    double widest = 0;
    for (const std::u16string& line : splitLines(text))
        widest = std::max(widest, estimatedWidth(line));
    int room = item.windowClass == "STATIC" ? 0 : isCheckBox(item) ? CHECK_BOX_ROOM : BUTTON_PADDING;
    // Rounded up: a widest line of 50.2 plus a push button's padding of 8 needs 59.
    return std::max(item.width, int(widest + 0.999) + room);
}

void widen(DialogSource& dialog, size_t grown, int growth)
{
    // Copied, because the loop changes the item this refers to, and every test must use its
    // geometry from before the growth.
    const DialogItemSource before = dialog.items[grown];
    int rightEdge = before.x + before.width;
    // The grown item passes its own column test. Items lying wholly left of its right edge, and
    // outside its column, stay where they are.
    for (DialogItemSource& item : dialog.items) {
        if (item.x == before.x && item.width == before.width)
            item.width += growth;
        else if (item.x >= rightEdge)
            item.x += growth;
        else if (item.x + item.width >= rightEdge)
            item.width += growth;
    }
    dialog.width += growth;
}

std::string replaced(std::string text, const std::string& placeholder, const std::string& by)
{
    size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), by);
    return text;
}

} // namespace

double estimatedWidth(const std::u16string& line)
{
    double width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // An '&' is skipped when a character other than '&' follows it; in "&&x" the first '&' is
        // counted and the second is skipped.
        if (line[i] == u'&' && i + 1 < line.size() && line[i + 1] != u'&')
            continue;
        width += letterWidth(line[i]);
    }
    return width * WIDTH_MARGIN;
}

void fitDialog(DialogSource& dialog, const std::map<uint16_t, std::string>& shownTexts)
{
    for (size_t i = 0; i < dialog.items.size(); ++i) {
        const DialogItemSource& item = dialog.items[i];
        auto shown = shownTexts.find(item.id);
        std::string text = shown != shownTexts.end() ? shown->second : item.text;
        int growth = neededWidth(item, utf16FromUtf8(text, "dialog text")) - item.width;
        if (growth > 0)
            widen(dialog, i, growth);
    }
}

void fitMainDialog(DialogSource& dialog, const std::vector<std::string>& messages)
{
    const std::string& introduction = messages.at(MSG_INTRODUCTION);
    // replaced substitutes only the first placeholder. The introduction is tried with a 24-letter
    // name and with the MSG_THIS_FILE text, and the status line with a five-digit count.
    std::string byName = replaced(introduction, "%s", INTRODUCTION_NAME);
    std::string byStandIn = replaced(introduction, "%s", messages.at(MSG_THIS_FILE));
    std::string status = replaced(messages.at(MSG_FILES_UNZIPPED), "%d", FILE_COUNT);
    const std::string& aborted = messages.at(MSG_UNZIP_ABORTED);
    auto wider = [](const std::string& a, const std::string& b) {
        return estimatedWidth(utf16FromUtf8(a, "dialog text")) >= estimatedWidth(utf16FromUtf8(b, "dialog text")) ? a : b;
    };
    fitDialog(dialog, {{101, wider(byName, byStandIn)}, {109, wider(status, aborted)}});
}
