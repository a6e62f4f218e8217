/*
 * Checks how utf8NameFault and entryNameFault sort archive entry names into NameFault values. Each
 * table row pairs a name with the fault the test expects and a reason, and the loops stream the
 * name and reason into any failure. The tests cover faults in plain ASCII names, a length that
 * stops short of the stored bytes, names judged after UTF-8 decoding, and UTF-16 input whose
 * surrogates are broken. Where a name breaks more than one rule, the expected value pins down
 * which fault is reported.
 */
#include <gtest/gtest.h>
#include <string>
#include "extract/name_rule.h"
#include "base/utf8.h"

using namespace std::string_literals;

// The why text is used only in failure messages, so a failing row can be found without its index.
struct NameCase { std::string name; NameFault fault; const char* why; };

// The rule as the stub applies it to a name held as UTF-8.
NameFault faultOf(const std::string& name)
{
    // Passing data() with size() rather than a C string lets the rows built with the s suffix keep
    // their embedded NUL bytes. Without that, "docs/\0x" would reach the rule as "docs/".
    return utf8NameFault(name.data(), unsigned(name.size()));
}

TEST(EntryNameFault, RefusesEveryNameThatCannotLandAsItself)
{
    // Rows sharing a fault sit together, and some rows fix precedence. "a/.. /x" expects
    // NAME_CLIMBS despite its trailing space, while "aux " expects NAME_TRAILING_DOT_OR_SPACE
    // rather than NAME_DEVICE. "aux .txt" does expect NAME_DEVICE. "com0" and "console.txt" mark
    // where device matching stops.
    const NameCase cases[] = {
        {"a/b.txt", NAME_SAFE, "ordinary relative name"},
        {"a..b", NAME_SAFE, "dots inside a name"},
        {"./a.txt", NAME_SAFE, "current folder component"},
        {"/a.txt", NAME_SAFE, "one leading separator is dropped by the join"},
        {"\\a.txt", NAME_SAFE, "same with a backslash"},
        {"d1/d2/", NAME_SAFE, "folder entry"},
        {".profile", NAME_SAFE, "leading dot"},
        {" lead.txt", NAME_SAFE, "Windows keeps a leading space"},
        {"caf\u00e9.txt", NAME_SAFE, "a letter beyond ASCII"},
        {"com0", NAME_SAFE, "no such device"},
        {"console.txt", NAME_SAFE, "longer than the device name"},
        {"com\u00b9" "0", NAME_SAFE, "a superscript that does not end the base name"},
        {"", NAME_EMPTY, "empty name"},
        {"/", NAME_EMPTY, "nothing after the dropped separator"},
        {"docs/\0x"s, NAME_CONTROL_BYTE, "a NUL would end the name early in the stub"},
        {"\0"s, NAME_CONTROL_BYTE, "a lone NUL"},
        {"a\x01" "b.txt", NAME_CONTROL_BYTE, "a control byte"},
        {"tab\t.txt", NAME_CONTROL_BYTE, "a tab"},
        {"x\x1f", NAME_CONTROL_BYTE, "the last control byte"},
        {"//x", NAME_ABSOLUTE, "two leading separators"},
        {"\\\\srv\\x", NAME_ABSOLUTE, "UNC name"},
        {"C:/x", NAME_COLON, "drive designator"},
        {"C:x", NAME_COLON, "drive-relative name"},
        {"x:stream", NAME_COLON, "alternate data stream"},
        {"what?.txt", NAME_RESERVED_CHARACTER, "question mark"},
        {"a|b.txt", NAME_RESERVED_CHARACTER, "bar"},
        {"a*", NAME_RESERVED_CHARACTER, "star"},
        {"<a>", NAME_RESERVED_CHARACTER, "angle brackets"},
        {"say \"hi\"", NAME_RESERVED_CHARACTER, "double quote"},
        {"../x", NAME_CLIMBS, "parent at the start"},
        {"a/../../x", NAME_CLIMBS, "parent in the middle"},
        {"..\\x", NAME_CLIMBS, "parent with a backslash"},
        {"a/..", NAME_CLIMBS, "parent at the end"},
        {"a/.. /x", NAME_CLIMBS, "trailing space is dropped by Windows"},
        {"a/.../b", NAME_CLIMBS, "three dots"},
        {"..", NAME_CLIMBS, "parent alone"},
        {"trail.", NAME_TRAILING_DOT_OR_SPACE, "lands as trail"},
        {"trail ", NAME_TRAILING_DOT_OR_SPACE, "lands as trail"},
        {"dir./a.txt", NAME_TRAILING_DOT_OR_SPACE, "a folder component too"},
        {"dir /", NAME_TRAILING_DOT_OR_SPACE, "folder entry"},
        {"aux ", NAME_TRAILING_DOT_OR_SPACE, "a device name with a space that Windows drops"},
        {"con", NAME_DEVICE, "console device"},
        {"dir/NUL.txt", NAME_DEVICE, "device name with an extension, any case"},
        {"con/x.txt", NAME_DEVICE, "a device as a folder"},
        {"aux .txt", NAME_DEVICE, "spaces before the extension are dropped"},
        {"com1", NAME_DEVICE, "serial port"},
        {"lpt9.log", NAME_DEVICE, "printer port"},
        {"conin$", NAME_DEVICE, "console input"},
        {"COM\u00b9", NAME_DEVICE, "superscript one is read as COM1"},
        {"com\u00b2.txt", NAME_DEVICE, "superscript two"},
        {"Lpt\u00b3", NAME_DEVICE, "superscript three"},
    };
    // Each row is checked on its own, so one failure does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(faultOf(c.name), c.fault) << "\"" << c.name << "\": " << c.why;
}

TEST(EntryNameFault, ReadsNoByteBeyondTheStoredLength)
{
    // The bytes behind the length would make the name unsafe.
    const char stored[] = "ok.txt/../..";
    // The array holds 12 characters. A length of 6 covers only "ok.txt", so NAME_SAFE shows the
    // rule stops at the given length and not at the terminating NUL.
    EXPECT_EQ(utf8NameFault(stored, 6), NAME_SAFE);
    // The same bytes at their full length of 12 include "/../..", which proves the tail really
    // would have changed the verdict.
    EXPECT_EQ(utf8NameFault(stored, 12), NAME_CLIMBS);
}

TEST(EntryNameFault, JudgesTheNameAsTheWideCallsSeeIt)
{
    // These names are judged after decoding to code points. Fullwidth and look-alike punctuation
    // expects NAME_LOOK_ALIKE, or the fault its converted form would cause. Overlong forms,
    // encoded surrogates, values above U+10FFFF and stray non-UTF-8 bytes all expect
    // NAME_NOT_UNICODE.
    const NameCase cases[] = {
        {"\u30dd\u30b9\u30c8.txt", NAME_SAFE, "Shift JIS 0x83 0x7C: a trail byte '|' is no bar once converted"},
        {"\u8868/a.txt", NAME_SAFE, "Shift JIS 0x95 0x5C: a trail byte '\\' is no separator once converted"},
        {"\u0414\u043c\u0438\u0442\u0440\u0438\u0439/\u03b1\u03b2\u03b3/\u6f22\u5b57 \U0001F600.txt", NAME_SAFE,
         "Cyrillic, Greek, CJK and an emoji in one name"},
        {"\u00a5100.txt", NAME_SAFE, "a yen sign: the 9x calls refuse it where it would become '\\'"},
        {"a\uff3c..\uff3cx", NAME_LOOK_ALIKE, "fullwidth backslash: best fit makes it a separator"},
        {"a\uff0f..", NAME_LOOK_ALIKE, "fullwidth slash"},
        {"say \uff02hi\uff02", NAME_LOOK_ALIKE, "fullwidth quotes: best fit makes them '\"'"},
        {"c\uff1ax", NAME_LOOK_ALIKE, "fullwidth colon: a stream once converted"},
        {"a\u2215b", NAME_LOOK_ALIKE, "division slash"},
        {"what\uff1f", NAME_LOOK_ALIKE, "fullwidth question mark"},
        {"\uff0e\uff0e/x", NAME_CLIMBS, "fullwidth dots: '..' once converted"},
        {"a/\uff0e.", NAME_CLIMBS, "a fullwidth dot beside a dot"},
        {"name\uff0e", NAME_TRAILING_DOT_OR_SPACE, "a fullwidth dot at the end is dropped once converted"},
        {"\xc0\xae\xc0\xae/x", NAME_NOT_UNICODE, "overlong dots: a lax decoder reads '..'"},
        {"\xe0\x80\xaf", NAME_NOT_UNICODE, "overlong slash in three bytes"},
        {"\xed\xa0\x80.txt", NAME_NOT_UNICODE, "a lone surrogate encoded in UTF-8"},
        {"a\xff", NAME_NOT_UNICODE, "a byte that is never UTF-8"},
        {"caf\xe9.txt", NAME_NOT_UNICODE, "a code-page byte where UTF-8 is stored"},
        {"\xf4\x90\x80\x80", NAME_NOT_UNICODE, "beyond U+10FFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(faultOf(c.name), c.fault) << "\"" << c.name << "\": " << c.why;
}

TEST(EntryNameFault, RefusesALoneSurrogateInUtf16)
{
    // The arrays have no terminator, so every call passes its length explicitly.
    const wchar_t lone[] = {'a', 0xD800, '.', 't', 'x', 't'};
    const wchar_t pair[] = {'a', 0xD83D, 0xDE00, '.', 't', 'x', 't'};
    const wchar_t lowFirst[] = {0xDE00, 0xD83D};
    // 0xD83D followed by 0xDE00 is a valid pair, so the 7 units of this name pass.
    EXPECT_EQ(entryNameFault(pair, 7), NAME_SAFE);
    EXPECT_EQ(entryNameFault(lone, 6), NAME_NOT_UNICODE);
    // A length of 2 cuts the lone array right after 0xD800, leaving a high surrogate with nothing
    // to pair with.
    EXPECT_EQ(entryNameFault(lone, 2), NAME_NOT_UNICODE) << "a high surrogate at the end";
    // Low half first is refused even though both halves are present.
    EXPECT_EQ(entryNameFault(lowFirst, 2), NAME_NOT_UNICODE) << "the halves in the wrong order";
}
