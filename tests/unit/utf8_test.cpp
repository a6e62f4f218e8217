/*
 * Tests the converter between UTF-8 and UTF-16 in both directions. Every length of sequence
 * decodes to its expected units, and each form that is not the shortest encoding of a scalar value
 * is refused, or shown as U+FFFD when replacement is asked for. Text goes back to the same UTF-8
 * bytes, a lone surrogate is refused on the way out, and neither direction writes past the room it
 * is given.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/utf8.h"

// The UTF-16 units of text, or {} with ok false when it is refused.
static std::vector<unsigned> unitsOf(const std::string& text, bool& ok, bool replace = false)
{
    wchar_t units[64];
    // The decoder returns the number of units written, or UTF_INVALID; 64 units is room enough for
    // every case below.
    int count = utf8ToUtf16(text.data(), unsigned(text.size()), units, 64, replace);
    ok = count != UTF_INVALID;
    std::vector<unsigned> out;
    // When the text is refused the loop never runs, so a refusal always yields an empty vector.
    for (int i = 0; ok && i < count; ++i) out.push_back(unsigned(units[i]));
    return out;
}

struct DecodeCase { std::string text; std::vector<unsigned> units; const char* why; };

TEST(Utf8, DecodesEveryLengthOfSequence)
{
    // The pair is derived from U+1F600: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D give
    // 0xD800 + 0x3D = 0xD83D and whose low ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
    const DecodeCase cases[] = {
        {"A", {0x41}, "ASCII stays itself"},
        {"\xc3\xa9", {0xE9}, "two bytes"},
        {"\xd0\x94", {0x414}, "Cyrillic"},
        {"\xe6\xbc\xa2", {0x6F22}, "three bytes: CJK"},
        {"\xef\xbf\xbd", {0xFFFD}, "the last three-byte range"},
        {"\xf0\x9f\x98\x80", {0xD83D, 0xDE00}, "four bytes become a surrogate pair"},
        {"\xf4\x8f\xbf\xbf", {0xDBFF, 0xDFFF}, "U+10FFFF, the last code point"},
        {std::string("\0", 1), {0}, "a NUL decodes; the name rule refuses it"},
    };
    for (const auto& c : cases) {
        bool ok;
        EXPECT_EQ(unitsOf(c.text, ok), c.units) << c.why;
        EXPECT_TRUE(ok) << c.why;
    }
}

TEST(Utf8, RefusesEveryFormThatIsNotTheShortestOfAScalarValue)
{
    // Each input must be refused outright, and in replacing mode must show up as U+FFFD.
    const std::pair<std::string, const char*> cases[] = {
        {"\xc0\xae", "overlong '.' in two bytes"},
        {"\xc1\xbf", "overlong in two bytes, highest"},
        {"\xe0\x80\xaf", "overlong '/' in three bytes"},
        {"\xf0\x80\x80\xaf", "overlong '/' in four bytes"},
        {"\xed\xa0\x80", "high surrogate"},
        {"\xed\xbf\xbf", "low surrogate"},
        {"\xf4\x90\x80\x80", "beyond U+10FFFF"},
        {"\xf8\x88\x80\x80\x80", "five-byte form"},
        {"\x80", "stray continuation byte"},
        {"\xc3", "sequence cut at the end"},
        {"\xe6\xbc" "A", "continuation missing"},
        {"\xff", "byte never used"},
    };
    for (const auto& c : cases) {
        bool ok;
        unitsOf(c.first, ok);
        EXPECT_FALSE(ok) << c.second;
        // In replacing mode the first unit produced stands for the bad sequence.
        EXPECT_EQ(unitsOf(c.first, ok, true).front(), 0xFFFDu) << c.second << ": shown as U+FFFD";
    }
}

TEST(Utf8, EncodesBackExactlyAndRefusesALoneSurrogate)
{
    // One sequence of each length, one, two, two, three and four bytes, so 12 bytes give 6 units.
    const std::string text = "A\xc3\xa9\xd0\x94\xe6\xbc\xa2\xf0\x9f\x98\x80";
    wchar_t units[16];
    int count = utf8ToUtf16(text.data(), unsigned(text.size()), units, 16);
    char back[32];
    int length = utf16ToUtf8(units, unsigned(count), back, sizeof back);
    EXPECT_EQ(std::string(back, size_t(length)), text);
    // A low surrogate with no high one before it.
    const wchar_t lone[] = {'a', 0xDC00};
    // A high surrogate at the end, with no low one after it to pair with.
    const wchar_t highAtEnd[] = {'a', 0xD800};
    EXPECT_EQ(utf16ToUtf8(lone, 2, back, sizeof back), UTF_INVALID);
    EXPECT_EQ(utf16ToUtf8(highAtEnd, 2, back, sizeof back), UTF_INVALID);
}

TEST(Utf8, NeverWritesPastItsRoom)
{
    // Both units start as 0x1111, so a write into the unit beyond the room given shows.
    wchar_t units[2] = {0x1111, 0x1111};
    EXPECT_EQ(utf8ToUtf16("\xf0\x9f\x98\x80", 4, units, 1), UTF_INVALID) << "a pair needs two units";
    EXPECT_EQ(units[1], wchar_t(0x1111));
    // The third byte is the sentinel here, since only two bytes of room are passed.
    char text[3] = {'x', 'x', 'x'};
    const wchar_t han[] = {0x6F22};
    EXPECT_EQ(utf16ToUtf8(han, 1, text, 2), UTF_INVALID) << "three bytes in two";
    EXPECT_EQ(text[2], 'x');
}
