// The two ends of every decoding: nextByte feeds the compressed bytes, either
// refilled from the archive (file mode) or straight from a packed block in
// memory (memory mode); flushOutput hands on each full output buffer.
#pragma once
#include "extract_state.h"
#include "../decode/stream_ends.h"

// Supplied by the program that links the extraction engine (the stub:
// entry_input.cpp and the entry output; the native tests: doubles).
//
// Reads the next chunk of the current entry (at most IO_CHUNK_SIZE bytes)
// into archiveInput.buffer, points cursor at it and sets available to the
// bytes got minus the one nextByte is about to take. Returns the bytes got;
// 0 (with available 0) at the entry's end.
uint32_t refillInput();
// File mode flush: progress, CRC over the buffer, write, busy pump; then
// cursor back to the buffer's start and count 0.
void flushOutputToFile();

// Unpacks a raw deflate block from memory into a zero-filled destination of
// `capacity` bytes (memory mode) and returns decodeStream's result. Nothing is
// written past the destination's end. Afterwards memory mode is off and the
// input is empty.
int decodeIntoMemory(const unsigned char* packed, unsigned length, unsigned char* destination,
                     unsigned capacity);
