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

// capacity: archive bytes a disk holds; firstCapacity: those of disk 1,
// where the self-extractor takes its share. Throws BuildError when a record
// cannot fit a disk. encryptionHeaders: the first 12 data bytes of each
// encrypted entry, which must lie on the volume of its local header.
std::vector<Volume> layoutVolumes(const ZipArchive& archive, const std::vector<std::vector<uint8_t>>& encryptionHeaders,
                                  uint64_t firstCapacity, uint64_t capacity);

// "PKBACK# 001" for disk 1.
std::string diskLabel(unsigned disk);

// Builds the set below the folder of options.output: DIR/disk1, DIR/disk2 ...
// Returns the disk folders in order.
std::vector<std::string> buildSpannedSet(const BuildOptions& options);
