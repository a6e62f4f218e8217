/*
 * Checks the bytes of an .ico file (its directory, each image's range and header) and turns the
 * images into Windows icon resources. parseIconFile keeps 12 bytes of each directory entry with a
 * copy of the image. replaceIcons turns these into one icon group whose entries point at resource
 * ids instead of file offsets.
 */
#include "icon_file.h"
#include "build_error.h"
#include "file_io.h"
#include "le_bytes.h"
#include <string.h>

const unsigned ICON_DIRECTORY_SIZE = 6;  // reserved, type, count
const unsigned ICON_ENTRY_SIZE = 16;     // the 12 bytes a group keeps, then the image's file offset
const uint16_t ICON_TYPE = 1;            // 2 would be a cursor
const unsigned BITMAP_HEADER_SIZE = 40;  // BITMAPINFOHEADER
static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

static BuildError notAnIcon(const std::string& path, const std::string& why)
{
    return BuildError("--icon " + path + " is not a valid .ico file: " + why);
}

static bool isImage(const std::vector<uint8_t>& bytes)
{
    // A PNG image is known by its signature. Any other image must start with a 32-bit header size
    // equal to 40.
    if (bytes.size() >= sizeof PNG_SIGNATURE && memcmp(bytes.data(), PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0)
        return true;
    return bytes.size() >= BITMAP_HEADER_SIZE && readU32(bytes.data()) == BITMAP_HEADER_SIZE;
}

std::vector<IconImage> parseIconFile(const std::vector<uint8_t>& bytes, const std::string& path)
{
    // The directory's first field must be 0 and its type 1.
    if (bytes.size() < ICON_DIRECTORY_SIZE || readU16(&bytes[0]) != 0 || readU16(&bytes[2]) != ICON_TYPE)
        throw notAnIcon(path, "it does not start with an icon directory");
    unsigned count = readU16(&bytes[4]);
    if (count == 0) throw notAnIcon(path, "it holds no image");
    // For example, 2 images end the directory at 6 + 2 * 16 = 38, and every image must start at or
    // after that.
    uint64_t directoryEnd = ICON_DIRECTORY_SIZE + uint64_t(count) * ICON_ENTRY_SIZE;
    if (directoryEnd > bytes.size()) throw notAnIcon(path, "its directory runs past the end of the file");
    std::vector<IconImage> images(count);
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* entry = &bytes[ICON_DIRECTORY_SIZE + i * ICON_ENTRY_SIZE];
        uint32_t size = readU32(entry + 8);
        uint32_t offset = readU32(entry + 12);
        std::string which = "image " + std::to_string(i + 1);
        // The end is summed in 64 bits. In a 1000-byte file, offset 900 with size 200 reaches 1100
        // and is refused.
        if (size == 0 || offset < directoryEnd || uint64_t(offset) + size > bytes.size())
            throw notAnIcon(path, which + " lies outside the file");
        // Only the first 12 of the 16 entry bytes are kept; the file offset is dropped, because a
        // group entry replaces it with an id.
        memcpy(images[i].directoryEntry, entry, sizeof images[i].directoryEntry);
        images[i].bytes.assign(bytes.begin() + offset, bytes.begin() + offset + size);
        if (!isImage(images[i].bytes)) throw notAnIcon(path, which + " is neither a bitmap nor a PNG image");
    }
    return images;
}

std::vector<IconImage> readIconFile(const std::string& path)
{
    return parseIconFile(readWholeFile(path), path);
}

void replaceIcons(ResourceTree& tree, const std::vector<IconImage>& images)
{
    uint16_t groupId = 1;
    uint16_t language = 0;
    auto groups = tree.find(RT_GROUP_ICON_TYPE);
    // The new group takes over the id and language of the first group in the tree's order, when
    // one exists with at least one language.
    if (groups != tree.end() && !groups->second.empty() && !groups->second.begin()->second.empty()) {
        groupId = groups->second.begin()->first;
        language = groups->second.begin()->second.begin()->first;
    }
    // Every old icon is removed, so images from the old group cannot remain unreferenced.
    tree.erase(RT_ICON_TYPE);
    tree.erase(RT_GROUP_ICON_TYPE);

    // The group is the file's directory with each image's file offset
    // replaced by the id of its icon resource.
    std::vector<uint8_t> group;
    appendU16(group, 0);
    appendU16(group, ICON_TYPE);
    appendU16(group, uint16_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        uint16_t id = uint16_t(i + 1);
        group.insert(group.end(), images[i].directoryEntry, images[i].directoryEntry + sizeof images[i].directoryEntry);
        // Each group entry is 14 bytes: the 12 kept bytes and a 16-bit icon id, which is i + 1.
        appendU16(group, id);
        // Each icon image is filed under the same language as the group.
        tree[RT_ICON_TYPE][id][language] = images[i].bytes;
    }
    tree[RT_GROUP_ICON_TYPE][groupId][language] = group;
}
