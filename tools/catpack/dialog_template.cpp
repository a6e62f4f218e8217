/*
 * Reads a dialog's text description into a DialogSource and writes it out as a little-endian
 * in-memory dialog template. parseDialog expects the 'dialog' line, then an optional 'font' line
 * that must agree with DS_SETFONT, then one or more 'item' lines. It checks field counts, style
 * names, number ranges and control classes, and reports errors through failAt. writeDialogTemplate
 * writes the header, title and font, then each item aligned to four bytes from the template's
 * start. Every string is converted by utf16FromUtf8 and ended with a zero word.
 */
#include "dialog_template.h"
#include "source_text.h"
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

struct StyleName {
    const char* name;
    uint32_t value;
};

// Standard Win32 window, dialog, static, edit and button style values; styleToken combines them
// with OR.
const StyleName STYLE_NAMES[] = {
    {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_VISIBLE", 0x10000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_SYSMENU", 0x00080000},
    {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"DS_MODALFRAME", 0x80}, {"DS_SETFONT", 0x40}, {"DS_3DLOOK", 0x04},
    {"SS_LEFT", 0x00}, {"SS_CENTER", 0x01}, {"SS_NOPREFIX", 0x80},
    {"ES_LEFT", 0x00}, {"ES_PASSWORD", 0x20}, {"ES_AUTOHSCROLL", 0x80},
    {"BS_PUSHBUTTON", 0x00}, {"BS_DEFPUSHBUTTON", 0x01}, {"BS_AUTOCHECKBOX", 0x03},
};
// Predefined control classes, stored as 0xFFFF and the class atom.
const std::pair<const char*, uint16_t> CLASS_ATOMS[] = {
    {"BUTTON", 0x0080}, {"EDIT", 0x0081}, {"STATIC", 0x0082},
};

// Appends values least significant byte first, and alignToDword counts its boundary from the first
// byte of the template.
struct TemplateWriter {
    std::vector<unsigned char> bytes;

    void word(uint16_t value)
    {
        bytes.push_back(value & 0xFF);
        bytes.push_back(value >> 8);
    }
    void dword(uint32_t value)
    {
        word(value & 0xFFFF);
        word(value >> 16);
    }
    void text(const std::string& value)
    {
        for (char16_t unit : utf16FromUtf8(value, "dialog template"))
            word(unit);
        // Every string ends with a zero code unit.
        word(0);
    }
    void alignToDword()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
};

uint32_t styleToken(const SourceLine& line, size_t index)
{
    if (index >= line.tokens.size() || line.tokens[index].quoted)
        failAt(line.where, "style names expected");
    const std::string& names = line.tokens[index].text;
    uint32_t style = 0;
    size_t start = 0;
    for (;;) {
        // Splits on '|' and ORs in each name's value. An empty piece, such as the one in
        // 'WS_CHILD||WS_VISIBLE', matches no name and fails.
        size_t end = names.find('|', start);
        std::string name = names.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool known = false;
        for (const StyleName& entry : STYLE_NAMES)
            if (name == entry.name) {
                style |= entry.value;
                known = true;
            }
        if (!known)
            failAt(line.where, "unknown style name '" + name + "'");
        if (end == std::string::npos)
            return style;
        start = end + 1;
    }
}

void expectTokenCount(const SourceLine& line, size_t count)
{
    if (line.tokens.size() != count)
        failAt(line.where, "expected " + std::to_string(count) + " fields, found "
                               + std::to_string(line.tokens.size()));
}

void readRectangle(const SourceLine& line, size_t first, int& x, int& y, int& width, int& height)
{
    // Each field is limited to the signed 16-bit range, so the uint16_t cast in writeRectangle
    // keeps its two's-complement bits.
    x = int(numberToken(line, first, -32768, 32767));
    y = int(numberToken(line, first + 1, -32768, 32767));
    width = int(numberToken(line, first + 2, -32768, 32767));
    height = int(numberToken(line, first + 3, -32768, 32767));
}

void writeRectangle(TemplateWriter& out, int x, int y, int width, int height)
{
    for (int value : {x, y, width, height})
        out.word(uint16_t(value));
}

} // namespace

std::u16string utf16FromUtf8(const std::string& text, const std::string& where)
{
    std::u16string units;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = text[i];
        // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four. A continuation byte or any other lead gives 0 and fails.
        unsigned length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (!length || i + length > text.size())
            failAt(where, "the text is not UTF-8");
        // 0x7F >> length keeps the lead byte's payload bits: 5 for two bytes, 4 for three, 3 for
        // four.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (unsigned k = 1; k < length; ++k) {
            unsigned char next = text[i + k];
            if ((next & 0xC0) != 0x80)
                failAt(where, "the text is not UTF-8");
            code = code << 6 | (next & 0x3F);
        }
        static const uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values above U+10FFFF and encoded surrogates.
        if (code < SMALLEST[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            failAt(where, "the text is not UTF-8");
        // A code point above U+FFFF becomes a surrogate pair: for U+1F600, minus 0x10000 is
        // 0xF600, which gives 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            units += char16_t(0xD800 + ((code - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += char16_t(code);
        }
        i += length;
    }
    return units;
}

DialogSource parseDialog(const std::vector<SourceLine>& lines, const std::string& name)
{
    if (lines.empty() || lines[0].tokens[0].quoted || lines[0].tokens[0].text != "dialog")
        failAt(name, "the first line must be the 'dialog' line");
    const SourceLine& dialogLine = lines[0];
    // The dialog line holds the keyword, a style, four rectangle numbers and the quoted title.
    expectTokenCount(dialogLine, 7);
    DialogSource dialog;
    dialog.style = styleToken(dialogLine, 1);
    readRectangle(dialogLine, 2, dialog.x, dialog.y, dialog.width, dialog.height);
    dialog.title = quotedToken(dialogLine, 6);

    size_t next = 1;
    if (next < lines.size() && lines[next].tokens[0].text == "font" && !lines[next].tokens[0].quoted) {
        const SourceLine& font = lines[next++];
        expectTokenCount(font, 3);
        dialog.hasFont = true;
        dialog.pointSize = unsigned(numberToken(font, 1, 1, 72));
        dialog.face = quotedToken(font, 2);
    }
    // Checked both ways, because writeDialogTemplate writes the font fields only when hasFont is
    // set, and DS_SETFONT tells Windows whether those fields are present.
    if (dialog.hasFont != bool(dialog.style & DIALOG_DS_SETFONT))
        failAt(dialogLine.where, "a 'font' line belongs with DS_SETFONT, and only with it");

    size_t itemCount = lines.size() - next;
    // The count is stored in one word of the header, which is why the limit is 65535.
    if (itemCount == 0 || itemCount > 0xFFFF)
        failAt(name, "a dialog needs 1 to 65535 items");
    for (; next < lines.size(); ++next) {
        const SourceLine& line = lines[next];
        if (line.tokens[0].quoted || line.tokens[0].text != "item")
            failAt(line.where, "'item' line expected");
        // An item line holds the keyword, id, class, style, four rectangle numbers and the quoted
        // text.
        expectTokenCount(line, 9);
        DialogItemSource item;
        item.id = uint16_t(numberToken(line, 1, 0, 0xFFFF));
        const SourceToken& windowClass = line.tokens[2];
        item.windowClass = windowClass.text;
        item.classByName = windowClass.quoted;
        if (windowClass.quoted && windowClass.text.empty())
            failAt(line.where, "empty class name");
        if (!windowClass.quoted) {
            bool known = false;
            for (const auto& atom : CLASS_ATOMS)
                known = known || windowClass.text == atom.first;
            if (!known)
                failAt(line.where, "unknown control class '" + windowClass.text
                                       + "' (BUTTON, EDIT, STATIC or a quoted name)");
        }
        item.style = styleToken(line, 3);
        readRectangle(line, 4, item.x, item.y, item.width, item.height);
        item.text = quotedToken(line, 8);
        dialog.items.push_back(item);
    }
    return dialog;
}

std::vector<unsigned char> writeDialogTemplate(const DialogSource& dialog)
{
    TemplateWriter out;
    out.dword(dialog.style);
    out.dword(0);  // extended style
    out.word(uint16_t(dialog.items.size()));
    writeRectangle(out, dialog.x, dialog.y, dialog.width, dialog.height);
    out.word(0);  // no menu
    out.word(0);  // the system's dialog class
    out.text(dialog.title);
    if (dialog.hasFont) {
        out.word(uint16_t(dialog.pointSize));
        out.text(dialog.face);
    }
    for (const DialogItemSource& item : dialog.items) {
        // Each item starts on a four-byte boundary; the padding depends on the lengths of the
        // strings written before it.
        out.alignToDword();
        out.dword(item.style);
        out.dword(0);  // extended style
        writeRectangle(out, item.x, item.y, item.width, item.height);
        out.word(item.id);
        // A quoted class is written as its name string; each of the three known classes is written
        // as 0xFFFF followed by its atom.
        if (item.classByName) {
            out.text(item.windowClass);
        } else {
            for (const auto& atom : CLASS_ATOMS)
                if (item.windowClass == atom.first) {
                    out.word(0xFFFF);
                    out.word(atom.second);
                }
        }
        out.text(item.text);
        out.word(0);  // no creation data
    }
    return out.bytes;
}

// Returns the first item with this id; the pointer stays valid only while items is not resized.
DialogItemSource* findDialogItem(DialogSource& dialog, uint16_t id)
{
    for (DialogItemSource& item : dialog.items)
        if (item.id == id)
            return &item;
    return nullptr;
}
