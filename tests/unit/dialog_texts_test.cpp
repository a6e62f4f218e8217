#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "ui/dialog_texts.h"

const char STAND_IN[] = "this self-extractor file";

TEST(DialogTexts, IntroductionNamesFilesOfUpTo24Characters)
{
    const struct {
        std::string name;
        bool named;
    } cases[] = {
        {"", true},
        {"setup.exe", true},
        {std::string(20, 'a') + ".exe", true},   // 24 characters
        {std::string(21, 'a') + ".exe", false},  // 25 characters
        {std::string(200, 'b'), false},
    };
    for (const auto& c : cases) {
        const char* chosen = introductionName(c.name.c_str(), STAND_IN);
        EXPECT_STREQ(chosen, c.named ? c.name.c_str() : STAND_IN) << c.name.size() << " characters";
    }
}

TEST(DialogTexts, NameRoomCountsThePatternWithoutItsPlaceholders)
{
    EXPECT_EQ(nameRoom(300, "%s - %s", 21), 300u - 1 - 3 - 21);
    EXPECT_EQ(nameRoom(10, "%s", 0), 9u);
    EXPECT_EQ(nameRoom(10, "abc%sdef", 0), 3u);
    EXPECT_EQ(nameRoom(8, "abc%sdef", 0), 1u);
    EXPECT_EQ(nameRoom(7, "abc%sdef", 0), 0u);   // only the fixed text and terminator fit
    EXPECT_EQ(nameRoom(3, "abc%sdef", 0), 0u);   // not even that: nothing, not a wrap-around
    EXPECT_EQ(nameRoom(10, "100%", 0), 5u);      // a lone '%' at the end is text
}

// A name cut to the room fills the buffer exactly, however long it was.
TEST(DialogTexts, ANameCutToItsRoomFitsTheBuffer)
{
    const char help[] = "To unzip all files in %s press the \"Unzip\" button. Files will be unzipped to "
                        "the folder specified in the \"Unzip To Folder\" field. This folder will be "
                        "created if it does not exist.\n\nYou can also unzip this file with a standard "
                        "zip utility like Brixel or PKUNZIP.";
    const unsigned size = 500;
    const unsigned room = nameRoom(size, help, 0);
    for (unsigned length : {1u, room - 1, room, room + 1, 260u}) {
        std::string name(length, 'n');
        if (name.size() > room) name.resize(room);
        char buffer[1024];
        int written = std::snprintf(buffer, sizeof buffer, help, name.c_str());
        EXPECT_LE(written + 1, static_cast<int>(size)) << length;
        if (length >= room) EXPECT_EQ(written + 1, static_cast<int>(size)) << length;
    }
    EXPECT_EQ(room, 240u);  // the help text holds names of up to 240 characters whole
}
