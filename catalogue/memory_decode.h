// Memory mode of the entry decoder: unpacks a whole raw deflate block from
// memory into a zero-filled destination of `capacity` bytes and returns the
// decoder's result (INFLATE_OK when the stream ended well). Nothing is written
// past the destination's end.
#pragma once

int decodeIntoMemory(const unsigned char* packed, unsigned length, unsigned char* destination,
                     unsigned capacity);
