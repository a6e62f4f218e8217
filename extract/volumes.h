// Spanned sets: one volume file per removable disk, each disk known by its
// volume label. The drive is always that of the running file.
#pragma once
#include <stdint.h>

// Number of the disk whose volume is open; the next one is currentDisk + 1.
extern uint16_t currentDisk;

// Closes the open volume, makes sure disk `disk` is in the drive (asking the
// user as long as it is not) and opens its volume, ".EXE" or ".ZIP", at
// offset 0 in archiveInput.file. Abort and Cancel unwind with UNWIND_FAIL;
// a volume file that cannot be opened is the header-corrupt error.
void switchToDisk(uint16_t disk, bool exeExtension);
