/*
 * Tests the path helpers that pick a file name out of a path, add or remove a trailing separator,
 * join an output folder with an entry name, and decide whether one folder contains another. Edits
 * work on caller-owned char buffers, with a size passed where the helper may grow the text. Two
 * tests surround the allowed size with sentinel bytes and check them afterwards, proving nothing
 * is written beyond that size.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "extract/path_text.h"

struct FileNameCase { const char* path; const char* part; const char* why; };

TEST(FileNamePart, FindsTheTextAfterTheLastSeparator)
{
    const FileNameCase cases[] = {
        {"C:\\out\\a.txt", "a.txt", "backslash path"},
        {"docs/sub/b.txt", "b.txt", "slash path"},
        {"a\\b/c", "c", "mixed separators: the last one counts"},
        {"a.txt", "a.txt", "no separator: the whole path"},
        {"\\a.txt", "\\a.txt", "a separator in the first position does not count"},
        {"dir\\", "", "trailing separator: empty part at the end"},
        {"", "", "empty path"},
    };
    for (const auto& c : cases) {
        const char* part = fileNamePart(c.path);
        EXPECT_STREQ(part, c.part) << c.why;
        // The returned pointer must lie inside the input, from its start up to its terminating
        // NUL, so the part is a view into the path rather than a copy.
        EXPECT_TRUE(part >= c.path && part <= c.path + std::strlen(c.path)) << c.why;
    }
}

struct EditCase { const char* before; const char* after; const char* why; };

TEST(TrailingSeparator, AddAppendsOneBackslashOnlyWhenMissing)
{
    const EditCase cases[] = {
        {"C:\\out", "C:\\out\\", "appended"},
        {"C:\\out\\", "C:\\out\\", "already there"},
        {"C:/out/", "C:/out/", "a slash counts as a separator"},
        {"", "\\", "empty path becomes a lone backslash"},
        {"C:", "C:\\", "bare drive"},
    };
    for (const auto& c : cases) {
        // 32 bytes hold every row plus the added separator and NUL.
        char path[32];
        std::strcpy(path, c.before);
        addTrailingSeparator(path, sizeof path);
        EXPECT_STREQ(path, c.after) << c.why;
    }
}

TEST(TrailingSeparator, AddNeverWritesPastTheBuffer)
{
    // 6 characters, a separator and a NUL use exactly the 8 bytes.
    char path[8] = "abcdef";  // 6 characters: room for the separator
    addTrailingSeparator(path, 8);
    EXPECT_STREQ(path, "abcdef\\");
    char full[8] = "abcdefg";  // 7 characters fill the buffer
    full[7] = 0;
    // The 7 characters and NUL fill all 8 bytes, so a separator would need a ninth byte. The path
    // must come back unchanged rather than be cut short.
    addTrailingSeparator(full, 8);
    EXPECT_STREQ(full, "abcdefg");
}

TEST(TrailingSeparator, StripKeepsRootsAndUncPrefixes)
{
    // "C:\\" and "ab\\" are both three characters long, yet only the drive root keeps its
    // backslash. At most one backslash is removed, and a doubled one is left as it is.
    const EditCase cases[] = {
        {"C:\\Temp\\", "C:\\Temp", "ordinary folder"},
        {"C:\\", "C:\\", "drive root keeps its separator"},
        {"\\\\", "\\\\", "a lone pair of backslashes stays"},
        {"a\\", "a\\", "two characters: too short to strip"},
        {"ab\\", "ab", "three characters"},
        {"C:\\Temp", "C:\\Temp", "nothing to strip"},
        {"C:\\Temp/", "C:\\Temp/", "only a backslash is stripped"},
        {"C:\\Temp\\\\", "C:\\Temp\\\\", "doubled separator stays"},
    };
    for (const auto& c : cases) {
        char path[32];
        std::strcpy(path, c.before);
        stripTrailingSeparator(path);
        EXPECT_STREQ(path, c.after) << c.why;
    }
}

struct JoinCase { const char* folder; const char* name; const char* target; const char* why; };

TEST(JoinEntryPath, JoinsFolderAndNameWithBackslashes)
{
    const JoinCase cases[] = {
        {"C:\\out", "docs/a.txt", "C:\\out\\docs\\a.txt", "separator added, slashes turned"},
        {"C:\\out\\", "/a.txt", "C:\\out\\a.txt", "folder keeps its separator, one leading one dropped"},
        {"C:\\out", "//a.txt", "C:\\out\\\\a.txt", "only one leading separator is dropped"},
        {"out", "a.txt", "out\\a.txt", "relative folder"},
        {"C:/out/", "a", "C:\\out\\a", "slashes in the folder turn too"},
        {"", "/a.txt", "\\a.txt", "no folder: the name as it is"},
    };
    for (const auto& c : cases) {
        // 261 bytes fit a 260-character path plus its NUL.
        char target[261];
        ASSERT_TRUE(joinEntryPath(target, sizeof target, c.folder, c.name)) << c.why;
        EXPECT_STREQ(target, c.target) << c.why;
    }
}

TEST(JoinEntryPath, RefusesATargetLongerThanTheBufferAndWritesNothingPastIt)
{
    const unsigned size = 261;
    // 3 characters of drive and backslash plus 57 filler characters make the 60 counted below.
    std::string folder = "C:\\" + std::string(57, 'f');  // 60 characters
    // The join adds one separator, so the total is 61 plus the name length. The name lengths 195
    // to 205 give totals of 256 to 266. A 199-character name reaches exactly 260 and must join;
    // 200 gives 261 and must be refused.
    for (unsigned nameLength = 195; nameLength <= 205; ++nameLength) {
        std::string name(nameLength, 'n');
        char target[size + 16];
        // The 16 bytes past size keep 0x7E unless the join writes beyond the limit it was given.
        std::memset(target, 0x7E, sizeof target);
        bool joined = joinEntryPath(target, size, folder.c_str(), name.c_str());
        unsigned total = 60 + 1 + nameLength;
        // On refusal the target must be left as an empty string, so no partial path can be used.
        EXPECT_EQ(joined, total <= 260) << total;
        if (joined) EXPECT_EQ(std::strlen(target), total);
        else EXPECT_STREQ(target, "");
        for (unsigned i = size; i < sizeof target; ++i) ASSERT_EQ(target[i], 0x7E) << "written past the end";
    }
}

struct KnownFolderCase { const char* folder; const char* known; bool above; const char* why; };

TEST(FolderAtOrAbove, TakesOnlyWholeFoldersOfTheKnownPath)
{
    // A folder matches only at whole components, and the comparison is case-sensitive, so
    // "C:\\Out" misses "C:\\out". An empty path on either side never matches.
    const KnownFolderCase cases[] = {
        {"C:\\out\\d1", "C:\\out\\d1", true, "the known folder itself"},
        {"C:\\out", "C:\\out\\d1\\d2", true, "a folder above it"},
        {"C:", "C:\\out", true, "the drive above it"},
        {"C:\\out\\d", "C:\\out\\d1", false, "a name that is only the start of a component"},
        {"C:\\out\\d1\\d2", "C:\\out\\d1", false, "a folder below it"},
        {"C:\\out\\", "C:\\out\\d1", false, "a trailing separator names no folder"},
        {"C:\\out\\d2", "C:\\out\\d1", false, "a sibling"},
        {"C:\\Out", "C:\\out", false, "written differently"},
        {"", "C:\\out", false, "an empty path"},
        {"C:\\out", "", false, "nothing known yet"},
    };
    for (const auto& c : cases) EXPECT_EQ(isFolderAtOrAbove(c.folder, c.known), c.above) << c.why;
}
