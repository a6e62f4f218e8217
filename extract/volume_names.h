// The names of a spanned set: the number a disk's volume label carries, and
// the file that holds a volume. Pure text work, so it is tested natively.
#pragma once
#include <stdint.h>
#include "extract_state.h"

const uint16_t NO_USABLE_LABEL = 0xFFFF;
// The path with its extension replaced, or appended when the name has none.
const unsigned VOLUME_PATH_SIZE = NAME_BUFFER_SIZE + 4;

// "PKBACK#", then somewhere a space or a dot, then the number's digits after
// whatever else comes first: "PKBACK# 001" is 1, "PKBACK#.002" is 2,
// "PKBACK# A03" is 3. NO_USABLE_LABEL for any other label, and for one with
// no digit after the space or dot. The number is cut to 16 bits.
uint16_t diskNumberFromLabel(const char* label);

// Where the extension of path's last component begins (its "."), or
// length when the name has none.
unsigned extensionStart(const char* path, unsigned length);

// path with the extension of its last component replaced by ".EXE" (exe set)
// or ".ZIP", into destination (VOLUME_PATH_SIZE bytes). A path is at most
// NAME_BUFFER_SIZE - 1 bytes; a longer one is cut first.
void makeVolumePath(char* destination, const char* path, bool exe);
