// The builder's spanned layout: records whole on one volume, entry data cut
// at volume ends where the stub's four-byte walk can still find the record
// after it, and every volume within its disk.
#include <gtest/gtest.h>
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/span_build.h"

namespace {

ZipEntry storedEntry(const std::string& name, uint32_t size, uint64_t dataOffset)
{
    ZipEntry entry;
    entry.name = name;
    entry.compressedSize = entry.uncompressedSize = size;
    entry.dataOffset = dataOffset;
    return entry;
}

ZipArchive archiveOf(const std::vector<uint32_t>& sizes)
{
    ZipArchive archive;
    uint64_t offset = 1000;
    for (size_t i = 0; i < sizes.size(); ++i) {
        archive.entries.push_back(storedEntry("f" + std::to_string(i), sizes[i], offset));
        offset += sizes[i] + 100;
    }
    return archive;
}

std::vector<std::vector<uint8_t>> noEncryption(const ZipArchive& archive)
{
    return std::vector<std::vector<uint8_t>>(archive.entries.size());
}

}  // namespace

TEST(SpanLayout, VolumesKeepRecordsWholeAndEndDataWhereTheWalkFindsTheNextRecord)
{
    const struct {
        std::vector<uint32_t> sizes;
        uint64_t firstCapacity, capacity;
        const char* why;
    } cases[] = {
        {{5000, 7, 3000}, 900, 1000, "data over several disks, tails of every length"},
        {{997, 998, 999, 1001}, 1003, 1003, "a disk size that is no multiple of four"},
        {{64, 1}, 4 + 32 + 64, 200, "disk 1 ends exactly after the first entry"},
        {{}, 4, 22, "no entries: marker, then the end record on disk 2"},
    };
    for (const auto& c : cases) {
        ZipArchive archive = archiveOf(c.sizes);
        std::vector<Volume> volumes = layoutVolumes(archive, noEncryption(archive), c.firstCapacity, c.capacity);
        std::vector<uint64_t> dataPlaced(archive.entries.size(), 0);
        for (size_t v = 0; v < volumes.size(); ++v) {
            const Volume& volume = volumes[v];
            uint64_t size = 0;
            for (const VolumePiece& piece : volume.pieces) size += piece.inputLength ? piece.inputLength : piece.bytes.size();
            EXPECT_EQ(size, volume.size) << c.why;
            EXPECT_LE(volume.size, v == 0 ? c.firstCapacity : c.capacity) << c.why << ", volume " << v + 1;
            ASSERT_FALSE(volume.pieces.empty()) << c.why;
            // Data at a volume's start that ends inside the volume: a whole number of four-byte steps.
            const VolumePiece& first = volume.pieces.front();
            if (v > 0 && first.inputLength && volume.pieces.size() > 1)
                EXPECT_EQ(first.inputLength % 4, 0u) << c.why << ", volume " << v + 1;
            for (const VolumePiece& piece : volume.pieces)
                for (size_t e = 0; e < archive.entries.size(); ++e) {
                    const ZipEntry& entry = archive.entries[e];
                    if (piece.inputLength && piece.inputOffset >= entry.dataOffset &&
                        piece.inputOffset < entry.dataOffset + entry.compressedSize)
                        dataPlaced[e] += piece.inputLength;
                }
        }
        for (size_t e = 0; e < archive.entries.size(); ++e)
            EXPECT_EQ(dataPlaced[e], archive.entries[e].compressedSize) << c.why << ", entry " << e;
        ASSERT_GE(volumes.size(), 2u) << c.why;
    }
}

TEST(SpanLayout, ExactFitEndsDiskOneAfterTheFirstEntry)
{
    ZipArchive archive = archiveOf({64, 1});
    std::vector<Volume> volumes = layoutVolumes(archive, noEncryption(archive), 4 + 32 + 64, 200);
    EXPECT_EQ(volumes[0].size, 4u + 32 + 64);
    // Disk 2 starts with the second local header.
    const std::vector<uint8_t>& header = volumes[1].pieces.front().bytes;
    ASSERT_GE(header.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 4), (std::vector<uint8_t>{'P', 'K', 3, 4}));
}

TEST(SpanLayout, EncryptionHeaderStaysWithItsLocalHeader)
{
    ZipArchive archive = archiveOf({500});
    archive.entries[0].gpFlags = 1;
    std::vector<std::vector<uint8_t>> headers = {std::vector<uint8_t>(12, 0xAB)};
    // Room for the local header on disk 1, but not for its 12 header bytes too.
    std::vector<Volume> volumes = layoutVolumes(archive, headers, 4 + 32 + 11 + 400, 400);
    const VolumePiece& head = volumes[0].pieces[1];
    ASSERT_EQ(head.bytes.size(), 32u + 12);
    EXPECT_EQ(head.bytes.back(), 0xAB);
}

TEST(SpanLayout, DiskTooSmallIsRefused)
{
    const struct {
        uint64_t firstCapacity, capacity;
        const char* why;
    } cases[] = {
        {3, 1000, "not even the marker on disk 1"},
        {4 + 31, 1000, "no room for the first local header on disk 1"},
        {290, 40, "central records that fit no later disk"},
    };
    ZipArchive archive = archiveOf({100, 100});
    archive.entries[1].name = std::string(20, 'n');
    for (const auto& c : cases)
        EXPECT_THROW(layoutVolumes(archive, noEncryption(archive), c.firstCapacity, c.capacity), BuildError) << c.why;
}
