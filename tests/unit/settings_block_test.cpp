/*
 * Checks splitSettingsBlock, which reads a block of NUL-terminated strings into the stub's globals
 * (unzipFolder, captionText, infoText, runCommand, silentRunCommand) and into a start-up buffer
 * the caller passes. Each row gives the raw block, the flags and the strings expected, and the
 * test compares every destination after one call. The fixture points the caption and info globals
 * at its own arrays and empties the other globals before each row, so no row sees text left by an
 * earlier one.
 */
#include <gtest/gtest.h>
#include <string>
#include "base/program_state.h"
#include "stub/settings_block.h"
#include "base/stub_header.h"
#include "ui/run_command.h"

namespace {

// `run` and `silentRun` default to empty, so rows without SFX_RUN_PROGRAM can leave them out.
struct SplitCase {
    const char* why;
    std::string block;
    uint32_t flags;
    std::string folder, startup, caption, info;
    std::string run = "", silentRun = "";
};

class SettingsBlockSplit : public ::testing::TestWithParam<SplitCase> {
protected:
    // Each array has the size of its destination constant, so truncation is checked against the
    // limits the code uses; the long row expects the caption to be cut to 64 characters.
    char caption[CAPTION_TEXT_SIZE] = {};
    char info[INFO_TEXT_SIZE] = {};
    char startup[STARTUP_TEXT_SIZE] = {};
    void SetUp() override
    {
        captionText = caption;
        infoText = info;
        // These globals are not fixture members and would keep the previous row's text.
        unzipFolder[0] = 0;
        runCommand[0] = silentRunCommand[0] = 0;
    }
    // Cleared so the globals do not go on pointing into this fixture's arrays once it is
    // destroyed.
    void TearDown() override { captionText = infoText = nullptr; }
};

std::string zeros(size_t n) { return std::string(n, '\0'); }

TEST_P(SettingsBlockSplit, TakesEachStringIntoItsPlace)
{
    const SplitCase& c = GetParam();
    // The result tells whether a start-up message was found, and the rows expect it to be true
    // exactly when string 3 is not empty.
    bool hasStartup = splitSettingsBlock(c.block.data(), c.block.size(), c.flags, startup);
    EXPECT_EQ(hasStartup, !c.startup.empty()) << c.why;
    EXPECT_EQ(std::string(unzipFolder), c.folder) << c.why;
    EXPECT_EQ(std::string(startup), c.startup) << c.why;
    EXPECT_EQ(std::string(caption), c.caption) << c.why;
    EXPECT_EQ(std::string(info), c.info) << c.why;
    EXPECT_EQ(std::string(runCommand), c.run) << c.why;
    EXPECT_EQ(std::string(silentRunCommand), c.silentRun) << c.why;
}

// 300 characters is more than the 260 the folder keeps in the long row.
const std::string LONG_FOLDER(300, 'f');
const std::string LONG_CAPTION(80, 'c');

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBlockSplit,
    ::testing::Values(
        SplitCase{"all five strings, caption taken with its flag",
                  std::string("C:\\out\0unused\0Hello\0My caption\0About this\0", 42), SFX_CUSTOM_CAPTION,
                  "C:\\out", "Hello", "My caption", "About this"},
        SplitCase{"caption ignored without its flag", std::string("a\0\0\0cap\0info\0", 13), 0, "a", "", "",
                  "info"},
        SplitCase{"lone NULs give empty strings and no start-up message", zeros(5), SFX_CUSTOM_CAPTION, "", "",
                  "", ""},
        SplitCase{"bytes after the fifth terminator are ignored", std::string("a\0b\0c\0d\0e\0junk", 14),
                  SFX_CUSTOM_CAPTION, "a", "c", "d", "e"},
        SplitCase{"over-long strings are cut to their destinations",
                  LONG_FOLDER + zeros(2) + "m" + zeros(1) + LONG_CAPTION + zeros(1) + "i" + zeros(1),
                  SFX_CUSTOM_CAPTION, LONG_FOLDER.substr(0, 260), "m", LONG_CAPTION.substr(0, 64), "i"},
        SplitCase{"a block cut short leaves the missing strings empty", std::string("dir\0\0msg", 8), 0, "dir",
                  "msg", "", ""},
        SplitCase{"an empty block gives nothing", std::string(), SFX_CUSTOM_CAPTION, "", "", "", ""},
        SplitCase{"an installer takes string 2 and the sixth",
                  std::string("a\0setup.exe /S\0\0\0e\0setup.exe /quiet\0", 36), SFX_RUN_PROGRAM, "a", "", "",
                  "e", "setup.exe /S", "setup.exe /quiet"},
        SplitCase{"an installer without a sixth string", std::string("a\0setup.exe\0\0\0e\0", 16), SFX_RUN_PROGRAM,
                  "a", "", "", "e", "setup.exe", ""},
        SplitCase{"without the flag string 2 and a sixth are passed over",
                  std::string("a\0setup.exe\0\0\0e\0x.exe\0", 22), 0, "a", "", "", "e"},
        SplitCase{"an over-long command is cut to its buffer", zeros(1) + std::string(600, 'r') + zeros(4),
                  SFX_RUN_PROGRAM, "", "", "", "", std::string(511, 'r'), ""}));

}  // namespace
