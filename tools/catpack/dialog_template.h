// A dialog described in text, turned into the classic Win32 in-memory
// template: DLGTEMPLATE, no menu, no window class, the title and the font,
// then one DLGITEMTEMPLATE per item on a 4-byte boundary counted from the
// template's start, strings in UTF-16, extended styles 0, no creation data.
#pragma once
#include <string>
#include <vector>

std::vector<unsigned char> readDialogTemplate(const std::string& path);
