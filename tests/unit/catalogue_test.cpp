/*
 * Checks the packed message catalogue and the two packed dialog templates after unpacking them
 * with our own decoder. unpack decodes into a block with two guard bytes at its end. The fixture
 * points the global catalogue and catalogueOffsets at the unpacked block, so catalogueEntry reads
 * from it. The text tests walk the offsets and compare exact strings. The dialog tests parse each
 * template back through TemplateReader and readDialog, then compare its header, font and controls
 * (ids, classes and texts in template order) with the expected values.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "catalogue/catalogue.h"
#include "decode/inflate.h"
#include "extract/entry_stream.h"
#include "stream_doubles.h"

namespace {

// Unpacks with our decoder in memory mode into a block whose last two bytes
// are the guards start-up puts there; the unpacked data must stop before them.
Bytes unpack(const unsigned char* packed, unsigned length, unsigned blockSize)
{
    resetDoubles();
    // The size handed to the decoder includes the two guard bytes. If they still hold 0xDE and
    // 0xAD afterwards, the decoder wrote nothing into the last two bytes. The password test passes
    // PASSWORD_TEMPLATE_SIZE + 2 so that the guards sit just past the template.
    Bytes block(blockSize, 0);
    block[blockSize - 2] = 0xDE;
    block[blockSize - 1] = 0xAD;
    EXPECT_EQ(decodeIntoMemory(packed, length, block.data(), blockSize), INFLATE_OK);
    EXPECT_EQ(block[blockSize - 2], 0xDE);
    EXPECT_EQ(block[blockSize - 1], 0xAD);
    return block;
}

struct CatalogueTest : ::testing::Test {
    // The member initializer runs each time a test object is built, before SetUp, so every test
    // gets a freshly unpacked block. TearDown clears the global pointer so that nothing reads the
    // vector after the fixture is destroyed.
    Bytes block = unpack(packedCatalogue, packedCatalogueLength, CATALOGUE_BUFFER_SIZE);
    void SetUp() override
    {
        catalogue = block.data();
        catalogueOffsets = catalogueIndex;
    }
    void TearDown() override { catalogue = nullptr; }
};

struct DialogItem {
    uint32_t style;
    int x, y, width, height;
    unsigned id;
    std::string windowClass;
    std::string text;
};

struct Dialog {
    uint32_t style;
    int x, y, width, height;
    std::string title;
    unsigned pointSize;
    std::string face;
    std::vector<DialogItem> items;
    size_t length;
};

// Reads a classic in-memory dialog template back; vector::at turns a read
// past the data into a test failure.
struct TemplateReader {
    // The reader holds a reference to the caller's bytes and must not outlive them. position is an
    // absolute index into those bytes, not an offset from the template start.
    const Bytes& bytes;
    size_t position;

    unsigned word()
    {
        // Reads a 16-bit little-endian value: bytes 0x34 0x12 give 0x1234. If the read passes the
        // end, at() throws std::out_of_range and gtest reports the test as failed.
        unsigned value = bytes.at(position) | bytes.at(position + 1) << 8;
        position += 2;
        return value;
    }
    uint32_t dword()
    {
        // The low word is read in its own statement because the two word() calls inside one |
        // expression would run in an unspecified order.
        uint32_t low = word();
        return low | uint32_t(word()) << 16;
    }
    // The cast makes the value signed, so 0xFFFF reads back as -1.
    int coordinate() { return int16_t(word()); }
    std::string text()
    {
        std::string value;
        // Reads UTF-16 units up to a zero unit, so an empty text is a single zero word. Units at
        // or above 0x80 become '?', which means only ASCII texts can be compared exactly.
        while (unsigned unit = word())
            value += unit < 0x80 ? char(unit) : '?';
        return value;
    }
    std::string windowClass()
    {
        // A leading 0xFFFF word means a predefined class atom follows. Otherwise the class is a
        // zero-terminated name, as with "meter".
        if (bytes.at(position) != 0xFF || bytes.at(position + 1) != 0xFF)
            return text();
        word();
        switch (unsigned atom = word()) {
        case 0x80: return "BUTTON";
        case 0x81: return "EDIT";
        case 0x82: return "STATIC";
        default: return "atom " + std::to_string(atom);
        }
    }
};

const uint32_t DS_SETFONT = 0x40;
const uint32_t CHILD_AND_VISIBLE = 0x50000000;  // WS_CHILD | WS_VISIBLE

// Fields are read in the classic template's order: style, extended style, item count, the four
// coordinates, menu, class, title, then point size and face when DS_SETFONT is set. The menu and
// class words must be zero.
Dialog readDialog(const Bytes& bytes, size_t start)
{
    TemplateReader in{bytes, start};
    Dialog dialog{};
    dialog.style = in.dword();
    EXPECT_EQ(in.dword(), 0u) << "extended style";
    unsigned count = in.word();
    dialog.x = in.coordinate();
    dialog.y = in.coordinate();
    dialog.width = in.coordinate();
    dialog.height = in.coordinate();
    EXPECT_EQ(in.word(), 0u) << "menu";
    EXPECT_EQ(in.word(), 0u) << "window class";
    dialog.title = in.text();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.word();
        dialog.face = in.text();
    }
    for (unsigned i = 0; i < count; ++i) {
        // Each item starts on a 4-byte boundary counted from the template's start, not from the
        // vector's. For example, 70 bytes in skips 2 to reach 72; at 72 the outer % 4 makes the
        // skip 0.
        in.position += (4 - (in.position - start) % 4) % 4;
        DialogItem item{};
        item.style = in.dword();
        EXPECT_EQ(in.dword(), 0u) << "extended style of item " << i;
        item.x = in.coordinate();
        item.y = in.coordinate();
        item.width = in.coordinate();
        item.height = in.coordinate();
        item.id = in.word();
        item.windowClass = in.windowClass();
        item.text = in.text();
        // The creation-data word must be zero, so no extra bytes follow the item.
        EXPECT_EQ(in.word(), 0u) << "creation data of item " << i;
        dialog.items.push_back(item);
    }
    // The length ends at the last item's terminator and does not include trailing padding.
    dialog.length = in.position - start;
    return dialog;
}

void expectClassicHeader(const Dialog& dialog)
{
    // Each item's style is masked with both bits, so WS_CHILD and WS_VISIBLE must each be set.
    EXPECT_EQ(dialog.style, 0x90C800C4u);
    EXPECT_EQ(dialog.pointSize, 8u);
    EXPECT_EQ(dialog.face, "MS Sans Serif");
    for (const DialogItem& item : dialog.items)
        EXPECT_EQ(item.style & CHILD_AND_VISIBLE, CHILD_AND_VISIBLE) << "item " << item.id;
}

struct ExpectedItem {
    unsigned id;
    const char* windowClass;
    const char* text;
};

void expectItems(const Dialog& dialog, const std::vector<ExpectedItem>& expected)
{
    // ASSERT stops the comparison when the counts differ, so the indexed loop never reads past
    // either list. ASSERT returns only from this helper, not from the calling test.
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(dialog.items[i].id, expected[i].id) << "item " << i;
        EXPECT_EQ(dialog.items[i].windowClass, expected[i].windowClass) << "item " << i;
        EXPECT_EQ(dialog.items[i].text, expected[i].text) << "item " << i;
    }
}

} // namespace

// Start-up copies MAIN_TEMPLATE_COPY_SIZE bytes from entry 52 out of the
// CATALOGUE_BUFFER_SIZE block: that copy must stay inside the block.
TEST_F(CatalogueTest, FitsItsBlockAndTheTemplateCopy)
{
    // The first entry starts at offset 0. The template's offset plus the fixed copy size must not
    // exceed the block, so start-up's copy reads no byte beyond it.
    EXPECT_EQ(catalogueIndex[0], 0u);
    EXPECT_LE(catalogueIndex[MSG_MAIN_TEMPLATE] + MAIN_TEMPLATE_COPY_SIZE, CATALOGUE_BUFFER_SIZE);
}

// Unlisted numbers keep their slot as empty texts so every number stays put.
TEST_F(CatalogueTest, EveryTextIsTerminatedAndOnlyUsedNumbersHoldText)
{
    const std::vector<unsigned> used = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 21, 22, 27,
                                        28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 43, 44, 45, 46, 47, 48, 49, 50, 51};
    // Each entry's length plus its one terminator must land exactly on the next offset. This shows
    // the texts are packed back to back, and that an empty slot takes a single byte. strnlen only
    // caps the count at the block size.
    for (unsigned number = 0; number < MSG_MAIN_TEMPLATE; ++number) {
        size_t length = strnlen(catalogueEntry(number), CATALOGUE_BUFFER_SIZE);
        EXPECT_EQ(catalogueIndex[number] + length + 1, catalogueIndex[number + 1])
            << "entry " << number << " must end right before the next one";
        bool isUsed = std::find(used.begin(), used.end(), number) != used.end();
        EXPECT_EQ(length > 0, isUsed) << "entry " << number;
    }
}

TEST_F(CatalogueTest, TextsAreExact)
{
    const struct {
        unsigned number;
        const char* text;
    } cases[] = {
        {MSG_KEYWORD_NOAUTO, "NOAUTO"},  // the command line's keywords
        {MSG_KEYWORD_AUTO, "AUTO"},
        {MSG_INCOMPLETE, "This is an incomplete self-extractor;\nplease re-create the file and try again."},
        {MSG_OVERWRITE_QUESTION, "File %s already exists.  Overwrite file?"},
        {MSG_BAD_CRC, "ZIP damaged: file %s: Bad CRC %08lx (should be %08lx).  Possible cause: file transfer error."},
        {MSG_DAMAGED, "Zip file is damaged, truncated, or has been changed since it was created.   "
                      "If you downloaded this file, try downloading again."},
        {MSG_UNSAFE_NAME, "Unsafe file name %s - unzip operation cancelled."},
        {MSG_PATH_TOO_LONG, "File name too long: %s - unzip operation cancelled."},
        {MSG_AUTHENTICATION_FAILED, "ZIP damaged: file %s: authentication check failed.  "
                                    "Possible cause: file transfer error or a changed file."},
    };
    for (const auto& expected : cases)
        EXPECT_STREQ(catalogueEntry(expected.number), expected.text) << "entry " << expected.number;
    // rfind with position 0 acts as a starts-with check; the rest of that text is not pinned.
    EXPECT_EQ(std::string(catalogueEntry(MSG_ARCHIVER_NOT_FOUND)).rfind("Brixel not found on your system.\n\n", 0), 0u);
}

TEST_F(CatalogueTest, MainDialogTemplateHasItsFourteenControlsInTabOrder)
{
    // The template is parsed from its own catalogue offset. Its length must fit within
    // MAIN_TEMPLATE_COPY_SIZE so that the copy start-up makes holds the whole template. The items
    // are checked in template order, which is their tab order.
    Dialog dialog = readDialog(block, catalogueIndex[MSG_MAIN_TEMPLATE]);
    expectClassicHeader(dialog);
    EXPECT_EQ(dialog.title, "");
    EXPECT_EQ(std::vector<int>({dialog.x, dialog.y, dialog.width, dialog.height}),
              std::vector<int>({94, 23, 230, 114}));
    EXPECT_LE(dialog.length, MAIN_TEMPLATE_COPY_SIZE);
    expectItems(dialog, {
        {101, "STATIC", ""},
        {105, "STATIC", "Unzip to &folder: "},
        {106, "EDIT", ""},
        {115, "BUTTON", "&Browse..."},
        {102, "BUTTON", "&Overwrite files without prompting"},
        {111, "BUTTON", ""},
        {1, "BUTTON", "&Unzip"},
        {113, "BUTTON", "Run &Brixel"},
        {2, "BUTTON", "&Close"},
        {112, "BUTTON", "&About"},
        {104, "BUTTON", "&Help"},
        {103, "STATIC", ""},
        {109, "STATIC", ""},
        {201, "meter", ""},
    });
}

TEST(PasswordTemplate, UnpacksToTheFourControlPrompt)
{
    Bytes block = unpack(packedPasswordTemplate, packedPasswordTemplateLength, PASSWORD_TEMPLATE_SIZE + 2);
    Dialog dialog = readDialog(block, 0);
    expectClassicHeader(dialog);
    EXPECT_EQ(dialog.title, "Brixel Self-Extractor - Password");
    expectItems(dialog, {
        {401, "STATIC", "This self-extracting Zip file is password protected.\n\nPlease type the &password:"},
        {402, "EDIT", ""},
        {1, "BUTTON", "OK"},
        {2, "BUTTON", "Cancel"},
    });
    const uint32_t ES_PASSWORD = 0x20;
    // The edit control at index 1 (id 402) must carry ES_PASSWORD so that typed characters are
    // masked.
    EXPECT_TRUE(dialog.items[1].style & ES_PASSWORD);
}
