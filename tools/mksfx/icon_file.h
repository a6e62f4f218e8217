// A Windows .ico file as the builder takes it for --icon, and the icon and
// icon group resources made from it.
#pragma once
#include "resource_section.h"
#include <stdint.h>
#include <string>
#include <vector>

struct IconImage {
    uint8_t directoryEntry[12];  // width, height, colours, reserved, planes, bit count, size
    std::vector<uint8_t> bytes;  // a BITMAPINFOHEADER image or a PNG file
};

// The images of an .ico file, in the file's order; throws BuildError, naming
// the file and the fault, when it is not a valid .ico.
std::vector<IconImage> readIconFile(const std::string& path);
std::vector<IconImage> parseIconFile(const std::vector<uint8_t>& bytes, const std::string& path);

// Replaces every icon and icon group of `tree` by `images` as one group,
// under the id and language of the tree's first group (1 and neutral when it
// has none); the images take the ids 1, 2, 3 ...
void replaceIcons(ResourceTree& tree, const std::vector<IconImage>& images);
