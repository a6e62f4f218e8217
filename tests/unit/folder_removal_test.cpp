// The private folder's removal on a tree in memory: what goes, what stays,
// in which order, and that nothing outside the folder is ever touched, even
// when an item is swapped for a link between its listing and its removal.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include "ui/folder_removal.h"
#include "ui/private_folder_name.h"

namespace {

struct Node {
    bool isFolder;
    bool isLink;   // a reparse point; for a folder link, `target` is what it points at
    bool inUse;
    std::string target;
    // Swapped for a folder link to this once its folder has been listed: a
    // race won by another program.
    std::string becomesLinkTo;
};

// Full paths with '\\'. The walk's needs below act on it and record each
// path they are given. A held item cannot be removed, as with a handle that
// denies delete sharing.
std::map<std::string, Node> tree;
std::vector<std::string> actions;
std::map<std::string, int> holds;

std::string parentOf(const std::string& path)
{
    size_t at = path.rfind('\\');
    return at == std::string::npos ? "" : path.substr(0, at);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('\\') + 1);
}

struct Listing {
    std::vector<ListedEntry> entries;
    size_t next = 0;
};

ListedEntry listed(const std::string& name)
{
    ListedEntry entry;
    std::strcpy(entry.name, name.c_str());
    return entry;
}

}  // namespace

// Like FindFirstFileA: "." and ".." come first. A folder link lists what
// it points at, as the file system would if the walk entered it.
void* openListing(const char* folder, ListedEntry& entry)
{
    actions.push_back(std::string("list ") + folder);
    auto found = tree.find(folder);
    if (found == tree.end() || !found->second.isFolder) return nullptr;
    std::string real = found->second.isLink ? found->second.target : folder;
    Listing* listing = new Listing;
    listing->entries = {listed("."), listed("..")};
    for (auto& [path, node] : tree)
        if (parentOf(path) == real) {
            listing->entries.push_back(listed(nameOf(path)));
            if (!node.becomesLinkTo.empty()) node = {true, true, false, node.becomesLinkTo, ""};
        }
    nextListed(listing, entry);
    return listing;
}

bool nextListed(void* opaque, ListedEntry& entry)
{
    Listing* listing = static_cast<Listing*>(opaque);
    if (listing->next == listing->entries.size()) return false;
    entry = listing->entries[listing->next++];
    return true;
}

void closeListing(void* listing)
{
    delete static_cast<Listing*>(listing);
}

bool holdItem(const char* path, HeldItem& item, void*& held)
{
    actions.push_back(std::string("hold ") + path);
    auto found = tree.find(path);
    if (found == tree.end()) return false;
    item.isFolder = found->second.isFolder;
    item.isLink = found->second.isLink;
    ++holds[path];
    held = new std::string(path);
    return true;
}

void releaseItem(void* held)
{
    std::string* path = static_cast<std::string*>(held);
    --holds[*path];
    delete path;
}

bool removeFile(const char* path)
{
    actions.push_back(std::string("file ") + path);
    auto found = tree.find(path);
    if (holds[path] || found == tree.end() || found->second.isFolder || found->second.inUse) return false;
    tree.erase(found);
    return true;
}

bool removeEmptyFolder(const char* path)
{
    actions.push_back(std::string("folder ") + path);
    auto found = tree.find(path);
    if (holds[path] || found == tree.end() || !found->second.isFolder) return false;
    if (found->second.isLink) {
        tree.erase(found);
        return true;
    }
    for (const auto& [other, node] : tree)
        if (parentOf(other) == path) return false;
    tree.erase(found);
    return true;
}

namespace {

const std::string ROOT = "C:\\Temp\\brixel-0123456789abcdef";

class FolderRemoval : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.clear();
        actions.clear();
        holds.clear();
        folder("C:\\Temp");
        file("C:\\Temp\\other.txt");
        folder(ROOT);
    }
    void folder(const std::string& path) { tree[path] = {true, false, false, "", ""}; }
    void file(const std::string& path, bool inUse = false) { tree[path] = {false, false, inUse, "", ""}; }
    void folderLink(const std::string& path, const std::string& target) { tree[path] = {true, true, false, target, ""}; }
    // The walk; left names what stayed.
    bool remove()
    {
        bool removed = removeFolderTree(ROOT.c_str(), left);
        for (const auto& [path, count] : holds) EXPECT_EQ(count, 0) << "still held: " << path;
        EXPECT_EQ(removed, left[0] == 0) << left;
        return removed;
    }
    char left[REMOVAL_PATH_SIZE];

    // Every path the walk acted on lies below ROOT, or is ROOT.
    void expectOnlyInside()
    {
        for (const std::string& action : actions) {
            std::string path = action.substr(action.find(' ') + 1);
            EXPECT_TRUE(path == ROOT || path.rfind(ROOT + "\\", 0) == 0) << action;
        }
    }
    size_t position(const std::string& action)
    {
        for (size_t i = 0; i < actions.size(); ++i)
            if (actions[i] == action) return i;
        ADD_FAILURE() << "never done: " << action;
        return 0;
    }
};

TEST_F(FolderRemoval, DeletesEverythingBottomUpAndTheFolderLast)
{
    file(ROOT + "\\setup.exe");
    folder(ROOT + "\\docs");
    folder(ROOT + "\\docs\\deep");
    file(ROOT + "\\docs\\deep\\notes.txt");
    file(ROOT + "\\docs\\readme.txt");
    EXPECT_TRUE(remove());
    EXPECT_EQ(tree.size(), 2u);   // C:\Temp and other.txt
    EXPECT_TRUE(tree.count("C:\\Temp\\other.txt"));
    expectOnlyInside();
    EXPECT_LT(position("file " + ROOT + "\\docs\\deep\\notes.txt"), position("folder " + ROOT + "\\docs\\deep"));
    EXPECT_LT(position("folder " + ROOT + "\\docs\\deep"), position("folder " + ROOT + "\\docs"));
    EXPECT_EQ(actions.back(), "folder " + ROOT);
}

TEST_F(FolderRemoval, AFileInUseStaysWithTheFoldersThatHoldItAndTheRestGoes)
{
    folder(ROOT + "\\logs");
    file(ROOT + "\\logs\\open.log", true);
    file(ROOT + "\\logs\\closed.log");
    file(ROOT + "\\setup.exe");
    EXPECT_FALSE(remove());
    EXPECT_TRUE(tree.count(ROOT + "\\logs\\open.log"));
    EXPECT_TRUE(tree.count(ROOT + "\\logs"));
    EXPECT_TRUE(tree.count(ROOT));
    EXPECT_FALSE(tree.count(ROOT + "\\logs\\closed.log"));
    EXPECT_FALSE(tree.count(ROOT + "\\setup.exe"));
    EXPECT_EQ(left, ROOT + "\\logs\\open.log");
    expectOnlyInside();
}

TEST_F(FolderRemoval, ALinkGoesAsALinkAndWhatItPointsAtIsNeverEntered)
{
    folder("C:\\Data");
    file("C:\\Data\\precious.doc");
    folderLink(ROOT + "\\data", "C:\\Data");
    file(ROOT + "\\setup.exe");
    EXPECT_TRUE(remove());
    EXPECT_TRUE(tree.count("C:\\Data\\precious.doc"));
    for (const std::string& action : actions) EXPECT_NE(action, "list " + ROOT + "\\data");
    expectOnlyInside();
}

TEST_F(FolderRemoval, AFolderSwappedForALinkAfterItsListingGoesAsALink)
{
    folder("C:\\Data");
    file("C:\\Data\\precious.doc");
    folder(ROOT + "\\data");
    tree[ROOT + "\\data"].becomesLinkTo = "C:\\Data";
    EXPECT_TRUE(remove());
    EXPECT_TRUE(tree.count("C:\\Data\\precious.doc"));
    EXPECT_FALSE(tree.count(ROOT + "\\data"));
    for (const std::string& action : actions) EXPECT_NE(action, "list " + ROOT + "\\data");
    expectOnlyInside();
}

TEST_F(FolderRemoval, ARootThatIsNoLongerAPlainFolderIsLeftAlone)
{
    folder("C:\\Data");
    file("C:\\Data\\precious.doc");
    // (why, what ROOT has become)
    const std::vector<std::pair<const char*, Node>> cases = {
        {"a link to another folder", {true, true, false, "C:\\Data", ""}},
        {"a file", {false, false, false, "", ""}},
    };
    for (const auto& [why, node] : cases) {
        tree[ROOT] = node;
        actions.clear();
        EXPECT_FALSE(remove()) << why;
        EXPECT_EQ(left, ROOT) << why;
        EXPECT_EQ(actions, std::vector<std::string>{"hold " + ROOT}) << why;
        EXPECT_TRUE(tree.count(ROOT) && tree.count("C:\\Data\\precious.doc")) << why;
    }
}

// The listing gives names in UTF-8, where Shift-JIS "\x83\x7c" (a '|' as
// its second byte) is U+30DD: its folder's entry all the same. A name that
// is no UTF-8 names nothing the walk could join.
TEST_F(FolderRemoval, Utf8NamesGoAsThemselves)
{
    const std::string name = ROOT + "\\\xe3\x83\x9d \xd0\x94 \xf0\x9f\x98\x80.txt";
    file(name);
    EXPECT_TRUE(remove());
    EXPECT_FALSE(tree.count(ROOT));
    folder(ROOT);
    const std::string broken = ROOT + "\\\xc0\xae\xc0\xae";
    file(broken);
    EXPECT_FALSE(remove());
    EXPECT_TRUE(tree.count(broken));
}

// Names a program could make with the "\\?\" prefix: joined to their folder
// through the ANSI calls they would name something else.
TEST_F(FolderRemoval, NamesThatWouldNotNameThemselvesAreLeftAlone)
{
    for (const char* name : {".. ", "...", "con", "a:b"}) file(ROOT + "\\" + name);
    file(ROOT + "\\" + std::string(REMOVAL_PATH_SIZE - ROOT.size() - 1, 'n'));   // 261 characters with ROOT
    file(ROOT + "\\" + std::string(REMOVAL_PATH_SIZE - ROOT.size() - 2, 'm'));   // exactly 260
    EXPECT_FALSE(remove());
    for (const char* name : {".. ", "...", "con", "a:b"}) EXPECT_TRUE(tree.count(ROOT + "\\" + name)) << name;
    EXPECT_TRUE(tree.count(ROOT + "\\" + std::string(REMOVAL_PATH_SIZE - ROOT.size() - 1, 'n')));
    EXPECT_FALSE(tree.count(ROOT + "\\" + std::string(REMOVAL_PATH_SIZE - ROOT.size() - 2, 'm')));
    expectOnlyInside();
}

TEST(PrivateFolderName, SpellsEveryRandomByteInHex)
{
    const unsigned char random[PRIVATE_NAME_RANDOM_BYTES] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    char name[PRIVATE_NAME_SIZE];
    formatPrivateFolderName(name, random);
    EXPECT_STREQ(name, "brixel-0123456789abcdef");
    const unsigned char other[PRIVATE_NAME_RANDOM_BYTES] = {0xff, 0, 0, 0, 0, 0, 0, 0x10};
    formatPrivateFolderName(name, other);
    EXPECT_STREQ(name, "brixel-ff00000000000010");
}

}  // namespace
