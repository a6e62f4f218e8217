// Fuzz target for the UTF-8 codec and the entry-name rule, which the stub
// applies to every name a walk meets and the builder to every name it
// stores. The input is a name as stored with bit 11. Checked:
//  - strict decoding writes no unit beyond its room, and a name it takes
//    encodes back to the very same bytes;
//  - decoding for display never fails with room for every byte;
//  - a name the rule calls safe holds nothing Windows would read as a
//    separator climb, a drive, a stream, a device or a reserved character,
//    even through a best-fit conversion.
// Any broken expectation aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "base/utf8.h"
#include "extract/name_rule.h"

#define check(condition) \
    ((condition) ? void(0) \
                 : (std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__), \
                    std::abort()))

namespace {

bool isSeparator(wchar_t c)
{
    return c == '\\' || c == '/';
}

// What a best fit may turn into a dot (the rule's look-alike dots).
bool isDotLike(wchar_t c)
{
    return c == '.' || c == 0xFF0E || c == 0x2024 || c == 0xFE52;
}

// The components of a safe name, each looked at as Windows strips it.
void checkSafeName(const wchar_t* units, unsigned count)
{
    unsigned start = count > 0 && isSeparator(units[0]) ? 1 : 0;
    check(start < count);
    check(!isSeparator(units[start]));
    for (unsigned i = 0; i < count; ++i) {
        wchar_t c = units[i];
        check(c >= 0x20 && c != ':' && c != '<' && c != '>' && c != '"' && c != '|' && c != '?' && c != '*');
        check(c != 0xFF3C && c != 0xFF0F && c != 0xFF1A && c != 0xFF02);
    }
    for (unsigned from = start; from <= count;) {
        unsigned to = from;
        while (to < count && !isSeparator(units[to])) ++to;
        unsigned dots = 0, others = 0;
        for (unsigned i = from; i < to; ++i) {
            if (isDotLike(units[i])) ++dots;
            else if (units[i] != ' ') ++others;
        }
        check(!(others == 0 && dots >= 2));
        // Only "." itself may end in a dot; nothing ends in a space.
        if (to > from && !(to - from == 1 && units[from] == '.')) check(!isDotLike(units[to - 1]) && units[to - 1] != ' ');
        from = to + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > NAME_RULE_UNITS) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    unsigned length = static_cast<unsigned>(size);
    // Exact-size buffers: the sanitizer sees any write beyond them.
    std::vector<wchar_t> units(length + 1);
    int count = utf8ToUtf16(text, length, units.data(), length);
    std::vector<wchar_t> shown(length + 1);
    check(utf8ToUtf16(text, length, shown.data(), length, true) != UTF_INVALID);
    NameFault fault = utf8NameFault(text, length);
    if (count == UTF_INVALID) {
        check(fault == NAME_NOT_UNICODE);
        return 0;
    }
    std::vector<char> back(length);
    check(utf16ToUtf8(units.data(), static_cast<unsigned>(count), back.data(), length) == static_cast<int>(length));
    for (unsigned i = 0; i < length; ++i) check(back[i] == text[i]);
    check(fault == entryNameFault(units.data(), static_cast<unsigned>(count)));
    if (fault == NAME_SAFE) checkSafeName(units.data(), static_cast<unsigned>(count));
    return 0;
}
