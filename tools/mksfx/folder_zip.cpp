#include "folder_zip.h"
#include "build_error.h"
#include <sys/stat.h>
#include <zip.h>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

struct FolderItem {
    std::string name;   // relative, '/'-separated
    fs::path path;
    bool isFolder;
};

static std::vector<FolderItem> listFolder(const fs::path& root)
{
    std::vector<FolderItem> items;
    std::error_code error;
    fs::recursive_directory_iterator walk(root, error), end;
    if (error) throw BuildError("cannot read folder " + root.string() + ": " + error.message());
    for (; walk != end; walk.increment(error)) {
        if (error) throw BuildError("cannot read folder " + root.string() + ": " + error.message());
        fs::file_status status = walk->symlink_status();
        std::string name = walk->path().lexically_relative(root).generic_string();
        if (fs::is_directory(status)) items.push_back({name + "/", walk->path(), true});
        else if (fs::is_regular_file(status)) items.push_back({name, walk->path(), false});
        else throw BuildError("cannot pack " + walk->path().string() + ": not a regular file or folder");
    }
    if (error) throw BuildError("cannot read folder " + root.string() + ": " + error.message());
    std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
    return items;
}

static std::string zipErrorText(zip_t* archive)
{
    return zip_strerror(archive);
}

void zipFolder(const std::string& folder, const std::string& zipPath, const std::string& password)
{
    std::vector<FolderItem> items = listFolder(folder);
    if (items.empty()) throw BuildError("the folder " + folder + " is empty");

    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw BuildError("cannot create a temporary zip " + zipPath);
    try {
        for (const FolderItem& item : items) {
            zip_int64_t index;
            if (item.isFolder) {
                index = zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_GUESS);
            } else {
                zip_source_t* source = zip_source_file(archive, item.path.c_str(), 0, -1);
                if (!source) throw BuildError("cannot read " + item.path.string() + ": " + zipErrorText(archive));
                index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_GUESS);
                if (index < 0) zip_source_free(source);
                else if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0)
                    throw BuildError("cannot pack " + item.path.string() + ": " + zipErrorText(archive));
                else if (!password.empty() &&
                         zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
                    throw BuildError("cannot encrypt " + item.path.string() + ": " + zipErrorText(archive));
            }
            if (index < 0) throw BuildError("cannot pack " + item.path.string() + ": " + zipErrorText(archive));
            // Folder entries would otherwise carry the current time.
            struct stat info;
            if (stat(item.path.c_str(), &info) != 0 ||
                zip_file_set_mtime(archive, zip_uint64_t(index), info.st_mtime, 0) != 0)
                throw BuildError("cannot read the time of " + item.path.string());
        }
        if (zip_close(archive) != 0) throw BuildError("cannot write a temporary zip: " + zipErrorText(archive));
    } catch (...) {
        zip_discard(archive);
        throw;
    }
}
