// The builder's spanned layout: records whole on one volume, entry data cut
// at volume ends where the stub's four-byte walk can still find the record
// after it, and every volume within its disk.
#include <gtest/gtest.h>
#include "tools/mksfx/build_error.h"
#include "tools/mksfx/span_build.h"

namespace {

// Builds an entry that looks like stored data, with equal compressed and uncompressed sizes, whose
// data begins at input offset `dataOffset`.
ZipEntry storedEntry(const std::string& name, uint64_t size, uint64_t dataOffset)
{
    ZipEntry entry;
    entry.name = name;
    entry.compressedSize = entry.uncompressedSize = size;
    entry.dataOffset = dataOffset;
    return entry;
}

// Lays out the entries' data from input offset 1000 with a 100-byte gap after each; sizes {64, 1}
// give data offsets 1000 and 1164.
ZipArchive archiveOf(const std::vector<uint64_t>& sizes)
{
    ZipArchive archive;
    uint64_t offset = 1000;
    for (size_t i = 0; i < sizes.size(); ++i) {
        archive.entries.push_back(storedEntry("f" + std::to_string(i), sizes[i], offset));
        offset += sizes[i] + 100;
    }
    return archive;
}

// One empty encryption header for each entry, which is the shape layoutVolumes takes when nothing
// is encrypted.
std::vector<std::vector<uint8_t>> noEncryption(const ZipArchive& archive)
{
    return std::vector<std::vector<uint8_t>>(archive.entries.size());
}

// A signature finder that reports nothing, so no cut is ever moved because of a signature.
std::vector<uint64_t> noSignatures(uint64_t, uint64_t)
{
    return {};
}

}  // namespace

TEST(SpanLayout, VolumesKeepRecordsWholeAndEndDataWhereTheWalkFindsTheNextRecord)
{
    const struct {
        std::vector<uint64_t> sizes;
        uint64_t firstCapacity, capacity;
        const char* why;
    } cases[] = {
        {{3ull << 30, 3ull << 30, 100}, 2ull << 30, 0xFFFFFFFEull, "a set whose total passes 4 GiB, each disk under it"},
        {{5ull << 30, 100}, 1ull << 30, 3ull << 30, "an entry of 5 GiB (ZIP64 sizes) over three disks"},
        {{5000, 7, 3000}, 900, 1000, "data over several disks, tails of every length"},
        {{997, 998, 999, 1001}, 1003, 1003, "a disk size that is no multiple of four"},
        {{64, 1}, 4 + 32 + 64, 200, "disk 1 ends exactly after the first entry"},
        {{}, 4, 22, "no entries: marker, then the end record on disk 2"},
    };
    for (const auto& c : cases) {
        ZipArchive archive = archiveOf(c.sizes);
        std::vector<Volume> volumes = layoutVolumes(archive, noEncryption(archive), c.firstCapacity, c.capacity, noSignatures);
        std::vector<uint64_t> dataPlaced(archive.entries.size(), 0);
        for (size_t v = 0; v < volumes.size(); ++v) {
            const Volume& volume = volumes[v];
            uint64_t size = 0;
            // A piece either copies `inputLength` bytes of the input or carries its own `bytes`,
            // so a volume's size is the sum of both kinds.
            for (const VolumePiece& piece : volume.pieces) size += piece.inputLength ? piece.inputLength : piece.bytes.size();
            EXPECT_EQ(size, volume.size) << c.why;
            // Disk 1 has its own capacity, and every later volume shares the other one.
            EXPECT_LE(volume.size, v == 0 ? c.firstCapacity : c.capacity) << c.why << ", volume " << v + 1;
            ASSERT_FALSE(volume.pieces.empty()) << c.why;
            // Data at a volume's start that ends inside the volume: a whole number of four-byte steps.
            const VolumePiece& first = volume.pieces.front();
            // Only data followed by another piece on the same volume ends there; a volume that
            // holds nothing but data runs on to the next volume, and its length is left unchecked.
            if (v > 0 && first.inputLength && volume.pieces.size() > 1)
                EXPECT_EQ(first.inputLength % 4, 0u) << c.why << ", volume " << v + 1;
            for (const VolumePiece& piece : volume.pieces)
                for (size_t e = 0; e < archive.entries.size(); ++e) {
                    const ZipEntry& entry = archive.entries[e];
                    // A piece is credited to the entry whose data range holds its start, so
                    // summing over all volumes shows that each entry's data is placed once and in
                    // full.
                    if (piece.inputLength && piece.inputOffset >= entry.dataOffset &&
                        piece.inputOffset < entry.dataOffset + entry.compressedSize)
                        dataPlaced[e] += piece.inputLength;
                }
        }
        for (size_t e = 0; e < archive.entries.size(); ++e)
            EXPECT_EQ(dataPlaced[e], archive.entries[e].compressedSize) << c.why << ", entry " << e;
        // Every case is sized to need at least two volumes, including the empty archive, whose
        // 4-byte first disk holds only the marker.
        ASSERT_GE(volumes.size(), 2u) << c.why;
    }
}

TEST(SpanLayout, ExactFitEndsDiskOneAfterTheFirstEntry)
{
    ZipArchive archive = archiveOf({64, 1});
    // Disk 1 holds exactly 100 bytes: the 4-byte marker, a 32-byte local header (30 fixed bytes
    // plus the 2-byte name "f0") and 64 bytes of data.
    std::vector<Volume> volumes = layoutVolumes(archive, noEncryption(archive), 4 + 32 + 64, 200, noSignatures);
    EXPECT_EQ(volumes[0].size, 4u + 32 + 64);
    // Disk 2 starts with the second local header.
    const std::vector<uint8_t>& header = volumes[1].pieces.front().bytes;
    ASSERT_GE(header.size(), 4u);
    // The local header signature "PK\3\4".
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 4), (std::vector<uint8_t>{'P', 'K', 3, 4}));
}

TEST(SpanLayout, EncryptionHeaderStaysWithItsLocalHeader)
{
    ZipArchive archive = archiveOf({500});
    // Bit 0 of the general purpose flags marks the entry as encrypted, so its 12 bytes from
    // `headers` must travel with the local header.
    archive.entries[0].gpFlags = 1;
    std::vector<std::vector<uint8_t>> headers = {std::vector<uint8_t>(12, 0xAB)};
    // Room for the local header on disk 1, but not for its 12 header bytes too.
    std::vector<Volume> volumes = layoutVolumes(archive, headers, 4 + 32 + 11 + 400, 400, noSignatures);
    // Piece 0 is the marker, and piece 1 holds the local header with the encryption bytes
    // appended, which the trailing 0xAB shows.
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
    // A 20-byte name makes the second central record 66 bytes (46 fixed bytes plus the name),
    // which no 40-byte disk can hold.
    ZipArchive archive = archiveOf({100, 100});
    archive.entries[1].name = std::string(20, 'n');
    for (const auto& c : cases)
        EXPECT_THROW(layoutVolumes(archive, noEncryption(archive), c.firstCapacity, c.capacity, noSignatures), BuildError) << c.why;
}

namespace {

// Every signature of spots (offsets in the entry's data) that the walk
// meets when it steps over the entry's data on the volumes after its header.
std::vector<uint64_t> signaturesTheWalkMeets(const std::vector<Volume>& volumes, const ZipEntry& entry,
                                             const std::vector<uint64_t>& spots)
{
    std::vector<uint64_t> met;
    // Volume 0 is skipped, and only volumes whose first piece lies inside the entry's data are
    // searched.
    for (size_t v = 1; v < volumes.size(); ++v) {
        const VolumePiece& first = volumes[v].pieces.front();
        if (!first.inputLength || first.inputOffset < entry.dataOffset ||
            first.inputOffset >= entry.dataOffset + entry.compressedSize)
            continue;
        for (uint64_t spot : spots) {
            uint64_t at = entry.dataOffset + spot;
            // A spot is met when its four bytes lie inside that first piece at a distance from the
            // piece's start that is a multiple of four; a piece starting at 1500 meets offset 1508
            // but not 1510.
            if (at >= first.inputOffset && at + 4 <= first.inputOffset + first.inputLength &&
                (at - first.inputOffset) % 4 == 0)
                met.push_back(spot);
        }
    }
    return met;
}

// Spots at from, from+5, ... as long as four bytes fit before `to`; everyFifthByte(2000, 5000)
// ends at 4995. A step of 5 covers every remainder mod 4.
std::vector<uint64_t> everyFifthByte(uint64_t from, uint64_t to)
{
    std::vector<uint64_t> spots;
    for (uint64_t spot = from; spot + 4 <= to; spot += 5) spots.push_back(spot);
    return spots;
}

}  // namespace

TEST(SpanLayout, DataThatRunsOnHoldsNoSignatureWhereTheWalkStepsOverIt)
{
    const struct {
        uint32_t size;
        std::vector<uint64_t> spots;
        uint64_t firstCapacity, capacity;
        size_t headerVolume;  // where the entry's local header lands
        const char* why;
    } cases[] = {
        {5000, everyFifthByte(2000, 5000), 900, 6000, 1, "\"PK\\1\\2x\" repeated: the entry moves to a disk of its own"},
        {3000, {872}, 900, 1000, 1, "one signature behind the natural cut: the next disk has a safe cut"},
        {3000, {700}, 900, 1000, 0, "a signature before the cut stays on the header's disk"},
        {3000, {865, 1867}, 900, 1003, 0, "a disk size no multiple of four: a cut a few bytes earlier works"},
        {3000, {}, 900, 1000, 0, "no signature: the cut of old"},
    };
    for (const auto& c : cases) {
        ZipArchive archive = archiveOf({100, c.size});
        std::vector<uint64_t> asked;
        // Records each offset it is asked about and checks that the whole length of the data is
        // searched.
        SignatureFinder finder = [&](uint64_t offset, uint64_t length) {
            asked.push_back(offset);
            EXPECT_EQ(length, c.size) << c.why;
            return offset == archive.entries[1].dataOffset ? c.spots : std::vector<uint64_t>();
        };
        std::vector<Volume> volumes = layoutVolumes(archive, noEncryption(archive), c.firstCapacity, c.capacity, finder);
        // The 100-byte first entry ends on disk 1, so only the second entry's data is searched.
        EXPECT_EQ(asked, std::vector<uint64_t>{archive.entries[1].dataOffset}) << c.why << ": only data that runs on";
        EXPECT_EQ(signaturesTheWalkMeets(volumes, archive.entries[1], c.spots), std::vector<uint64_t>()) << c.why;
        size_t headerVolume = 0;
        for (size_t v = 0; v < volumes.size(); ++v)
            for (const VolumePiece& piece : volumes[v].pieces)
                if (piece.inputLength && piece.inputOffset == archive.entries[1].dataOffset) headerVolume = v;
        EXPECT_EQ(headerVolume, c.headerVolume) << c.why;
        for (size_t v = 0; v < volumes.size(); ++v)
            EXPECT_LE(volumes[v].size, v == 0 ? c.firstCapacity : c.capacity) << c.why;
    }
}

TEST(SpanLayout, DataWithSignaturesWhereverADiskCouldEndIsRefusedByName)
{
    // With signatures every five bytes from offset 0 and disks of 1000, no cut in the 3000 bytes
    // avoids them, so the layout must throw.
    ZipArchive archive = archiveOf({100, 3000});
    archive.entries[1].name = "data/second.bin";
    SignatureFinder finder = [&](uint64_t offset, uint64_t) {
        return offset == archive.entries[1].dataOffset ? everyFifthByte(0, 3000) : std::vector<uint64_t>();
    };
    try {
        layoutVolumes(archive, noEncryption(archive), 900, 1000, finder);
        FAIL() << "no refusal";
    } catch (const BuildError& error) {
        // The refusal must name the entry by its path.
        EXPECT_NE(std::string(error.what()).find("entry \"data/second.bin\": its data holds zip signatures"),
                  std::string::npos)
            << error.what();
    }
}
