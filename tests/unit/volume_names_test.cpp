/*
 * Tests how the running file's name and a disk's label lead to the volumes of a set, and how an
 * open command becomes the command line that starts an archiver. A label gives its disk number.
 * The running file's path, with its extension replaced by .ZIP or .EXE, names a volume. The
 * command's %1 part gives way to the quoted path of the archive, and a command that does not fit
 * its buffer is refused and left as it was.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "extract/volume_names.h"
#include "ui/archiver_command.h"

TEST(VolumeNames, LabelGivesTheDiskNumber)
{
    // The rules the rows pin down: the bytes "PKBACK#" exactly, then a space or a dot somewhere
    // after them, then the first run of digits after it; 65537 wraps to 65537 - 65536 = 1 in 16
    // bits.
    const struct {
        const char* label;
        uint16_t disk;
        const char* why;
    } cases[] = {
        {"PKBACK# 001", 1, "the usual label"},
        {"PKBACK#.002", 2, "a dot instead of the space"},
        {"PKBACK# A03", 3, "characters before the first digit are skipped"},
        {"PKBACK# 12X", 12, "the number ends at the first non-digit"},
        {"PKBACK#X 7", 7, "the space need not follow the prefix directly"},
        {"PKBACK# 65537", 1, "the number is cut to 16 bits"},
        {"PKBACK#001", NO_USABLE_LABEL, "no space or dot after the prefix"},
        {"pkback# 001", NO_USABLE_LABEL, "the prefix is compared byte for byte"},
        {"PKBACK# ", NO_USABLE_LABEL, "no digit after the space"},
        {"PKBACK# ABC", NO_USABLE_LABEL, "no digit anywhere after the space"},
        {"PKBACK", NO_USABLE_LABEL, "a label shorter than the prefix"},
        {"", NO_USABLE_LABEL, "no label at all"},
    };
    // A label that breaks any rule gives NO_USABLE_LABEL rather than a number.
    for (const auto& c : cases) EXPECT_EQ(diskNumberFromLabel(c.label), c.disk) << c.why;
}

TEST(VolumeNames, VolumeTakesTheRunningFilesNameWithItsOwnExtension)
{
    // With exe true the extension is .EXE, otherwise .ZIP; only a dot after the last backslash
    // starts an extension, and one is appended when the file name has none.
    const struct {
        const char* path;
        bool exe;
        const char* volume;
        const char* why;
    } cases[] = {
        {"A:\\SETUP.EXE", true, "A:\\SETUP.EXE", "the self-extractor is the first .EXE volume"},
        {"A:\\setup.exe", false, "A:\\setup.ZIP", "the extension is replaced, in upper case"},
        {"A:\\my.disk.set.exe", false, "A:\\my.disk.set.ZIP", "only the last dot counts"},
        {"A:\\SETUP", true, "A:\\SETUP.EXE", "a name without a dot gets the extension"},
        {"A:\\dir.v2\\SETUP", false, "A:\\dir.v2\\SETUP.ZIP", "a dot in a folder is no extension"},
    };
    for (const auto& c : cases) {
        // makeVolumePath writes a terminated path into this buffer.
        char volume[VOLUME_PATH_SIZE];
        makeVolumePath(volume, c.path, c.exe);
        EXPECT_STREQ(volume, c.volume) << c.why;
    }
}

TEST(VolumeNames, LongestPathStillGetsItsExtension)
{
    // The longest name the rows allow, with no dot, so the extension is appended rather than
    // replaced; the test needs the volume buffer to hold all of it plus ".ZIP".
    std::string path = "A:\\" + std::string(NAME_BUFFER_SIZE - 4, 'N');  // 260 characters, no dot
    char volume[VOLUME_PATH_SIZE];
    makeVolumePath(volume, path.c_str(), false);
    EXPECT_EQ(std::string(volume), path + ".ZIP");
}

TEST(ArchiverCommand, OpenCommandBecomesTheCommandLine)
{
    const char* path = "A:\\SETUP.EXE";
    // The rows show the rules: an unquoted program ends at its first space, and a quoted one at
    // its closing quotation mark, or runs to the end when that mark is missing; whatever follows
    // is replaced by a space and the path in quotation marks, and nothing is added when nothing
    // follows; for a .ZIP-volume set the path's extension becomes ".zip".
    const struct {
        const char* value;
        bool zipVolumes;
        const char* command;
        const char* why;
    } cases[] = {
        {"C:\\brixel\\brixel.exe \"%1\"", false, "C:\\brixel\\brixel.exe \"A:\\SETUP.EXE\"", "the pattern gives way to the path"},
        {"C:\\Program Files\\brixel.exe \"%1\"", false, "C:\\Program \"A:\\SETUP.EXE\"", "cut at the first space"},
        {"C:\\brixel\\brixel.exe", false, "C:\\brixel\\brixel.exe", "no space: the program alone"},
        {"C:\\brixel\\brixel.exe %1", true, "C:\\brixel\\brixel.exe \"A:\\SETUP.zip\"", "a .ZIP-volume set"},
        {"C:\\brixel\\brixel.exe", true, "C:\\brixel\\brixel.exe", "no file name, nothing to rename"},
        {"\"C:\\Program Files\\Brixel Tools\\brixel.exe\" \"%1\"", false,
         "\"C:\\Program Files\\Brixel Tools\\brixel.exe\" \"A:\\SETUP.EXE\"", "a quoted program keeps its spaces"},
        {"\"C:\\Program Files\\brixel.exe\"", false, "\"C:\\Program Files\\brixel.exe\"",
         "a quoted program alone"},
        {"\"C:\\Program Files\\brixel.exe", false, "\"C:\\Program Files\\brixel.exe",
         "an unclosed quotation: all of it is the program"},
        {"\"C:\\Program Files\\brixel.exe\" %1", true, "\"C:\\Program Files\\brixel.exe\" \"A:\\SETUP.zip\"",
         "quoted, for a .ZIP-volume set"},
    };
    for (const auto& c : cases) {
        // The command is rewritten in place, so the open command is first copied into a zeroed
        // buffer of the full size.
        char command[ARCHIVER_COMMAND_SIZE] = {};
        std::strcpy(command, c.value);
        EXPECT_TRUE(makeArchiverCommand(command, path, c.zipVolumes)) << c.why;
        EXPECT_STREQ(command, c.command) << c.why;
    }
}

TEST(ArchiverCommand, CommandThatDoesNotFitIsRefusedUntouched)
{
    // Program, space, quotation marks and terminator: 4 bytes beside the two texts.
    std::string path = "A:\\" + std::string(200, 'p') + ".EXE";
    // The path has 3 + 200 + 4 = 207 characters; the result is the program, a space, two quotation
    // marks and the path, so it fills ARCHIVER_COMMAND_SIZE - 1 characters and its terminator
    // takes the last byte. tooLong is one byte longer.
    std::string fits = std::string(ARCHIVER_COMMAND_SIZE - 4 - path.size(), 'c') + " %1";
    std::string tooLong = "c" + fits;
    // The buffer is 16 bytes larger and filled with '#', so any byte written at
    // ARCHIVER_COMMAND_SIZE or beyond shows.
    char command[ARCHIVER_COMMAND_SIZE + 16];
    std::memset(command, '#', sizeof command);
    std::strcpy(command, fits.c_str());
    EXPECT_TRUE(makeArchiverCommand(command, path.c_str(), false));
    // The program stays and " %1" gives way to a space and the quoted path.
    EXPECT_EQ(std::string(command), fits.substr(0, fits.size() - 3) + " \"" + path + "\"");
    EXPECT_EQ(command[ARCHIVER_COMMAND_SIZE], '#') << "nothing written past the buffer";

    std::strcpy(command, tooLong.c_str());
    EXPECT_FALSE(makeArchiverCommand(command, path.c_str(), false));
    // A refused command keeps every byte it had.
    EXPECT_EQ(std::string(command), tooLong);
}
