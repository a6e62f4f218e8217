// The catalogue's texts: one numbered entry per line, continued by indented
// quoted texts on the lines after it.
#pragma once
#include <string>
#include <vector>

// Entries 0 to count - 1; numbers not listed are empty texts.
std::vector<std::string> readMessages(const std::string& path, unsigned count);
