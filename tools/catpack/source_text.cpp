/*
 * Turns a source file's bytes into lines of tokens, and offers the checked accessors the catalogue
 * readers use on them. readSourceLines reads the file whole and hands it to splitSourceLines,
 * which drops a trailing CR, refuses non-ASCII and control bytes, and cuts each line into bare
 * words and unescaped quoted texts. numberToken and quotedToken then read a token by its index.
 * Every fault goes through failAt, so it surfaces as a SourceError prefixed by "file:line".
 */
#include "source_text.h"
#include <cstdlib>
#include <fstream>
#include <sstream>

void failAt(const std::string& where, const std::string& message)
{
    throw SourceError(where + ": " + message);
}

std::string readSourceFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        failAt(path, "cannot open");
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Reads one quoted text starting at the opening quote; leaves position after
// the closing quote.
static std::string readQuoted(const std::string& line, size_t& position, const std::string& where)
{
    std::string text;
    // Example: from the opening quote of "a\"b" the loop yields a"b and leaves position after the
    // last quote. Reaching the line's end first, or a backslash as the last character, falls
    // through to the error after the loop.
    for (++position; position < line.size(); ++position) {
        char c = line[position];
        if (c == '"') {
            ++position;
            return text;
        }
        if (c == '\\') {
            if (++position == line.size())
                break;
            switch (line[position]) {
            case 'n': text += '\n'; break;
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            default: failAt(where, std::string("unknown escape \\") + line[position]);
            }
            continue;
        }
        text += c;
    }
    failAt(where, "quoted text has no closing quote");
}

std::vector<SourceLine> readSourceLines(const std::string& path)
{
    return splitSourceLines(path, readSourceFile(path));
}

std::vector<SourceLine> splitSourceLines(const std::string& name, const std::string& contents)
{
    std::istringstream file(contents);
    std::vector<SourceLine> lines;
    std::string line;
    // The number counts every line, blank and comment lines too, so where names the line as an
    // editor shows it.
    for (int number = 1; std::getline(file, line); ++number) {
        SourceLine parsed;
        parsed.where = name + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (unsigned char c : line)
            if (c >= 0x80 || (c < 0x20 && c != '\t'))
                failAt(parsed.where, "only printable ASCII is allowed");
        parsed.indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        size_t position = 0;
        for (;;) {
            while (position < line.size() && (line[position] == ' ' || line[position] == '\t'))
                ++position;
            // A '#' ends the line only where a token would start; inside a word such as a#b, or
            // inside quotes, it is kept.
            if (position == line.size() || line[position] == '#')
                break;
            if (line[position] == '"') {
                parsed.tokens.push_back({readQuoted(line, position, parsed.where), true});
                continue;
            }
            // A bare word ends at white space or at a quote, so abc"d" gives the word abc and then
            // the quoted text d.
            size_t start = position;
            while (position < line.size() && line[position] != ' ' && line[position] != '\t'
                   && line[position] != '"')
                ++position;
            parsed.tokens.push_back({line.substr(start, position - start), false});
        }
        if (!parsed.tokens.empty())
            lines.push_back(parsed);
    }
    return lines;
}

long numberToken(const SourceLine& line, size_t index, long low, long high)
{
    if (index >= line.tokens.size() || line.tokens[index].quoted)
        failAt(line.where, "number expected");
    const std::string& word = line.tokens[index].text;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 10);
    // A character strtol does not consume, as in 12x, leaves end short of the terminator and is
    // refused. An overflowing number comes back clamped by strtol and then fails the range check.
    if (word.empty() || *end != '\0')
        failAt(line.where, "'" + word + "' is not a number");
    if (value < low || value > high)
        failAt(line.where, word + " is out of range " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

const std::string& quotedToken(const SourceLine& line, size_t index)
{
    if (index >= line.tokens.size() || !line.tokens[index].quoted)
        failAt(line.where, "quoted text expected");
    return line.tokens[index].text;
}
