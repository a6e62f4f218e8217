// The installer command as builder and stub read it: PROGRAM and ARGUMENTS,
// the rule that keeps PROGRAM inside the unzip folder, the paths made of it,
// and which programs start as processes.
#include <gtest/gtest.h>
#include <string>
#include "ui/run_command.h"

namespace {

// One row of the split table: `valid` is what splitRunCommand must return, and `program` and
// `arguments` are compared only when it is true.
struct SplitCase {
    const char* why;
    const char* command;
    bool valid;
    std::string program, arguments;
};

// The rows fix the edges of the split: a command that starts with a space or with empty quotes has
// no program, and a quote that closes in the middle of a word is refused rather than joined to
// what follows.
const SplitCase SPLITS[] = {
    {"a bare program", "setup.exe", true, "setup.exe", ""},
    {"arguments after one space, kept as written", "setup.exe /S  /D=x", true, "setup.exe", "/S  /D=x"},
    {"spaces between program and arguments are dropped", "setup.exe   -q", true, "setup.exe", "-q"},
    {"a quoted program with a space", "\"my app\\setup.exe\" /S", true, "my app\\setup.exe", "/S"},
    {"a quoted program alone", "\"a b.exe\"", true, "a b.exe", ""},
    {"quotes inside the arguments stay", "setup.exe \"C:\\a b\"", true, "setup.exe", "\"C:\\a b\""},
    {"an unclosed quote", "\"a b.exe /S", false, "", ""},
    {"a closing quote that runs on into the arguments", "\"a b\".exe", false, "", ""},
    {"nothing at all", "", false, "", ""},
    {"a leading space: no program", " setup.exe", false, "", ""},
    {"empty quotes", "\"\" x", false, "", ""},
};

// gtest calls this overload to print a row, so a failing row is shown by its `why` and not as the
// raw bytes of the struct.
void PrintTo(const SplitCase& row, std::ostream* out)
{
    *out << row.why;
}

class RunCommandSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RunCommandSplit, FindsProgramAndArguments)
{
    const SplitCase& row = GetParam();
    RunCommand parts;
    // ASSERT, not EXPECT, so that a wrong result ends the row before `parts` is read, since it may
    // not have been filled.
    ASSERT_EQ(splitRunCommand(row.command, parts), row.valid);
    if (!row.valid) return;
    // The program is read by its length, `programLength`, not up to a terminator; for "\"a
    // b.exe\"" that is the 7 characters between the quotes.
    EXPECT_EQ(std::string(parts.program, parts.programLength), row.program);
    EXPECT_EQ(std::string(parts.arguments), row.arguments);
}

// Tests are named by row index ("row0", "row1", ...), and PrintTo supplies the readable `why`.
INSTANTIATE_TEST_SUITE_P(Table, RunCommandSplit, ::testing::ValuesIn(SPLITS),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return "row" + std::to_string(info.index);
                         });

// A program path and the fault programFault must report for it; PROGRAM_SAFE is the row with no
// fault.
struct FaultCase {
    const char* why;
    std::string program;
    ProgramFault fault;
};

const FaultCase FAULTS[] = {
    {"a program in the folder itself", "setup.exe", PROGRAM_SAFE},
    {"a program below it, either separator", "bin/tools\\setup.exe", PROGRAM_SAFE},
    {"a dot component names its own folder", "./setup.exe", PROGRAM_SAFE},
    {"a leading backslash", "\\setup.exe", PROGRAM_ABSOLUTE},
    {"a leading slash", "/setup.exe", PROGRAM_ABSOLUTE},
    {"a UNC path", "\\\\server\\share\\setup.exe", PROGRAM_ABSOLUTE},
    {"a drive", "C:\\setup.exe", PROGRAM_DRIVE},
    {"a drive-relative path", "c:setup.exe", PROGRAM_DRIVE},
    {"a parent component", "../setup.exe", PROGRAM_CLIMBS},
    {"a parent component further in", "bin/../../setup.exe", PROGRAM_CLIMBS},
    {"dots and a space that Windows reads as ..", "bin/.. /setup.exe", PROGRAM_CLIMBS},
    {"a folder", "bin/", PROGRAM_FOLDER},
    {"a stream name", "setup.exe:evil", PROGRAM_BAD_NAME},
    {"a device", "con.exe", PROGRAM_BAD_NAME},
    {"nothing", "", PROGRAM_BAD_NAME},
};

void PrintTo(const FaultCase& row, std::ostream* out)
{
    *out << row.why;
}

class RunCommandFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RunCommandFault, KeepsTheProgramInsideTheUnzipFolder)
{
    const FaultCase& row = GetParam();
    // programFault takes a pointer and a length, so the empty row passes length 0 and expects
    // PROGRAM_BAD_NAME.
    EXPECT_EQ(programFault(row.program.data(), unsigned(row.program.size())), row.fault);
}

INSTANTIATE_TEST_SUITE_P(Table, RunCommandFault, ::testing::ValuesIn(FAULTS),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return "row" + std::to_string(info.index);
                         });

// Splits a command the caller expects to be valid; a failed split is recorded with the command
// text, but the test goes on with `parts` as it is.
RunCommand split(const char* command)
{
    RunCommand parts;
    EXPECT_TRUE(splitRunCommand(command, parts)) << command;
    return parts;
}

TEST(RunCommandPath, JoinsFolderAndProgramWithBackslashes)
{
    char path[40];
    // 40 bytes is enough for the 23 characters of "C:\Temp\x\bin\setup.exe"; the forward slash in
    // "bin/setup.exe" comes out as a backslash.
    ASSERT_TRUE(joinProgramPath(path, sizeof path, "C:\\Temp\\x", split("bin/setup.exe /S")));
    EXPECT_STREQ(path, "C:\\Temp\\x\\bin\\setup.exe");
    // A folder that ends in a separator gets no second one.
    ASSERT_TRUE(joinProgramPath(path, sizeof path, "C:\\", split("\"a b.exe\"")));
    EXPECT_STREQ(path, "C:\\a b.exe");
}

TEST(RunCommandPath, RefusesAPathThatDoesNotFit)
{
    // "C:\x\" and "ab.exe": 11 characters and the terminator.
    char path[12];
    EXPECT_TRUE(joinProgramPath(path, 12, "C:\\x", split("ab.exe")));
    EXPECT_STREQ(path, "C:\\x\\ab.exe");
    // One byte short of the 12 needed, so the call reports failure instead of writing a cut path.
    EXPECT_FALSE(joinProgramPath(path, 11, "C:\\x", split("ab.exe")));
}

TEST(RunCommandLine, QuotesThePathAndAddsTheArgumentsAsStored)
{
    char line[64];
    // The path is quoted even when it has no space, and the arguments follow one space exactly as
    // stored, with their double space and inner quotes.
    ASSERT_TRUE(makeProgramCommandLine(line, sizeof line, "C:\\a b\\setup.exe", "/S  \"x y\""));
    EXPECT_STREQ(line, "\"C:\\a b\\setup.exe\" /S  \"x y\"");
    // With empty arguments nothing follows the closing quote, not even a space.
    ASSERT_TRUE(makeProgramCommandLine(line, sizeof line, "C:\\setup.exe", ""));
    EXPECT_STREQ(line, "\"C:\\setup.exe\"");
    // "\"C:\\s.exe\" /q" is 13 characters.
    EXPECT_TRUE(makeProgramCommandLine(line, 14, "C:\\s.exe", "/q"));
    // 13 bytes hold the 13 characters but not the terminator, so this call is refused.
    EXPECT_FALSE(makeProgramCommandLine(line, 13, "C:\\s.exe", "/q"));
}

TEST(RunCommandKind, ProgramsStartAsProcessesAndDocumentsThroughTheShell)
{
    // Extensions compare without regard to case, and .exe, .com, .bat and .cmd all start as
    // processes.
    for (const char* path : {"a\\setup.exe", "a\\SETUP.EXE", "x.Com", "install.bat", "run.CMD"})
        EXPECT_TRUE(startsAsProcess(path)) << path;
    // Only the last extension counts and it must match whole: "setup.exe.txt" and "a.exex" go
    // through the shell, and a bare "exe" has no extension at all.
    for (const char* path : {"setup.msi", "readme.txt", "index.html", "exe", "setup.exe.txt", "a.exex"})
        EXPECT_FALSE(startsAsProcess(path)) << path;
}

}  // namespace
