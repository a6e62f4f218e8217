// A dialog described in text, turned into the classic Win32 in-memory
// template: DLGTEMPLATE, no menu, no window class, the title and the font,
// then one DLGITEMTEMPLATE per item on a 4-byte boundary counted from the
// template's start, strings in UTF-16, extended styles 0, no creation data.
#pragma once
#include "source_text.h"
#include <stdint.h>
#include <string>
#include <vector>

struct DialogItemSource {
    uint16_t id = 0;
    std::string windowClass;  // BUTTON, EDIT or STATIC (an atom), else a class name
    bool classByName = false;
    uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;         // UTF-8
};

struct DialogSource {
    uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;        // UTF-8
    bool hasFont = false;
    unsigned pointSize = 0;
    std::string face;
    std::vector<DialogItemSource> items;
};

const uint32_t DIALOG_DS_SETFONT = 0x40;
const uint32_t DIALOG_BS_TYPE_MASK = 0x0F;
const uint32_t DIALOG_BS_AUTOCHECKBOX = 0x03;

DialogSource parseDialog(const std::vector<SourceLine>& lines, const std::string& name);
std::vector<unsigned char> writeDialogTemplate(const DialogSource& dialog);

// The item with this id; null when there is none.
DialogItemSource* findDialogItem(DialogSource& dialog, uint16_t id);

// UTF-8 to UTF-16 code units; a SourceError naming `where` for bytes that are not UTF-8.
std::u16string utf16FromUtf8(const std::string& text, const std::string& where);
