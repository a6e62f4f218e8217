// Reads and skips on the archive file for the walker, outside ArchiveInput's
// hand-out of an entry's data. Supplied by entry_input.cpp in the stub; the
// native tests supply doubles of what they use.
#pragma once
#include <stdint.h>

// Reads count bytes; fewer is the read error with the given code.
void readArchive(void* destination, unsigned count, int errorCode);
// Reads count bytes; false when the file ends first (the bytes it gave are
// used up all the same).
bool readArchiveBytes(void* destination, unsigned count);
// Moves forward count bytes from the current position.
void skipArchive(uint64_t count);
// Reads count bytes of the current entry's data past ArchiveInput, as a
// refill would: in a spanned set across a change of volume. Read error 2
// when they do not all arrive.
void readEntryData(void* destination, unsigned count);
// Moves to offset from the file's start; false when the file cannot go there.
bool seekArchive(uint64_t offset);
// Forgets the bytes read ahead: the archive file was closed or replaced.
void dropReadAhead();
