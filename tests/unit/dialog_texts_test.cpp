#include <gtest/gtest.h>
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
