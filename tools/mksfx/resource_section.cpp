/*
 * Turns the stub's PE resource section into a three-level map of type, id and language, and writes
 * it back after a change. changeResources drives the path. findResourceSection checks that the
 * resource directory starts the file's last section, and readResourceTree walks it through
 * TreeReader. The caller's function edits the map, writeResourceTree lays out fresh bytes for the
 * same virtual address, and replaceResourceSection splices them in and fixes the headers. Only the
 * last section can change size without moving another section, so that layout is demanded before
 * anything is read.
 */
#include "resource_section.h"
#include "build_error.h"
#include "le_bytes.h"
#include "base/stub_header.h"
#include <string.h>

// The resource entry of the data directories, from the PE signature.
const unsigned PE_OFFSET_RESOURCE_DIRECTORY = 136;

const unsigned RESOURCE_DIRECTORY_SIZE = 16;   // IMAGE_RESOURCE_DIRECTORY
const unsigned RESOURCE_ENTRY_SIZE = 8;        // IMAGE_RESOURCE_DIRECTORY_ENTRY
const unsigned RESOURCE_DATA_ENTRY_SIZE = 16;  // IMAGE_RESOURCE_DATA_ENTRY
const uint32_t RESOURCE_HIGH_BIT = 0x80000000u;  // a name, or a subdirectory
// writeResourceTree places the start of the data area, and each resource's bytes within it, on
// this boundary.
const unsigned RESOURCE_DATA_ALIGNMENT = 8;

ResourceSection findResourceSection(const std::vector<uint8_t>& image, const PeLayout& layout)
{
    // The first dword of that data directory entry is the resource directory's RVA; its size
    // follows 4 bytes later, where replaceResourceSection rewrites it.
    uint32_t directoryRva = readU32(&image[layout.peOffset + PE_OFFSET_RESOURCE_DIRECTORY]);
    if (directoryRva == 0) throw BuildError("the stub has no resource section to carry the icon, version and manifest");
    ResourceSection found;
    bool haveIt = false;
    uint32_t lastRawEnd = 0;
    uint32_t lastAddress = 0;
    for (unsigned i = 0; i < layout.sectionCount; ++i) {
        unsigned offset = layout.sectionTableOffset + i * PE_SECTION_HEADER_SIZE;
        const uint8_t* header = &image[offset];
        uint32_t address = readU32(header + SECTION_OFFSET_VIRTUAL_ADDRESS);
        uint32_t virtualSize = readU32(header + SECTION_OFFSET_VIRTUAL_SIZE);
        uint32_t rawPointer = readU32(header + SECTION_OFFSET_RAW_POINTER);
        uint32_t rawSize = readU32(header + SECTION_OFFSET_RAW_SIZE);
        // lastRawEnd and lastAddress keep the furthest raw end and highest virtual address over
        // all sections, so the resource section can later be tested to be last in both.
        if (rawPointer + uint64_t(rawSize) > lastRawEnd) lastRawEnd = rawPointer + rawSize;
        if (address > lastAddress) lastAddress = address;
        // A section holds the RVA when it falls in [address, address + virtualSize); the sum is
        // widened so a section near the top of the address space cannot wrap.
        if (directoryRva >= address && directoryRva < uint64_t(address) + virtualSize) {
            found = ResourceSection{offset, address, rawPointer, rawSize};
            haveIt = true;
        }
    }
    // The directory must sit at offset 0 of its section, because reading and writing address
    // everything from the section start and writeResourceTree puts the root directory at 0.
    if (!haveIt || found.virtualAddress != directoryRva)
        throw BuildError("the stub's resource directory does not start a section of its own");
    // The section can grow only when nothing follows it in memory or in the file, and its raw
    // bytes must lie inside the bytes that were read.
    if (found.virtualAddress != lastAddress || uint64_t(found.rawPointer) + found.rawSize != lastRawEnd ||
        lastRawEnd > image.size())
        throw BuildError("the stub's resource section is not its last section, so it cannot grow");
    return found;
}

// ---- reading ----------------------------------------------------------------

struct TreeReader {
    const std::vector<uint8_t>& image;
    const ResourceSection& section;

    // Returns a pointer to `size` bytes at an offset from the section's raw start, and refuses any
    // range that reaches past the section's raw size; every read of the tree goes through here.
    const uint8_t* at(uint32_t offset, uint32_t size) const
    {
        if (uint64_t(offset) + size > section.rawSize) throw BuildError("the stub's resource section is damaged");
        return &image[section.rawPointer + offset];
    }

    // Reads a leaf's data entry (RVA, then size) and copies the bytes it names; subtracting the
    // section's address turns the RVA into a section offset, so at() refuses data outside the
    // section.
    std::vector<uint8_t> data(uint32_t entryOffset) const
    {
        const uint8_t* entry = at(entryOffset, RESOURCE_DATA_ENTRY_SIZE);
        uint32_t rva = readU32(entry);
        uint32_t size = readU32(entry + 4);
        if (rva < section.virtualAddress) throw BuildError("the stub's resource section is damaged");
        const uint8_t* bytes = at(rva - section.virtualAddress, size);
        return std::vector<uint8_t>(bytes, bytes + size);
    }

    // The entries of the directory at `offset`: (id, offset of what it points to).
    std::vector<std::pair<uint16_t, uint32_t>> entries(uint32_t offset, bool subdirectories) const
    {
        // A directory header keeps its named-entry count at byte 12 and its numbered-entry count
        // at byte 14; its entries follow right after the 16 header bytes.
        const uint8_t* directory = at(offset, RESOURCE_DIRECTORY_SIZE);
        unsigned named = readU16(directory + 12);
        unsigned numbered = readU16(directory + 14);
        if (named != 0) throw BuildError("the stub holds a named resource; the builder handles numbered ones only");
        std::vector<std::pair<uint16_t, uint32_t>> found;
        for (unsigned i = 0; i < numbered; ++i) {
            const uint8_t* entry = at(offset + RESOURCE_DIRECTORY_SIZE + i * RESOURCE_ENTRY_SIZE, RESOURCE_ENTRY_SIZE);
            uint32_t name = readU32(entry);
            uint32_t target = readU32(entry + 4);
            // A set high bit in the name marks a string name, and an id above 0xFFFF cannot be
            // kept. The target's high bit must say subdirectory exactly where the caller expects
            // another level, so a tree deeper or shallower than three levels is refused.
            if ((name & RESOURCE_HIGH_BIT) || name > 0xFFFF || bool(target & RESOURCE_HIGH_BIT) != subdirectories)
                throw BuildError("the stub's resource section is damaged");
            found.emplace_back(uint16_t(name), target & ~RESOURCE_HIGH_BIT);
        }
        return found;
    }
};

ResourceTree readResourceTree(const std::vector<uint8_t>& image, const ResourceSection& section)
{
    TreeReader reader{image, section};
    ResourceTree tree;
    // Only the third level's entries point at data entries rather than subdirectories, which is
    // why that call passes false.
    for (auto& type : reader.entries(0, true))
        for (auto& id : reader.entries(type.second, true))
            for (auto& language : reader.entries(id.second, false))
                tree[type.first][id.first][language.first] = reader.data(language.second);
    return tree;
}

// ---- writing ----------------------------------------------------------------

static void appendDirectory(std::vector<uint8_t>& out, size_t count)
{
    out.resize(out.size() + 12, 0);  // characteristics, time stamp, version: all 0
    appendU16(out, 0);               // no named entries
    appendU16(out, uint16_t(count));
}

static void appendEntry(std::vector<uint8_t>& out, uint16_t id, uint32_t target)
{
    appendU32(out, id);
    appendU32(out, target);
}

std::vector<uint8_t> writeResourceTree(const ResourceTree& tree, uint32_t virtualAddress)
{
    // Offsets of every directory first: level 1, all of level 2, all of level 3.
    size_t idDirectories = 0, languageDirectories = 0, leaves = 0;
    // There is one id directory per type and one language directory per (type, id) pair; leaves
    // counts every (type, id, language) resource.
    for (auto& type : tree) {
        ++idDirectories;
        for (auto& id : type.second) {
            ++languageDirectories;
            leaves += id.second.size();
        }
    }
    // This covers the root, id and language directory headers plus all their entries. For one
    // type, one id and one language: 16*3 + 8*(1+1+1) = 72 bytes.
    uint32_t directoriesSize = uint32_t(RESOURCE_DIRECTORY_SIZE * (1 + idDirectories + languageDirectories) +
                                        RESOURCE_ENTRY_SIZE * (tree.size() + languageDirectories + leaves));
    uint32_t dataEntries = directoriesSize;
    // Data entries follow the directories, and the resource bytes start at the next 8-byte
    // boundary after them; in that example the entries take bytes 72 to 88 and the data starts at
    // 88.
    uint32_t dataStart = uint32_t(alignUp(dataEntries + RESOURCE_DATA_ENTRY_SIZE * leaves, RESOURCE_DATA_ALIGNMENT));

    std::vector<uint8_t> out;
    std::vector<uint8_t> entries;
    std::vector<uint8_t> data;
    // Level 1, then the directories below it in the same order.
    uint32_t next = uint32_t(RESOURCE_DIRECTORY_SIZE + RESOURCE_ENTRY_SIZE * tree.size());
    appendDirectory(out, tree.size());
    for (auto& type : tree) {
        // The high bit marks the target as a subdirectory, matching what entries() expects when it
        // reads.
        appendEntry(out, type.first, next | RESOURCE_HIGH_BIT);
        // The id directories are written back to back below, each a header plus one entry per id,
        // so this running sum gives their offsets in the same order.
        next += uint32_t(RESOURCE_DIRECTORY_SIZE + RESOURCE_ENTRY_SIZE * type.second.size());
    }
    for (auto& type : tree) {
        appendDirectory(out, type.second.size());
        for (auto& id : type.second) {
            appendEntry(out, id.first, next | RESOURCE_HIGH_BIT);
            // After this loop next has passed the last language directory and equals
            // directoriesSize; in the example 24 + 24 + 24 = 72.
            next += uint32_t(RESOURCE_DIRECTORY_SIZE + RESOURCE_ENTRY_SIZE * id.second.size());
        }
    }
    // leaf counts resources in writing order, so the nth language entry points at the nth data
    // entry, dataEntries + 16*n, with no high bit because it is a leaf.
    uint32_t leaf = 0;
    for (auto& type : tree)
        for (auto& id : type.second) {
            appendDirectory(out, id.second.size());
            for (auto& language : id.second) {
                appendEntry(out, language.first, dataEntries + leaf * RESOURCE_DATA_ENTRY_SIZE);
                ++leaf;
                // The data is padded to 8 bytes before each resource, so its RVA, taken from
                // dataStart plus the current data size, lands on a boundary.
                data.resize(size_t(alignUp(data.size(), RESOURCE_DATA_ALIGNMENT)), 0);
                // Data entries hold RVAs, not section offsets, which is why the section's virtual
                // address is needed here.
                appendU32(entries, uint32_t(virtualAddress + dataStart + data.size()));
                appendU32(entries, uint32_t(language.second.size()));
                appendU32(entries, 0);  // code page
                appendU32(entries, 0);  // reserved
                data.insert(data.end(), language.second.begin(), language.second.end());
            }
        }
    out.insert(out.end(), entries.begin(), entries.end());
    // This zero-fills the gap between the end of the data entries and dataStart; when they already
    // end on a boundary it changes nothing.
    out.resize(dataStart, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void replaceResourceSection(std::vector<uint8_t>& image, const PeLayout& layout, const ResourceSection& section,
                            const std::vector<uint8_t>& contents)
{
    // The raw size is rounded up to the file alignment, while the virtual size set below stays the
    // exact content length.
    uint32_t rawSize = uint32_t(alignUp(contents.size(), layout.fileAlignment));
    // Cutting at the section's raw start drops the old resource bytes and any bytes stored after
    // them in the file.
    image.resize(section.rawPointer);
    image.insert(image.end(), contents.begin(), contents.end());
    image.resize(size_t(section.rawPointer) + rawSize, 0);

    // Pointers into image are taken only after the resizes, since growing the vector may move its
    // storage.
    uint8_t* header = &image[section.headerOffset];
    writeU32(header + SECTION_OFFSET_VIRTUAL_SIZE, uint32_t(contents.size()));
    writeU32(header + SECTION_OFFSET_RAW_SIZE, rawSize);
    uint8_t* pe = &image[layout.peOffset];
    // This is the resource data directory's size field, 4 bytes after its RVA.
    writeU32(pe + PE_OFFSET_RESOURCE_DIRECTORY + 4, uint32_t(contents.size()));
    // SizeOfImage can be set from this section alone because findResourceSection made sure it has
    // the highest virtual address.
    writeU32(pe + PE_OFFSET_IMAGE_SIZE,
             uint32_t(alignUp(uint64_t(section.virtualAddress) + contents.size(), layout.sectionAlignment)));
    // The change in raw size carries into the initialized-data total: an old raw size of 0x1000
    // and a new one of 0x1200 add 0x200.
    uint32_t initialized = readU32(pe + PE_OFFSET_INITIALIZED_DATA) - section.rawSize + rawSize;
    writeU32(pe + PE_OFFSET_INITIALIZED_DATA, initialized);
}

void changeResources(StubImage& stub, const std::function<void(ResourceTree&)>& change)
{
    ResourceSection section = findResourceSection(stub.bytes, stub.pe);
    // The stub header must stay where the builder found it, in front of the
    // resources that move.
    if (stub.headerOffset + uint64_t(sizeof(StubHeader)) > section.rawPointer)
        throw BuildError("the stub's StubHeader lies inside its resource section");
    // The tree is read with the old section bounds, before any bytes are replaced.
    ResourceTree tree = readResourceTree(stub.bytes, section);
    change(tree);
    replaceResourceSection(stub.bytes, stub.pe, section, writeResourceTree(tree, section.virtualAddress));
    // The layout is parsed again because the section header and PE sizes in stub.bytes changed
    // after stub.pe was read.
    stub.pe = readPeLayout(stub.bytes);
    padStubImage(stub);
}
