#include "folder_zip.h"
#include "build_error.h"
#include "platform.h"
#include "zip_writer.h"
#include <algorithm>

// One file or folder below the input folder.
struct FolderFile {
    std::string name;   // relative, '/'-separated; a folder's ends in '/'
    std::string path;
    bool isFolder;
    int64_t modified;
};

// A folder on the way down from the input folder, as the walk reached it.
struct OpenFolder {
    FolderIdentity identity;
    std::string path;
};

// Links are followed, as a folder of links is packed by other zip tools; a
// link back to a folder the walk is inside would never end, and is refused.
static void enterFolder(const std::string& folder, std::vector<OpenFolder>& path)
{
    FolderIdentity identity = folderIdentity(folder);
    for (const OpenFolder& above : path)
        if (above.identity.volume == identity.volume && above.identity.index == identity.index)
            throw BuildError("cannot pack " + folder + ": a link leads back to " + above.path +
                             ", which holds it, so the folder would go on without end");
    path.push_back({identity, folder});
}

static void listFolder(const std::string& folder, const std::string& prefix, std::vector<FolderFile>& files,
                       std::vector<OpenFolder>& path)
{
    enterFolder(folder, path);
    for (const FolderItem& item : readFolder(folder)) {
        std::string itemPath = joinPath(folder, item.name);
        if (item.kind == PATH_OTHER) throw BuildError("cannot pack " + itemPath + ": not a regular file or folder");
        bool isFolder = item.kind == PATH_FOLDER;
        std::string name = prefix + item.name + (isFolder ? "/" : "");
        files.push_back({name, itemPath, isFolder, item.modified});
        if (isFolder) listFolder(itemPath, name, files, path);
    }
    path.pop_back();
}

// The calendar time in UTC, for SOURCE_DATE_EPOCH: the days since 1970
// counted into years of 400, 100, 4 and 1, each starting on 1 March.
static LocalTime universalTimeOf(int64_t seconds)
{
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

// SOURCE_DATE_EPOCH, when set, gives every entry its time (in UTC), so that
// a build does not depend on when the files were touched.
static bool fixedTime(DosTime& time)
{
    std::string value;
    if (!environmentVariable("SOURCE_DATE_EPOCH", value)) return false;
    if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos)
        throw BuildError("SOURCE_DATE_EPOCH must be a number of seconds since 1970, not \"" + value + "\"");
    time = dosTimeOf(universalTimeOf(std::stoll(value)));
    return true;
}

void zipFolder(const std::string& folder, const std::string& zipPath, EntryEncryption encryption,
               const std::string& password)
{
    std::vector<FolderFile> files;
    std::vector<OpenFolder> path;
    listFolder(folder, "", files, path);
    if (files.empty()) throw BuildError("the folder " + folder + " is empty");
    std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });

    DosTime fixed;
    bool timeIsFixed = fixedTime(fixed);
    std::unique_ptr<EntrySeal> seal = makeEntrySeal(encryption, password);
    ZipWriter writer;
    startZip(writer, zipPath);
    for (const FolderFile& file : files) {
        DosTime time = timeIsFixed ? fixed : dosTimeOf(localTimeOf(file.modified));
        if (file.isFolder) addFolderEntry(writer, file.name, time);
        else addFileEntry(writer, file.name, file.path, time, seal.get());
    }
    finishZip(writer);
}
