// The access list of an elevated installer's private folder, read back with
// a reader of Windows' self-relative descriptor layout written from its
// documentation. Wine keeps no access lists on its files, so this is where
// the bytes are checked.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "ui/folder_security.h"

namespace {

// Bits of the control word, read from descriptor bytes 2 and 3, that the test requires or forbids.
const uint16_t SE_DACL_PRESENT = 0x0004, SE_SACL_PRESENT = 0x0010, SE_DACL_PROTECTED = 0x1000,
               SE_SELF_RELATIVE = 0x8000;
const uint8_t ACCESS_ALLOWED = 0x00, MANDATORY_LABEL = 0x11;
const uint8_t INHERITED_BY_FILES_AND_FOLDERS = 0x03;  // OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE
const uint32_t FILE_ALL_ACCESS = 0x001F01FF, NO_WRITE_UP = 0x1;

// One entry as read back: type, flags, mask, and the SID spelled as text, so a whole list compares
// with one EXPECT_EQ.
struct Entry {
    uint8_t type, flags;
    uint32_t mask;
    std::string sid;
    bool operator==(const Entry& other) const
    {
        return type == other.type && flags == other.flags && mask == other.mask && sid == other.sid;
    }
};

// Lets gtest print entries when lists differ: type and flags in decimal, the mask in hex.
std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << int(entry.type) << "/" << int(entry.flags) << "/" << std::hex << entry.mask << "/" << entry.sid;
}

// Reads count bytes as little-endian, starting from the last byte: {0x34, 0x12} with count 2 gives
// 0x12, then 0x1234.
uint32_t little(const unsigned char* bytes, unsigned count)
{
    uint32_t value = 0;
    for (unsigned i = count; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// "S-1-5-32-544" from a SID's bytes; the authority is big-endian.
std::string sidText(const unsigned char* sid, unsigned room)
{
    // A SID is a revision byte, a sub-authority count, a 6-byte authority, then 4 bytes per
    // sub-authority, so it needs 8 + 4 * count bytes; S-1-5-32-544 has count 2 and takes 16.
    EXPECT_GE(room, 8u);
    EXPECT_EQ(sid[0], 1) << "SID revision";
    unsigned count = sid[1];
    EXPECT_LE(8 + 4 * count, room);
    uint64_t authority = 0;
    for (unsigned i = 2; i < 8; ++i) authority = authority << 8 | sid[i];
    std::string text = "S-1-" + std::to_string(authority);
    for (unsigned i = 0; i < count; ++i) text += "-" + std::to_string(little(sid + 8 + 4 * i, 4));
    return text;
}

// The entries of the list at offset, checked against the list's own sizes.
std::vector<Entry> readList(const unsigned char* descriptor, unsigned size, uint32_t offset)
{
    std::vector<Entry> entries;
    // The list header is 8 bytes: revision, a pad byte, the list size at 2 and the entry count at
    // 4.
    EXPECT_LE(offset + 8, size);
    const unsigned char* list = descriptor + offset;
    EXPECT_EQ(list[0], 2) << "ACL_REVISION";
    unsigned listSize = little(list + 2, 2), count = little(list + 4, 2);
    EXPECT_LE(offset + listSize, size);
    // Entries follow the header, and each gives its own size at +2; the mask is at +4 and the SID
    // at +8, so the SID has entrySize - 8 bytes of room.
    unsigned at = 8;
    for (unsigned i = 0; i < count; ++i) {
        unsigned entrySize = little(list + at + 2, 2);
        EXPECT_LE(at + entrySize, listSize);
        entries.push_back({list[at], list[at + 1], little(list + at + 4, 4), sidText(list + at + 8, entrySize - 8)});
        at += entrySize;
    }
    // The entry sizes must add up to the list size exactly, with no bytes left over.
    EXPECT_EQ(at, listSize) << "the entries fill the list";
    return entries;
}

TEST(FolderSecurity, SystemAndAdministratorsAloneWithAHighLabel)
{
    // (why, with the label)
    for (bool withLabel : {true, false}) {
        unsigned char descriptor[FOLDER_SECURITY_SIZE];
        buildFolderSecurity(descriptor, withLabel);
        EXPECT_EQ(descriptor[0], 1) << "SECURITY_DESCRIPTOR_REVISION";
        // The self-relative header holds the control word at 2, then offsets: owner at 4, group at
        // 8, label list at 12, access list at 16.
        uint16_t control = little(descriptor + 2, 2);
        EXPECT_EQ(control & (SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED),
                  SE_SELF_RELATIVE | SE_DACL_PRESENT | SE_DACL_PROTECTED)
            << "a list of its own, nothing inherited from the temporary folder";
        EXPECT_EQ(little(descriptor + 4, 4), 0u) << "the owner is the creator's default";
        EXPECT_EQ(little(descriptor + 8, 4), 0u) << "so is the group";
        std::vector<Entry> expected = {{ACCESS_ALLOWED, INHERITED_BY_FILES_AND_FOLDERS, FILE_ALL_ACCESS, "S-1-5-18"},
                                       {ACCESS_ALLOWED, INHERITED_BY_FILES_AND_FOLDERS, FILE_ALL_ACCESS, "S-1-5-32-544"}};
        EXPECT_EQ(readList(descriptor, FOLDER_SECURITY_SIZE, little(descriptor + 16, 4)), expected);
        uint32_t labelOffset = little(descriptor + 12, 4);
        if (withLabel) {
            EXPECT_TRUE(control & SE_SACL_PRESENT);
            std::vector<Entry> label = {{MANDATORY_LABEL, INHERITED_BY_FILES_AND_FOLDERS, NO_WRITE_UP, "S-1-16-12288"}};
            EXPECT_EQ(readList(descriptor, FOLDER_SECURITY_SIZE, labelOffset), label);
        } else {
            EXPECT_FALSE(control & SE_SACL_PRESENT);
            // Without a label, the label list's offset must stay 0, matching the cleared
            // SE_SACL_PRESENT bit.
            EXPECT_EQ(labelOffset, 0u);
        }
    }
}

}  // namespace
