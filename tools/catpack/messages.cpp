/*
 * Gathers a parsed source's numbered texts into a vector indexed by entry number. A line that
 * starts with a number opens that entry and must hold a quoted text. Indented lines of quoted
 * texts append to the entry last opened, and an indented line that starts with a word opens a new
 * entry.
 */
#include "messages.h"

std::vector<std::string> readMessages(const std::vector<SourceLine>& lines, unsigned count)
{
    std::vector<std::string> texts(count);
    std::vector<bool> listed(count);
    long current = -1;
    for (const SourceLine& line : lines) {
        size_t first = 0;
        if (line.indented && line.tokens[0].quoted) {
            if (current < 0)
                failAt(line.where, "continued text without an entry before it");
        } else {
            current = numberToken(line, 0, 0, long(count) - 1);
            if (listed[current])
                failAt(line.where, "entry " + std::to_string(current) + " is listed twice");
            listed[current] = true;
            first = 1;
            quotedToken(line, first);
        }
        for (size_t i = first; i < line.tokens.size(); ++i)
            texts[current] += quotedToken(line, i);
    }
    return texts;
}
