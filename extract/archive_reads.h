// Reads and skips straight on the archive file, outside ArchiveInput.
// Supplied by entry_input.cpp in the stub; the native tests supply doubles.
#pragma once
#include <stdint.h>

// Reads count bytes; fewer is the read error with the given code.
void readArchive(void* destination, unsigned count, int errorCode);
// Moves forward count bytes from the current position.
void skipArchive(uint32_t count);
// Reads count bytes of the current entry's data past ArchiveInput, as a
// refill would: in a spanned set across a change of volume. Read error 2
// when they do not all arrive.
void readEntryData(void* destination, unsigned count);
