#include "folder_zip.h"
#include "build_error.h"
#include "platform.h"
#include "zip_writer.h"
#include "worker_threads.h"
#include <algorithm>
#include <memory>

// The most bytes of files packed in memory at once, besides the last file,
// and the most files open at once.
const uint64_t PACK_BATCH_BYTES = uint64_t(128) << 20;
const size_t PACK_BATCH_FILES = 256;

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

// The files of one batch, open, and packed together on the workers; or one
// file too large for memory, packed as a stream.
struct PackBatch {
    std::vector<std::unique_ptr<InputFile>> inputs;
    std::vector<const InputFile*> files;
    std::vector<PackedFile> packed;
    std::unique_ptr<InputFile> large;
};

static std::unique_ptr<InputFile> openFolderFile(const FolderFile& file)
{
    auto input = std::make_unique<InputFile>();
    openInput(*input, file.path);
    return input;
}

// Opens the files from files[first] on into batch, up to PACK_BATCH_BYTES
// and PACK_BATCH_FILES, or up to a file too large for memory, which makes a
// batch of its own. Returns where the batch ends in files.
static size_t gatherBatch(const std::vector<FolderFile>& files, size_t first, PackBatch& batch)
{
    uint64_t batchBytes = 0;
    size_t end = first;
    for (; end < files.size() && batchBytes < PACK_BATCH_BYTES && batch.files.size() < PACK_BATCH_FILES; ++end) {
        if (files[end].isFolder) continue;
        std::unique_ptr<InputFile> input = openFolderFile(files[end]);
        if (input->size > PACK_IN_MEMORY_LIMIT) {
            if (!batch.files.empty()) return end;
            batch.large = std::move(input);
            return end + 1;
        }
        batchBytes += input->size;
        batch.files.push_back(input.get());
        batch.inputs.push_back(std::move(input));
    }
    return end;
}

void zipFolder(const std::string& folder, const std::string& zipPath, EntryEncryption encryption,
               const std::string& password, PackMethod method)
{
    std::vector<FolderFile> files;
    std::vector<OpenFolder> path;
    listFolder(folder, "", files, path);
    if (files.empty()) throw BuildError("the folder " + folder + " is empty");
    std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.name < b.name; });

    DosTime fixed;
    bool timeIsFixed = fixedTime(fixed);
    unsigned workers = workerCount();
    std::unique_ptr<EntrySeal> seal = makeEntrySeal(encryption, password);
    ZipWriter writer;
    startZip(writer, zipPath);
    // The files are packed batch by batch, and written in order.
    for (size_t first = 0; first < files.size();) {
        PackBatch batch;
        size_t end = gatherBatch(files, first, batch);
        packFiles(batch.files, method, workers, batch.packed);
        size_t packedIndex = 0;
        for (size_t i = first; i < end; ++i) {
            const FolderFile& file = files[i];
            DosTime time = timeIsFixed ? fixed : dosTimeOf(localTimeOf(file.modified));
            if (file.isFolder) addFolderEntry(writer, file.name, time);
            else if (batch.large) addFileEntry(writer, file.name, time, streamedEntryData(*batch.large, method), seal.get());
            else addFileEntry(writer, file.name, time, entryDataOf(batch.packed[packedIndex++]), seal.get());
        }
        first = end;
    }
    finishZip(writer);
}
