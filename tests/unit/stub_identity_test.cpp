// The publisher's identity as the builder reads and writes it: versions,
// property names, .ico files and the resource tree.
#include <gtest/gtest.h>
#include <string.h>
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/icon_file.h"
#include "tools/mksfx/le_bytes.h"
#include "tools/mksfx/resource_section.h"
#include "tools/mksfx/stub_identity.h"
#include "tools/mksfx/version_info.h"

namespace {

// One version string and whether parseFileVersion must accept it.
struct VersionCase {
    const char* text;
    bool valid;
    const char* why;
};

// The "000001" row is refused even though its value is 1, so the digit count is limited and not
// only the value.
const VersionCase VERSION_CASES[] = {
    {"1.2.3.4", true, "the usual form"},
    {"65535.0.65535.0", true, "each part up to 16 bits"},
    {"0.0.0.0", true, "zeros"},
    {"1.2.3", false, "three parts"},
    {"1.2.3.4.5", false, "five parts"},
    {"1.2.3.65536", false, "a part past 16 bits"},
    {"1..3.4", false, "an empty part"},
    {"1.2.3.4 ", false, "a trailing space"},
    {"-1.2.3.4", false, "a sign"},
    {"a.b.c.d", false, "letters"},
    {"", false, "nothing"},
    {"000001.2.3.4", false, "more digits than 65535 has"},
};

void PrintTo(const VersionCase& row, std::ostream* out)
{
    *out << row.why;
}

class Versions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(Versions, AcceptOnlyFourSixteenBitNumbers)
{
    const VersionCase& row = GetParam();
    if (row.valid) {
        // The second argument is the option name, which refusals quote.
        EXPECT_NO_THROW(parseFileVersion(row.text, "--file-version")) << row.why;
    } else {
        try {
            parseFileVersion(row.text, "--file-version");
            ADD_FAILURE() << row.why;
        } catch (const BuildError& error) {
            // Every refusal must carry the option name and the shared wording, whichever rule the
            // text broke.
            EXPECT_NE(std::string(error.what()).find("--file-version wants four numbers"), std::string::npos);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Versions, ::testing::ValuesIn(VERSION_CASES),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return "row" + std::to_string(info.index); });

TEST(Versions, PartsLandInOrder)
{
    // The four numbers land in `part` in the order they are written.
    FileVersion version = parseFileVersion("1.20.300.4000", "--file-version");
    EXPECT_EQ(version.part[0], 1);
    EXPECT_EQ(version.part[1], 20);
    EXPECT_EQ(version.part[2], 300);
    EXPECT_EQ(version.part[3], 4000);
}

TEST(Properties, KnownNamesTakeTheRestAsTheValue)
{
    // The name ends at the first '=', and the rest, with further '=' signs and commas, is the
    // value; an empty value is allowed.
    auto property = parseProperty("Comments=a=b, c");
    EXPECT_EQ(property.first, "Comments");
    EXPECT_EQ(property.second, "a=b, c");
    EXPECT_EQ(parseProperty("ProductName=").second, "");
}

TEST(Properties, UnknownNamesAreRefusedWithTheList)
{
    // FileVersion is written from --file-version, never as a property.
    for (const char* text : {"FileVersion=1", "companyname=x", "Company=x", "=x"}) {
        try {
            parseProperty(text);
            ADD_FAILURE() << text;
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find("unknown name"), std::string::npos) << text;
            EXPECT_NE(std::string(error.what()).find("LegalCopyright"), std::string::npos) << text;
        }
    }
    // Text with no '=' is refused as well.
    EXPECT_THROW(parseProperty("CompanyName"), BuildError);
}

TEST(Identity, VersionDetailsNeedAFileVersionAndPropertiesComeOnce)
{
    StubIdentity identity;
    identity.properties.push_back({"CompanyName", "Acme"});
    // A property with no file version is refused; once a file version is set it passes, and a
    // second property of the same name is refused again.
    EXPECT_THROW(checkIdentity(identity), BuildError);
    identity.fileVersion = "1.0.0.0";
    EXPECT_NO_THROW(checkIdentity(identity));
    identity.properties.push_back({"CompanyName", "Other"});
    EXPECT_THROW(checkIdentity(identity), BuildError);

    StubIdentity product;
    product.productVersion = "1.0.0.0";
    // A product version alone also needs a file version, and a three-part file version is refused.
    EXPECT_THROW(checkIdentity(product), BuildError);
    product.fileVersion = "1.0.0";
    EXPECT_THROW(checkIdentity(product), BuildError);
}

TEST(VersionInfo, ValuesMustBeUtf8)
{
    VersionInfo info;
    // Any invalid UTF-8 in a value makes makeVersionInfo throw, while valid multi-byte text
    // passes.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "abc\xE2\x82"}) {
        info.properties = {{"Comments", bad}};
        EXPECT_THROW(makeVersionInfo(info), BuildError) << bad;
    }
    info.properties = {{"Comments", "\xF0\x9F\x93\xA6 caf\xC3\xA9"}};
    EXPECT_NO_THROW(makeVersionInfo(info));
}

TEST(VersionInfo, LongerThanTheFormatHoldsIsRefused)
{
    VersionInfo info;
    // The version resource's length fields are 16-bit, and 40000 characters stored as UTF-16 need
    // 80000 bytes.
    info.properties = {{"Comments", std::string(40000, 'x')}};
    EXPECT_THROW(makeVersionInfo(info), BuildError);
}

// ---- .ico files -------------------------------------------------------------

std::vector<uint8_t> bitmapImage()
{
    // A 40-byte BITMAPINFOHEADER whose first field holds its own size, 40, followed by 64 zero
    // bytes.
    std::vector<uint8_t> image(40 + 64, 0);
    writeU32(&image[0], 40);
    return image;
}

std::vector<uint8_t> pngImage()
{
    // The 8-byte PNG signature padded with zeros to 64 bytes.
    std::vector<uint8_t> image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    image.resize(64, 0);
    return image;
}

// An .ico file holding `images`, each directory entry filled as an icon tool would.
std::vector<uint8_t> iconFile(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t> file;
    // ICONDIR: reserved 0, type 1 for icons, then the image count.
    appendU16(file, 0);
    appendU16(file, 1);
    appendU16(file, uint16_t(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image, so with two
    // images the first begins at 38.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height are 16 for the first image and 32 for the second, colour count and
        // reserved are 0, planes 1 and bit count 32, followed by the image's size and offset.
        file.push_back(uint8_t(16 * (i + 1)));
        file.push_back(uint8_t(16 * (i + 1)));
        file.push_back(0);
        file.push_back(0);
        appendU16(file, 1);
        appendU16(file, 32);
        appendU32(file, uint32_t(images[i].size()));
        appendU32(file, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(IconFile, ReadsEveryImageInOrder)
{
    std::vector<IconImage> images = parseIconFile(iconFile({bitmapImage(), pngImage()}), "app.ico");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].bytes, bitmapImage());
    EXPECT_EQ(images[1].bytes, pngImage());
    // The second entry keeps its width byte (32), and its size field at offset 8 matches the PNG's
    // length.
    EXPECT_EQ(images[1].directoryEntry[0], 32);
    EXPECT_EQ(readU32(images[1].directoryEntry + 8), pngImage().size());
}

struct IconRefusal {
    const char* why;
    std::vector<uint8_t> (*make)();
    const char* message;
};

// The tweaks hit the first file header and entry: byte 2 is the type (2 for a cursor), byte 4 the
// count, byte 14 the first image's size and byte 18 its offset, where 6 points back into the
// header.
const IconRefusal ICON_REFUSALS[] = {
    {"an empty file", [] { return std::vector<uint8_t>(); }, "does not start with an icon directory"},
    {"a PNG file", [] { return pngImage(); }, "does not start with an icon directory"},
    {"a cursor", [] { auto f = iconFile({bitmapImage()}); f[2] = 2; return f; }, "does not start with an icon directory"},
    {"no image", [] { return iconFile({}); }, "holds no image"},
    {"a directory past the end", [] { auto f = iconFile({bitmapImage()}); f[4] = 9; return f; }, "past the end"},
    {"an image past the end", [] { auto f = iconFile({bitmapImage()}); f.resize(f.size() - 1); return f; },
     "image 1 lies outside the file"},
    {"an image inside the directory", [] { auto f = iconFile({bitmapImage()}); writeU32(&f[18], 6); return f; },
     "image 1 lies outside the file"},
    {"an empty image", [] { auto f = iconFile({bitmapImage()}); writeU32(&f[14], 0); return f; },
     "image 1 lies outside the file"},
    {"an image that is neither", [] { return iconFile({bitmapImage(), std::vector<uint8_t>(64, 'x')}); },
     "image 2 is neither a bitmap nor a PNG image"},
};

void PrintTo(const IconRefusal& row, std::ostream* out)
{
    *out << row.why;
}

class IconRefusals : public ::testing::TestWithParam<IconRefusal> {};

TEST_P(IconRefusals, NameTheFileAndTheFault)
{
    const IconRefusal& row = GetParam();
    try {
        parseIconFile(row.make(), "bad.ico");
        ADD_FAILURE() << row.why;
    } catch (const BuildError& error) {
        std::string text = error.what();
        // rfind at position 0 checks that the message begins with the option, the file name and
        // the shared wording.
        EXPECT_EQ(text.rfind("--icon bad.ico is not a valid .ico file: ", 0), 0u) << text;
        EXPECT_NE(text.find(row.message), std::string::npos) << row.why << ": " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, IconRefusals, ::testing::ValuesIn(ICON_REFUSALS),
                         [](const ::testing::TestParamInfo<IconRefusal>& info) { return "row" + std::to_string(info.index); });

TEST(IconFile, ReplacesTheStubsIconsUnderItsGroup)
{
    ResourceTree tree;
    // The stub holds three icons under group 7, plus a manifest that must survive.
    tree[RT_ICON_TYPE][1][0x409] = {1};
    tree[RT_ICON_TYPE][2][0x409] = {2};
    tree[RT_ICON_TYPE][3][0x409] = {3};
    tree[RT_GROUP_ICON_TYPE][7][0x409] = {4};
    tree[RT_MANIFEST_TYPE][1][0x409] = {5};
    replaceIcons(tree, parseIconFile(iconFile({bitmapImage(), pngImage()}), "app.ico"));

    // The old icons are gone, the new ones are numbered from 1 in file order, the group keeps id 7
    // and the manifest is untouched.
    ASSERT_EQ(tree[RT_ICON_TYPE].size(), 2u);
    EXPECT_EQ(tree[RT_ICON_TYPE][1][0x409], bitmapImage());
    EXPECT_EQ(tree[RT_ICON_TYPE][2][0x409], pngImage());
    ASSERT_EQ(tree[RT_GROUP_ICON_TYPE].size(), 1u);
    const std::vector<uint8_t>& group = tree[RT_GROUP_ICON_TYPE][7][0x409];
    // GRPICONDIR is 6 bytes, and each of its entries is 14 bytes, carrying a 2-byte resource id
    // where the file entry had a 4-byte offset.
    ASSERT_EQ(group.size(), 6u + 2 * 14);
    EXPECT_EQ(readU16(&group[4]), 2);
    // Each group entry holds its icon's id at offset 12 and its size at offset 8.
    EXPECT_EQ(readU16(&group[6 + 12]), 1);       // first image's id
    EXPECT_EQ(readU16(&group[6 + 14 + 12]), 2);  // second image's id
    EXPECT_EQ(readU32(&group[6 + 14 + 8]), pngImage().size());
    EXPECT_EQ(tree[RT_MANIFEST_TYPE][1][0x409], std::vector<uint8_t>{5});
}

// ---- the resource tree ------------------------------------------------------

TEST(ResourceTree, ReadsBackWhatItWrites)
{
    ResourceTree tree;
    tree[RT_ICON_TYPE][1][0] = std::vector<uint8_t>(13, 0xA1);
    tree[RT_ICON_TYPE][2][0] = std::vector<uint8_t>(300, 0xA2);
    tree[RT_GROUP_ICON_TYPE][1][0] = {1, 2, 3};
    tree[RT_VERSION_TYPE][1][0] = std::vector<uint8_t>(5, 0xB0);
    tree[RT_MANIFEST_TYPE][1][0x409] = {'<', 'x', '/', '>'};
    tree[RT_MANIFEST_TYPE][1][0x407] = {'<', 'y', '/', '>'};
    const uint32_t address = 0xF000;
    // The data entries of the section hold RVAs relative to `address`.
    std::vector<uint8_t> section = writeResourceTree(tree, address);

    // The section as a file of its own, raw data from offset 0.
    ResourceSection where{0, address, 0, uint32_t(section.size())};
    EXPECT_EQ(readResourceTree(section, where), tree);
    const uint8_t* root = section.data();
    // Root directory: a 16-byte header with the id entry count at offset 14, then entries sorted
    // by id, so the first is the icon type.
    EXPECT_EQ(readU16(root + 14), 4);  // four types, numbered
    EXPECT_EQ(readU32(root + 16), RT_ICON_TYPE);
}

TEST(ResourceTree, DataEntriesPointIntoTheSectionOnEightByteBoundaries)
{
    ResourceTree tree;
    tree[RT_ICON_TYPE][1][0] = std::vector<uint8_t>(13, 1);
    tree[RT_ICON_TYPE][2][0] = std::vector<uint8_t>(7, 2);
    tree[RT_MANIFEST_TYPE][1][0] = std::vector<uint8_t>(3, 3);
    const uint32_t address = 0x20000;
    std::vector<uint8_t> section = writeResourceTree(tree, address);
    // Directories: root (2 entries), 2 id directories (2 + 1), 3 language directories (1 each).
    uint32_t entries = 16 * 6 + 8 * (2 + 3 + 3);
    for (unsigned i = 0; i < 3; ++i) {
        uint32_t rva = readU32(&section[entries + 16 * i]);
        uint32_t size = readU32(&section[entries + 16 * i + 4]);
        EXPECT_EQ(rva % 8, 0u);
        // `rva - address` is the data's offset within the section.
        ASSERT_LE(rva - address + size, section.size());
        // Each resource is filled with i + 1, so the data entries must follow type and then id
        // order.
        EXPECT_EQ(section[rva - address], uint8_t(i + 1));
    }
}

}  // namespace
