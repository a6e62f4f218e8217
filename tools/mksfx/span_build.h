// A self-extractor spread over removable disks: one folder per disk, each
// holding at most the disk's size. Volume 1 starts with the spanning marker;
// every record stays whole on one volume and only entry data runs on to the
// next, so the stub can read the set front to back, changing disk at each
// volume end. Renamed NAME.z01 ... NAME.zip (with the stub's bytes cut from
// the first in .EXE mode), the volumes are an ordinary split zip.
#pragma once
#include "sfx_build.h"
#include "zip_reader.h"
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

const uint64_t FLOPPY_DISK_SIZE = 1457664;  // a 1.44 MB floppy

// One piece of a volume: bytes made here, or a range copied from the input.
struct VolumePiece {
    std::vector<uint8_t> bytes;
    uint64_t inputOffset = 0;
    uint64_t inputLength = 0;
};

struct Volume {
    std::vector<VolumePiece> pieces;
    uint64_t size = 0;  // archive bytes on this volume
};

// Where zip signatures (any of the five the stub knows) start among the
// `length` input bytes at `offset`: offsets from there, ascending, each with
// its four bytes inside the range.
using SignatureFinder = std::function<std::vector<uint64_t>(uint64_t offset, uint64_t length)>;

// capacity: archive bytes a disk holds; firstCapacity: those of disk 1,
// where the self-extractor takes its share. Throws BuildError when a record
// cannot fit a disk, or when an entry's data cannot be cut anywhere without
// a signature the stub's walk would take for a record (findSignatures looks
// into the data that runs on to a later disk). encryptionHeaders: the first
// 12 data bytes of each encrypted entry, which must lie on the volume of its
// local header.
std::vector<Volume> layoutVolumes(const ZipArchive& archive, const std::vector<std::vector<uint8_t>>& encryptionHeaders,
                                  uint64_t firstCapacity, uint64_t capacity, const SignatureFinder& findSignatures);

// The SignatureFinder that reads the input.
std::vector<uint64_t> findSignaturesIn(const InputFile& input, uint64_t offset, uint64_t length);

// "PKBACK# 001" for disk 1.
std::string diskLabel(unsigned disk);

// Builds the set below the folder of options.output: DIR/disk1, DIR/disk2 ...
// Returns the disk folders in order.
std::vector<std::string> buildSpannedSet(const BuildOptions& options);
