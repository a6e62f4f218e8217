/*
 * Checks how the stub reads its command line, against the keywords decoded from the real packed
 * catalogue. The ParseCommandLine cases preset the globals autoUnzip and unzipFolder, parse a
 * writable copy of the text, and then compare both globals and the returned refused folder.
 * SilentSwitch cases clear silentMode and logPath, call readSilentSwitch, and also require the
 * text to come back unchanged. InfoSwitch cases only compare the boolean from hasInfoSwitch. Every
 * case carries a why text that is printed when it fails.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "catalogue/catalogue.h"
#include "decode/inflate.h"
#include "extract/entry_stream.h"
#include "stub/command_line.h"
#include "base/program_state.h"

namespace {

// The keywords come from the catalogue, so the tests read the real one.
class CommandLine : public ::testing::Test {
protected:
    // Runs once before the first ParseCommandLine test. The decoder's window is pointed at a
    // buffer before the packed catalogue is inflated into CATALOGUE_BUFFER_SIZE bytes. catalogue
    // and catalogueOffsets are then set to the decoded text and its index.
    static void SetUpTestSuite()
    {
        // Static, so the buffers outlive this function while the globals still point into them.
        static std::vector<unsigned char> unpacked(CATALOGUE_BUFFER_SIZE);
        static std::vector<unsigned char> window(32776);
        inflateWindow = window.data();
        decodeIntoMemory(packedCatalogue, packedCatalogueLength, unpacked.data(), CATALOGUE_BUFFER_SIZE);
        catalogue = unpacked.data();
        catalogueOffsets = catalogueIndex;
    }
    // Only the pointer is cleared; the static buffers stay allocated until the program ends.
    static void TearDownTestSuite() { catalogue = nullptr; }
};

// autoBefore presets autoUnzip so each case can show whether the parse set it, cleared it or left
// it alone. A null refused means the parse must return null.
struct SwitchCase {
    const char* why;
    const char* arguments;
    bool autoBefore;
    bool autoAfter;
    const char* folderAfter;  // the settings block gave "SETTINGS"
    const char* refused = nullptr;  // the folder argument returned as too long
};

// 260 characters is the longest folder accepted. One more character, as in OVER_LONG_FOLDER, gets
// the folder refused instead of truncated.
const std::string LONGEST_FOLDER(260, 'A');
const std::string LONGEST_ARGUMENT = "/auto " + LONGEST_FOLDER;
const std::string OVER_LONG_FOLDER(261, 'A');
const std::string OVER_LONG_ARGUMENT = "/auto " + OVER_LONG_FOLDER;
// The folder stops before -log, so this checks that the 261 characters themselves are what gets
// refused, not the rest of the line.
const std::string OVER_LONG_SILENT = "-silent " + OVER_LONG_FOLDER + " -log x";
// The quote ends the folder, so the trailing text does not count toward its length.
const std::string OVER_LONG_QUOTED = "/auto \"" + OVER_LONG_FOLDER + "\" more";
// Counted as the system counts: 260 UTF-16 units fit, however many bytes of
// UTF-8 they take; a character beyond the BMP takes two.
std::string repeated(const std::string& text, unsigned count)
{
    std::string result;
    for (unsigned i = 0; i < count; ++i) result += text;
    return result;
}
// 3 units for the drive prefix plus 257 Cyrillic characters makes 260 UTF-16 units. At two UTF-8
// bytes each, that is 3 + 514 = 517 bytes, which still fits.
const std::string LONGEST_CYRILLIC = "C:\\" + repeated("\u0436", 257);
const std::string LONGEST_CYRILLIC_ARGUMENT = "/auto " + LONGEST_CYRILLIC;
// 3 + 258 = 261 units, one over the limit, in 3 + 774 = 777 bytes.
const std::string OVER_LONG_CJK = "C:\\" + repeated("\u5b57", 258);
const std::string OVER_LONG_CJK_ARGUMENT = "-silent " + OVER_LONG_CJK;
// 129 emoji of four bytes each give 3 + 516 = 519 bytes. That is fewer bytes than the Cyrillic
// case that fits, yet the folder is refused because of its unit count.
const std::string OVER_LONG_EMOJI = "C:\\" + repeated("\U0001F600", 129);  // 261 units
const std::string OVER_LONG_EMOJI_ARGUMENT = "/auto " + OVER_LONG_EMOJI;

// Deriving from CommandLine makes these cases run after the catalogue has been decoded.
class ParseCommandLine : public CommandLine, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ParseCommandLine, ReadsTheFirstSwitchOnly)
{
    const SwitchCase& c = GetParam();
    std::string text = c.arguments;
    // The parser gets its own zero-terminated, writable copy of the text.
    std::vector<char> arguments(text.begin(), text.end());
    arguments.push_back(0);
    autoUnzip = c.autoBefore;
    // "SETTINGS" marks the folder from the settings block, so an unchanged folder is easy to spot.
    std::snprintf(unzipFolder, sizeof unzipFolder, "SETTINGS");
    const char* refused = parseCommandLine(arguments.data());
    EXPECT_EQ(autoUnzip, c.autoAfter) << c.why;
    EXPECT_STREQ(unzipFolder, c.folderAfter) << c.why;
    // When a folder is refused, the returned pointer must spell out the whole over-long folder,
    // and unzipFolder must keep "SETTINGS".
    if (c.refused)
        EXPECT_STREQ(refused, c.refused) << c.why;
    else
        EXPECT_EQ(refused, nullptr) << c.why;
}

// Only the first '/' or '-' starts a switch. In "C:\\x-y /auto" that first switch is "y", which is
// no keyword, so nothing changes. "/autoexec" matches AUTO, and the rest of the word becomes the
// folder upper-cased, giving "EXEC".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    ::testing::Values(
        SwitchCase{"quoted program name leaves a space; quoted folder", " /auto \"D:\\My Files\"", false, true,
                   "D:\\My Files"},
        SwitchCase{"-noauto clears the header's choice and ignores a folder", " -noauto D:\\x", true, false,
                   "SETTINGS"},
        SwitchCase{"/Auto alone keeps the settings folder", "/Auto", false, true, "SETTINGS"},
        SwitchCase{"/autoexec takes the rest of the word, upper-cased", "/autoexec", false, true, "EXEC"},
        SwitchCase{"/au is shorter than AUTO: nothing happens", "/au", false, false, "SETTINGS"},
        SwitchCase{"an unquoted folder keeps its spaces", "/auto D:\\a b", false, true, "D:\\a b"},
        SwitchCase{"an opening quote without a closing one", "/auto \"D:\\a b", false, true, "D:\\a b"},
        SwitchCase{"the hyphen inside a path is the first switch", "C:\\x-y /auto", false, false, "SETTINGS"},
        SwitchCase{"no switch character at all", "plain words", true, true, "SETTINGS"},
        SwitchCase{"/auto followed by spaces only", "/auto   ", false, true, "SETTINGS"},
        SwitchCase{"a folder of 260 characters fits", LONGEST_ARGUMENT.c_str(), false, true,
                   LONGEST_FOLDER.c_str()},
        SwitchCase{"a longer folder is refused, not cut", OVER_LONG_ARGUMENT.c_str(), false, true, "SETTINGS",
                   OVER_LONG_FOLDER.c_str()},
        SwitchCase{"260 Cyrillic characters fit in 517 bytes", LONGEST_CYRILLIC_ARGUMENT.c_str(), false, true,
                   LONGEST_CYRILLIC.c_str()},
        SwitchCase{"261 CJK characters are refused", OVER_LONG_CJK_ARGUMENT.c_str(), false, true, "SETTINGS",
                   OVER_LONG_CJK.c_str()},
        SwitchCase{"an emoji counts two units", OVER_LONG_EMOJI_ARGUMENT.c_str(), false, true, "SETTINGS",
                   OVER_LONG_EMOJI.c_str()},
        SwitchCase{"a longer quoted folder ends at its quote", OVER_LONG_QUOTED.c_str(), false, true, "SETTINGS",
                   OVER_LONG_FOLDER.c_str()},
        SwitchCase{"/auto reads -log as part of its folder, as it always has", "/auto D:\\x -log y", false, true,
                   "D:\\x -log y"},
        SwitchCase{"-silent alone keeps the settings folder", "-silent", false, true, "SETTINGS"},
        SwitchCase{"/SILENT takes a folder as /auto does", " /SILENT D:\\a b", false, true, "D:\\a b"},
        SwitchCase{"-silent's folder ends before -log", "-silent D:\\a b  -log C:\\l.txt", false, true, "D:\\a b"},
        SwitchCase{"a quoted folder before /LOG", "-silent \"D:\\a b\" /LOG \"C:\\l.txt\"", false, true, "D:\\a b"},
        SwitchCase{"-log right behind -silent: no folder", "-silent -log C:\\l.txt", false, true, "SETTINGS"},
        SwitchCase{"-logs is part of the folder", "-silent D:\\x -logs", false, true, "D:\\x -logs"},
        SwitchCase{"-silentexec takes the rest of the word, as /autoexec does", "-silentexec", false, true, "EXEC"},
        SwitchCase{"/sil is no keyword", "/sil D:\\x", false, false, "SETTINGS"},
        SwitchCase{"an over-long -silent folder is refused", OVER_LONG_SILENT.c_str(),
                   false, true, "SETTINGS", OVER_LONG_FOLDER.c_str()}));

// fits is the expected return of readSilentSwitch. It is false only for the over-long log name.
struct SilentCase {
    const char* why;
    const char* arguments;
    bool silent;
    const char* log;
    bool fits = true;
};

// A quoted log name of 261 characters, followed by more text.
const std::string OVER_LONG_LOG = "-silent -log \"" + OVER_LONG_FOLDER + "\" more";

class SilentSwitch : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentSwitch, IsKnownFromTheFirstSwitchAlone)
{
    const SilentCase& c = GetParam();
    std::string text = c.arguments;
    std::vector<char> arguments(text.begin(), text.end());
    arguments.push_back(0);
    // Both globals are reset so a value left by an earlier case cannot pass for this case's
    // result.
    silentMode = false;
    logPath[0] = 0;
    EXPECT_EQ(readSilentSwitch(arguments.data()), c.fits) << c.why;
    EXPECT_EQ(silentMode, c.silent) << c.why;
    EXPECT_STREQ(logPath, c.log) << c.why;
    // Unlike parseCommandLine's folder handling, readSilentSwitch must not alter its input.
    EXPECT_EQ(std::string(arguments.data()), text) << c.why << ": the text is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentSwitch,
    ::testing::Values(
        SilentCase{"-silent alone", " -silent", true, ""},
        SilentCase{"any case, either switch character", "/Silent D:\\out -Log C:\\l.txt", true, "C:\\l.txt"},
        SilentCase{"quoted folder and log", "-silent \"D:\\a b\" -LOG \"C:\\my log.txt\" more", true,
                   "C:\\my log.txt"},
        SilentCase{"an unquoted log is the rest of the text", "-silent -log C:\\l b.txt", true, "C:\\l b.txt"},
        SilentCase{"-log without a name", "-silent D:\\x -log", true, ""},
        SilentCase{"-logfile is no log switch", "-silent D:\\x -logfile y", true, ""},
        SilentCase{"-log is read only behind -silent", "/auto D:\\x -log C:\\l.txt", false, ""},
        SilentCase{"only the first switch is read", "-log C:\\l.txt -silent", false, ""},
        SilentCase{"the hyphen inside a path is the first switch", "C:\\x-y -silent", false, ""},
        SilentCase{"a log name longer than 260 characters", OVER_LONG_LOG.c_str(), true, "", false}));

struct InfoCase {
    const char* why;
    const char* arguments;
    bool expected;
};

class InfoSwitch : public ::testing::TestWithParam<InfoCase> {};

// The search is a case-sensitive byte match of "-info" anywhere in the text. It is not tied to a
// switch position, so "my-information" also matches.
TEST_P(InfoSwitch, MatchesTheExactBytesAnywhere)
{
    EXPECT_EQ(hasInfoSwitch(GetParam().arguments), GetParam().expected) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoSwitch,
                         ::testing::Values(InfoCase{"the switch itself", " -info", true},
                                           InfoCase{"inside a folder name", "/auto C:\\my-information", true},
                                           InfoCase{"case matters", "-INFO", false},
                                           InfoCase{"cut short at the end", "-inf", false},
                                           InfoCase{"empty text", "", false}));

}  // namespace
