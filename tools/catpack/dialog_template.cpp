#include "dialog_template.h"
#include "source_text.h"
#include <cstdint>
#include <utility>

namespace {

struct StyleName {
    const char* name;
    uint32_t value;
};

const StyleName STYLE_NAMES[] = {
    {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_VISIBLE", 0x10000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_SYSMENU", 0x00080000},
    {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"DS_MODALFRAME", 0x80}, {"DS_SETFONT", 0x40}, {"DS_3DLOOK", 0x04},
    {"SS_LEFT", 0x00}, {"SS_CENTER", 0x01}, {"SS_NOPREFIX", 0x80},
    {"ES_LEFT", 0x00}, {"ES_PASSWORD", 0x20}, {"ES_AUTOHSCROLL", 0x80},
    {"BS_PUSHBUTTON", 0x00}, {"BS_DEFPUSHBUTTON", 0x01}, {"BS_AUTOCHECKBOX", 0x03},
};
const uint32_t DS_SETFONT = 0x40;

// Predefined control classes, stored as 0xFFFF and the class atom.
const std::pair<const char*, uint16_t> CLASS_ATOMS[] = {
    {"BUTTON", 0x0080}, {"EDIT", 0x0081}, {"STATIC", 0x0082},
};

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
    // ASCII only (the reader refuses anything else), so each byte is one code unit.
    void text(const std::string& value)
    {
        for (unsigned char c : value)
            word(c);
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

void rectangle(TemplateWriter& out, const SourceLine& line, size_t first)
{
    for (size_t i = first; i < first + 4; ++i)
        out.word(uint16_t(numberToken(line, i, -32768, 32767)));
}

} // namespace

std::vector<unsigned char> readDialogTemplate(const std::string& path)
{
    std::vector<SourceLine> lines = readSourceLines(path);
    if (lines.empty() || lines[0].tokens[0].quoted || lines[0].tokens[0].text != "dialog")
        failAt(path, "the first line must be the 'dialog' line");
    const SourceLine& dialog = lines[0];
    expectTokenCount(dialog, 7);
    uint32_t style = styleToken(dialog, 1);

    size_t next = 1;
    const SourceLine* font = nullptr;
    if (next < lines.size() && lines[next].tokens[0].text == "font" && !lines[next].tokens[0].quoted)
        font = &lines[next++];
    if (bool(font) != bool(style & DS_SETFONT))
        failAt(dialog.where, "a 'font' line belongs with DS_SETFONT, and only with it");

    size_t itemCount = lines.size() - next;
    if (itemCount == 0 || itemCount > 0xFFFF)
        failAt(path, "a dialog needs 1 to 65535 items");

    TemplateWriter out;
    out.dword(style);
    out.dword(0);  // extended style
    out.word(uint16_t(itemCount));
    rectangle(out, dialog, 2);
    out.word(0);  // no menu
    out.word(0);  // the system's dialog class
    out.text(quotedToken(dialog, 6));
    if (font) {
        expectTokenCount(*font, 3);
        out.word(uint16_t(numberToken(*font, 1, 1, 72)));
        out.text(quotedToken(*font, 2));
    }

    for (; next < lines.size(); ++next) {
        const SourceLine& item = lines[next];
        if (item.tokens[0].quoted || item.tokens[0].text != "item")
            failAt(item.where, "'item' line expected");
        expectTokenCount(item, 9);
        out.alignToDword();
        out.dword(styleToken(item, 3));
        out.dword(0);  // extended style
        rectangle(out, item, 4);
        out.word(uint16_t(numberToken(item, 1, 0, 0xFFFF)));

        const SourceToken& windowClass = item.tokens[2];
        if (windowClass.quoted) {
            if (windowClass.text.empty())
                failAt(item.where, "empty class name");
            out.text(windowClass.text);
        } else {
            bool known = false;
            for (const auto& atom : CLASS_ATOMS)
                if (windowClass.text == atom.first) {
                    out.word(0xFFFF);
                    out.word(atom.second);
                    known = true;
                }
            if (!known)
                failAt(item.where, "unknown control class '" + windowClass.text
                                       + "' (BUTTON, EDIT, STATIC or a quoted name)");
        }
        out.text(quotedToken(item, 8));
        out.word(0);  // no creation data
    }
    return out.bytes;
}
