// The stub's resource section as a tree the builder can change and write
// back: type, then id, then language, each resource's bytes at the leaf.
// Only numbered types and ids occur in the stub, so names are refused.
#pragma once
#include "pe_image.h"
#include "stub_image.h"
#include <functional>
#include <map>
#include <stdint.h>
#include <vector>

const uint16_t RT_ICON_TYPE = 3;
const uint16_t RT_GROUP_ICON_TYPE = 14;
const uint16_t RT_VERSION_TYPE = 16;
const uint16_t RT_MANIFEST_TYPE = 24;

using ResourceLanguages = std::map<uint16_t, std::vector<uint8_t>>;
using ResourceIds = std::map<uint16_t, ResourceLanguages>;
using ResourceTree = std::map<uint16_t, ResourceIds>;

// Where the resources lie: the section that holds the resource directory.
struct ResourceSection {
    unsigned headerOffset = 0;    // file offset of its section header
    uint32_t virtualAddress = 0;
    uint32_t rawPointer = 0;
    uint32_t rawSize = 0;
};

// Finds the resource section; throws BuildError when the stub has none, or
// when it is not the stub's last section, the only place it can grow.
ResourceSection findResourceSection(const std::vector<uint8_t>& image, const PeLayout& layout);

ResourceTree readResourceTree(const std::vector<uint8_t>& image, const ResourceSection& section);

// The section's bytes for a section at virtualAddress: the directories, then
// the data entries, then each resource's bytes on an 8-byte boundary.
std::vector<uint8_t> writeResourceTree(const ResourceTree& tree, uint32_t virtualAddress);

// Replaces the resource section's contents by `contents`: the file is cut
// at the section's raw data and the new bytes, padded to the file alignment,
// take its place; the section header, the resource data directory,
// SizeOfImage and SizeOfInitializedData follow.
void replaceResourceSection(std::vector<uint8_t>& image, const PeLayout& layout, const ResourceSection& section,
                            const std::vector<uint8_t>& contents);

// Reads the stub's resources, lets `change` edit them, and writes them back
// into its resource section; the stub's layout and padding follow.
void changeResources(StubImage& stub, const std::function<void(ResourceTree&)>& change);
