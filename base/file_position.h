// Positions in the files the stub reads, 64 bits wide wherever it runs: the
// one place that moves a file. SetFilePointer takes the high part on the NT
// family; Windows 95, 98 and Me hold no file of 4 GiB or more (FAT32), and
// start-up refuses a self-extractor that would need one there. The names are
// those of the file-system layer that is to take the stub's file calls, so
// that this module folds into it unchanged.
#pragma once
#include <stdint.h>

// A position or a distance in a file.
typedef int64_t FilePosition;
const FilePosition SEEK_FAILED = -1;

enum SeekOrigin { FS_FROM_START = 0, FS_FROM_CURRENT = 1, FS_FROM_END = 2 };

// Moves the file (a handle of the _l* calls) by distance from origin; the
// new position from the file's start, or SEEK_FAILED.
FilePosition seekFile(int file, FilePosition distance, SeekOrigin origin);
