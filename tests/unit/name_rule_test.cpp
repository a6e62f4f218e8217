#include <gtest/gtest.h>
#include <string>
#include "extract/name_rule.h"

using namespace std::string_literals;

struct NameCase { std::string name; NameFault fault; const char* why; };

const LeadBytes SINGLE_BYTE = NO_LEAD_BYTES;

// Code page 932 (Shift JIS): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
LeadBytes shiftJisLeadBytes()
{
    LeadBytes leadBytes = {};
    for (unsigned byte = 0x81; byte <= 0xFC; ++byte)
        if (byte <= 0x9F || byte >= 0xE0) markLeadByte(leadBytes, static_cast<unsigned char>(byte));
    return leadBytes;
}

TEST(EntryNameFault, RefusesEveryNameThatCannotLandAsItself)
{
    const NameCase cases[] = {
        {"a/b.txt", NAME_SAFE, "ordinary relative name"},
        {"a..b", NAME_SAFE, "dots inside a name"},
        {"./a.txt", NAME_SAFE, "current folder component"},
        {"/a.txt", NAME_SAFE, "one leading separator is dropped by the join"},
        {"\\a.txt", NAME_SAFE, "same with a backslash"},
        {"d1/d2/", NAME_SAFE, "folder entry"},
        {".profile", NAME_SAFE, "leading dot"},
        {" lead.txt", NAME_SAFE, "Windows keeps a leading space"},
        {"caf\xe9.txt", NAME_SAFE, "a code-page letter"},
        {"com0", NAME_SAFE, "no such device"},
        {"console.txt", NAME_SAFE, "longer than the device name"},
        {"com\xb9" "0", NAME_SAFE, "a superscript that does not end the base name"},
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
        {"COM\xb9", NAME_DEVICE, "superscript one is read as COM1"},
        {"com\xb2.txt", NAME_DEVICE, "superscript two"},
        {"Lpt\xb3", NAME_DEVICE, "superscript three"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryNameFault(c.name.data(), unsigned(c.name.size()), SINGLE_BYTE), c.fault) << "\"" << c.name << "\": " << c.why;
}

TEST(EntryNameFault, ReadsNoByteBeyondTheStoredLength)
{
    // The bytes behind the length would make the name unsafe.
    const char stored[] = "ok.txt/../..";
    EXPECT_EQ(entryNameFault(stored, 6, SINGLE_BYTE), NAME_SAFE);
    EXPECT_EQ(entryNameFault(stored, 12, SINGLE_BYTE), NAME_CLIMBS);
}

TEST(EntryNameFault, WalksADoubleByteNameByCharacter)
{
    const LeadBytes shiftJis = shiftJisLeadBytes();
    const NameCase cases[] = {
        {"\x83\x7c\x83\x58\x83\x67.txt", NAME_SAFE, "the trail byte of the first character is '|'"},
        {"\x83\x7c|.txt", NAME_RESERVED_CHARACTER, "a single-byte '|' after a double-byte character"},
        {"\x83?.txt", NAME_RESERVED_CHARACTER, "no code page has a trail byte below 0x40: '?' counts"},
        {"\x83:x", NAME_COLON, "':' after a lead byte counts too"},
        {"a\x83", NAME_SAFE, "a lead byte at the end takes nothing with it"},
        {"\x81\x5c..\\x", NAME_CLIMBS, "the separator tests stay byte-wise: a trail byte '\\' splits the name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entryNameFault(c.name.data(), unsigned(c.name.size()), shiftJis), c.fault)
            << "\"" << c.name << "\": " << c.why;
    // The same bytes read in a single-byte code page.
    EXPECT_EQ(entryNameFault("\x83\x7c.txt", 6, SINGLE_BYTE), NAME_RESERVED_CHARACTER);
}
