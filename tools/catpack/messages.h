// The catalogue's texts: one numbered entry per line, continued by indented
// quoted texts on the lines after it.
#pragma once
#include "source_text.h"
#include <string>
#include <vector>

// Entries 0 to count - 1; numbers not listed are empty texts.
std::vector<std::string> readMessages(const std::vector<SourceLine>& lines, unsigned count);
