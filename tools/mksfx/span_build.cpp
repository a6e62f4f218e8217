#include "span_build.h"
#include "build_error.h"
#include "entry_checks.h"
#include "file_io.h"
#include "le_bytes.h"
#include "platform.h"
#include "zip_rewrite.h"
#include "base/stub_header.h"
#include <algorithm>
#include <cstdio>
#include <memory>

const unsigned SPANNING_MARKER_SIZE = 4;
// The walk steps over the data of an entry it does not write four bytes at
// a time once it has crossed into a new volume: the data there must end on
// a multiple of four from the volume's start, or the next signature is missed,
// and no four-byte step inside it may meet a signature, or the walk takes
// entry data for a record.
const uint64_t WALK_STEP = 4;
static_assert(WALK_STEP == SIGNATURE_BYTES, "the walk reads one signature per step");

const uint32_t WALK_SIGNATURES[] = {ZIP_LOCAL_SIGNATURE, ZIP_CENTRAL_SIGNATURE, ZIP_END_SIGNATURE,
                                    ZIP_DESCRIPTOR_SIGNATURE, ZIP_SINGLE_VOLUME_SIGNATURE};

// The volumes as they are filled, front to back.
struct SpanLayout {
    std::vector<Volume> volumes;
    uint64_t firstCapacity;
    uint64_t capacity;
};

static uint64_t roomLeft(const SpanLayout& layout)
{
    uint64_t capacity = layout.volumes.size() == 1 ? layout.firstCapacity : layout.capacity;
    return capacity - layout.volumes.back().size;
}

static void putBytes(SpanLayout& layout, const std::vector<uint8_t>& bytes)
{
    Volume& volume = layout.volumes.back();
    volume.pieces.push_back(VolumePiece{bytes, 0, 0});
    volume.size += bytes.size();
}

static void putInputRange(SpanLayout& layout, uint64_t offset, uint64_t length)
{
    if (length == 0) return;
    Volume& volume = layout.volumes.back();
    volume.pieces.push_back(VolumePiece{{}, offset, length});
    volume.size += length;
}

static BuildError tooSmall(const std::string& what, uint64_t size)
{
    return BuildError("the disk size is too small: " + what + " takes " + std::to_string(size) + " bytes");
}

// A record never crosses a volume end: it starts the next volume instead.
static void putWhole(SpanLayout& layout, const std::vector<uint8_t>& record, const std::string& what)
{
    if (record.size() > roomLeft(layout)) {
        if (record.size() > layout.capacity) throw tooSmall(what, record.size());
        layout.volumes.emplace_back();
    }
    putBytes(layout, record);
}

// Whether the walk, stepping over data cut after its first `firstPart`
// bytes, meets no signature on the later volumes, where it reads from each
// volume's start in steps of four. spots: where signatures start in the data.
static bool walkMeetsNoSignature(const std::vector<uint64_t>& spots, uint64_t firstPart, uint64_t capacity)
{
    for (auto spot = std::lower_bound(spots.begin(), spots.end(), firstPart); spot != spots.end(); ++spot) {
        uint64_t inVolume = (*spot - firstPart) % capacity;
        if (inVolume % WALK_STEP == 0 && inVolume + SIGNATURE_BYTES <= capacity) return false;
    }
    return true;
}

// Bytes of `length` data bytes to put on a volume with `room` left so that
// the part on the volume where the data ends is a whole number of walk
// steps, or that volume is full, and the walk meets no signature in the
// part on later volumes: the first such cut at or below room, or -1.
static int64_t firstDataPart(uint64_t length, uint64_t room, uint64_t capacity, const std::vector<uint64_t>& spots)
{
    if (length <= room) return int64_t(length);
    for (uint64_t part = room + 1; part-- > 0;) {
        uint64_t tail = (length - part) % capacity;
        if (tail % WALK_STEP == 0 && walkMeetsNoSignature(spots, part, capacity)) return int64_t(part);
    }
    return -1;
}

static void putData(SpanLayout& layout, uint64_t offset, uint64_t length, int64_t firstPart)
{
    putInputRange(layout, offset, uint64_t(firstPart));
    offset += uint64_t(firstPart);
    length -= uint64_t(firstPart);
    while (length > 0) {
        layout.volumes.emplace_back();
        uint64_t part = length < layout.capacity ? length : layout.capacity;
        putInputRange(layout, offset, part);
        offset += part;
        length -= part;
    }
}

std::vector<uint64_t> findSignaturesIn(const InputFile& input, uint64_t offset, uint64_t length)
{
    const uint64_t CHUNK = 1 << 20;
    std::vector<uint64_t> spots;
    // Each chunk reads the three bytes after it too, for a signature across the cut.
    for (uint64_t at = 0; at + SIGNATURE_BYTES <= length; at += CHUNK) {
        uint64_t count = std::min(CHUNK + SIGNATURE_BYTES - 1, length - at);
        std::vector<uint8_t> bytes = readAt(input, offset + at, size_t(count));
        for (size_t i = 0; i + SIGNATURE_BYTES <= bytes.size() && i < CHUNK; ++i) {
            if (bytes[i] != 'P') continue;
            uint32_t word = readU32(&bytes[i]);
            if (std::find(std::begin(WALK_SIGNATURES), std::end(WALK_SIGNATURES), word) != std::end(WALK_SIGNATURES))
                spots.push_back(at + i);
        }
    }
    return spots;
}

// The data of an entry that runs on to a later volume: cut where the walk
// can step over it, starting it on a new volume when this one has no such cut.
static int64_t placeData(SpanLayout& layout, const std::vector<uint8_t>& head, uint64_t dataOffset,
                         uint64_t dataLength, const std::string& name, const SignatureFinder& findSignatures)
{
    if (head.size() > layout.capacity) throw tooSmall("the local header of \"" + name + "\"", head.size());
    uint64_t fitsNow = head.size() <= roomLeft(layout) ? roomLeft(layout) - head.size() : 0;
    std::vector<uint64_t> spots;
    if (dataLength > fitsNow) spots = findSignatures(dataOffset, dataLength);
    int64_t firstPart = head.size() <= roomLeft(layout)
                            ? firstDataPart(dataLength, fitsNow, layout.capacity, spots)
                            : -1;
    if (firstPart >= 0) return firstPart;
    layout.volumes.emplace_back();
    firstPart = firstDataPart(dataLength, layout.capacity - head.size(), layout.capacity, spots);
    if (firstPart < 0 && spots.empty()) throw tooSmall("the local header of \"" + name + "\"", head.size());
    if (firstPart < 0)
        throw BuildError("entry \"" + name + "\": its data holds zip signatures wherever a disk of this size "
                         "could end inside it, and a self-extractor would take them for records; "
                         "try another --span SIZE");
    return firstPart;
}

std::vector<Volume> layoutVolumes(const ZipArchive& archive, const std::vector<std::vector<uint8_t>>& encryptionHeaders,
                                  uint64_t firstCapacity, uint64_t capacity, const SignatureFinder& findSignatures)
{
    SpanLayout layout{{Volume{}}, firstCapacity, capacity};
    std::vector<uint8_t> marker;
    appendU32(marker, ZIP_DESCRIPTOR_SIGNATURE);
    if (marker.size() > firstCapacity) throw tooSmall("the self-extractor and the spanning marker", SPANNING_MARKER_SIZE);
    putBytes(layout, marker);

    // A set keeps the plain end record: its directory counts its entries in 16 bits.
    if (archive.entries.size() >= ZIP64_MARK_16)
        throw BuildError("a spanned set holds at most 65534 entries; the archive holds " +
                         std::to_string(archive.entries.size()));
    std::vector<uint32_t> localOffsets;
    std::vector<uint16_t> localDisks;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const ZipEntry& entry = archive.entries[i];
        // The header, its name and extra field and an encryption header are read
        // without a change of volume: they stay together.
        std::vector<uint8_t> head = localRecordHeader(entry);
        head.insert(head.end(), encryptionHeaders[i].begin(), encryptionHeaders[i].end());
        uint64_t dataOffset = entry.dataOffset + encryptionHeaders[i].size();
        uint64_t dataLength = entry.compressedSize - encryptionHeaders[i].size();
        std::string name = printableName(entry);
        if (i == 0 && head.size() > roomLeft(layout))
            throw tooSmall("the self-extractor and the local header of \"" + name + "\"", head.size());
        int64_t firstPart = placeData(layout, head, dataOffset, dataLength, name, findSignatures);
        localDisks.push_back(uint16_t(layout.volumes.size() - 1));
        localOffsets.push_back(uint32_t(layout.volumes.back().size));
        putBytes(layout, head);
        putData(layout, dataOffset, dataLength, firstPart);
        if (keepsDescriptor(entry)) putWhole(layout, dataDescriptor(entry), "a data descriptor");
    }

    uint16_t centralDisk = 0;
    uint32_t centralOffset = 0;
    uint64_t centralSize = 0;
    uint16_t entriesHere = 0;
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        std::vector<uint8_t> record = centralRecord(archive.entries[i], localOffsets[i], localDisks[i]);
        size_t before = layout.volumes.size();
        putWhole(layout, record, "a central directory record");
        if (layout.volumes.size() != before) entriesHere = 0;
        if (i == 0) {
            centralDisk = uint16_t(layout.volumes.size() - 1);
            centralOffset = uint32_t(layout.volumes.back().size - record.size());
        }
        ++entriesHere;
        centralSize += record.size();
    }
    size_t before = layout.volumes.size();
    std::vector<uint8_t> sizing = endRecord(0, 0, 0, archive.comment);
    putWhole(layout, sizing, "the end record");
    if (layout.volumes.size() != before) entriesHere = 0;
    // The end record is put once for its place, then written with its fields.
    Volume& last = layout.volumes.back();
    uint16_t lastDisk = uint16_t(layout.volumes.size() - 1);
    if (archive.entries.empty()) {
        centralDisk = lastDisk;
        centralOffset = uint32_t(last.size - sizing.size());
    }
    last.pieces.back().bytes = endRecord(uint16_t(archive.entries.size()), uint32_t(centralSize), centralOffset,
                                         archive.comment, EndRecordDisks{lastDisk, centralDisk, entriesHere});
    if (layout.volumes.size() > 0xFFFF) throw BuildError("the set would need more than 65535 disks");
    return layout.volumes;
}

std::string diskLabel(unsigned disk)
{
    char label[32];
    std::snprintf(label, sizeof label, "PKBACK# %03u", disk);
    return label;
}

// The name the stub asks for a .ZIP volume: the self-extractor's, with ".ZIP".
static std::string zipVolumeName(const std::string& exeName)
{
    size_t dot = exeName.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? exeName : exeName.substr(0, dot)) + ".ZIP";
}

static void writeVolume(OutputFile& output, const InputFile& input, const Volume& volume)
{
    for (const VolumePiece& piece : volume.pieces) {
        if (piece.inputLength) copyRange(output, input, piece.inputOffset, piece.inputLength);
        else writeBytes(output, piece.bytes);
    }
}

std::vector<std::string> buildSpannedSet(const BuildOptions& options)
{
    BuildInput build;
    prepareBuild(options, build);
    const ZipArchive& archive = build.archive;
    InputFile& input = build.input;

    std::vector<std::vector<uint8_t>> encryptionHeaders;
    for (const ZipEntry& entry : archive.entries) {
        unsigned headerSize = encryptionHeaderSize(entry);
        encryptionHeaders.push_back(headerSize && entry.compressedSize >= headerSize
                                        ? readAt(input, entry.dataOffset, headerSize)
                                        : std::vector<uint8_t>());
    }

    uint64_t prefixSize = build.stub.bytes.size() + build.settingsBlock.size();
    if (prefixSize >= options.spanSize)
        throw tooSmall("the self-extractor itself", prefixSize);
    std::vector<Volume> volumes = layoutVolumes(
        archive, encryptionHeaders, options.spanSize - prefixSize, options.spanSize,
        [&input](uint64_t offset, uint64_t length) { return findSignaturesIn(input, offset, length); });

    bool exeVolumes = build.flags & SFX_VOLUMES_EXE;
    std::vector<uint8_t> prefix = makeSfxPrefix(build.stub, build.settingsBlock, exeVolumes ? volumes[0].size : 0, 0,
                                                build.totalUncompressed, build.flags);

    std::string folder = parentPath(options.output);
    std::string exeName = lastComponent(options.output);
    std::vector<std::string> disks;
    std::vector<std::unique_ptr<OutputFile>> files;
    for (size_t i = 0; i < volumes.size(); ++i) {
        std::string disk = joinPath(folder, "disk" + std::to_string(i + 1));
        createFolders(disk);
        disks.push_back(disk);
        if (i == 0 && !exeVolumes) {
            files.push_back(std::make_unique<OutputFile>());
            createOutput(*files.back(), joinPath(disk, exeName));
            writeBytes(*files.back(), prefix);
        }
        files.push_back(std::make_unique<OutputFile>());
        OutputFile& file = *files.back();
        createOutput(file, joinPath(disk, exeVolumes ? exeName : zipVolumeName(exeName)));
        if (i == 0 && exeVolumes) writeBytes(file, prefix);
        writeVolume(file, input, volumes[i]);
    }
    for (auto& file : files) commitOutput(*file);
    return disks;
}
