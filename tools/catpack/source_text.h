// Reading the catalogue's source files: lines split into words and quoted
// texts, with the three escapes \n, \" and \\. Any fault ends the packer with
// the file and line, so a broken source fails the build where it is.
#pragma once
#include <string>
#include <vector>

struct SourceToken {
    std::string text;  // unescaped when quoted
    bool quoted;
};

struct SourceLine {
    std::vector<SourceToken> tokens;
    bool indented;     // began with white space: continues the line before it
    std::string where; // "file:line" for messages
};

// Every line of the file that holds more than white space and a '#' comment.
std::vector<SourceLine> readSourceLines(const std::string& path);

[[noreturn]] void failAt(const std::string& where, const std::string& message);

// A whole-number word within [low, high].
long numberToken(const SourceLine& line, size_t index, long low, long high);
// A quoted text at the given place.
const std::string& quotedToken(const SourceLine& line, size_t index);
