// Widening a dialog for texts longer than the ones it was drawn for. The
// builder cannot ask a font, so a text's width is estimated in dialog units
// from the widths of the dialog font's letters, with a margin; a test
// measures the real texts in the real fonts.
#pragma once
#include "dialog_template.h"
#include <map>
#include <string>
#include <vector>

// The estimated width of one line, in dialog units; a single '&' does not count.
double estimatedWidth(const std::u16string& line);

// Widens each item whose text does not fit, by as much as it lacks: items to
// its right move along, items that reach across its right edge and items of
// its column (same x and width) widen with it, and so does the dialog.
// `shownTexts` gives the text of items that the stub fills at run time.
void fitDialog(DialogSource& dialog, const std::map<uint16_t, std::string>& shownTexts);

// The main dialog, with the texts the stub shows in its introduction line
// (a name of up to 24 characters) and its status line.
void fitMainDialog(DialogSource& dialog, const std::vector<std::string>& messages);
