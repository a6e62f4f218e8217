// Positions in the files the stub reads, 64 bits wide wherever it runs: the
// one place that moves a file. SetFilePointer takes the high part on the NT
// family; Windows 95, 98 and Me hold no file of 4 GiB or more (FAT32), and
// start-up refuses a self-extractor that would need one there.
#pragma once
#include <stdint.h>

typedef uint64_t FilePosition;

// Moves the file (a handle of the _l* calls) to position from its start;
// false when it cannot go there.
bool seekFile(int file, FilePosition position);
// Moves the file forward by distance from where it is. A move that cannot
// be made (too far for the system) ends at the file's end instead, where the
// next read comes up short as after any move past the end; never backwards.
void skipFile(int file, uint64_t distance);
// The file's size; false when it cannot be had.
bool fileSize(int file, FilePosition* size);
