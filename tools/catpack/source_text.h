// Reading the catalogue's source files: lines split into words and quoted
// texts, with the three escapes \n, \" and \\. Any fault throws a SourceError
// naming the file and line: the packer ends with it, so a broken source
// fails the build where it is, and the builder reports it.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
// The same for a source's contents held in memory; `name` stands for the file.
std::vector<SourceLine> splitSourceLines(const std::string& name, const std::string& contents);

// A whole file's bytes; a SourceError when it cannot be read.
std::string readSourceFile(const std::string& path);

[[noreturn]] void failAt(const std::string& where, const std::string& message);

// A whole-number word within [low, high].
long numberToken(const SourceLine& line, size_t index, long low, long high);
// A quoted text at the given place.
const std::string& quotedToken(const SourceLine& line, size_t index);
