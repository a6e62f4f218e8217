// LZMA decoder for zip method 14. Pulls input through nextByte and hands its
// output through its window to EntryOutput (stream_ends.h), like inflate.
// One global decoder; its probabilities are static, its window is the
// caller's block of lzmaWindowSize bytes, set in lzmaWindow for one entry.
#pragma once
#include <stdint.h>

const int LZMA_DECODE_OK = 0;
// Also: the input ended early, a distance reaches before the output or past
// the dictionary, a match runs past the entry's size, output or input goes
// on past the stream's end.
const int LZMA_DECODE_BAD_DATA = 1;
const int LZMA_DECODE_BAD_HEADER = 2;  // properties of another size than 5, or out of range

// The zip header in front of the stream: version (2 bytes), size of the
// properties (2 bytes, little-endian), then the properties: the lc/lp/pb byte
// and the dictionary size (4 bytes, little-endian).
const unsigned LZMA_ZIP_HEADER_SIZE = 4;
const unsigned LZMA_PROPERTIES_SIZE = 5;
// Most literal context and position bits together: the literal probabilities
// are sized for this.
const unsigned LZMA_MAX_LC_PLUS_LP = 4;
// Dictionaries smaller than this work as this size.
const uint32_t LZMA_MIN_DICTIONARY = 4096;

struct LzmaProperties {
    unsigned literalContextBits;   // lc, 0 to 8
    unsigned literalPositionBits;  // lp, 0 to 4
    unsigned positionBits;         // pb, 0 to 4
    uint32_t dictionarySize;       // as declared
};

// The window of the entry being decoded: lzmaWindowSize bytes.
extern unsigned char* lzmaWindow;

// Reads the zip header and the properties through nextByte. Result LZMA_DECODE_OK,
// LZMA_DECODE_BAD_DATA when the input ends inside them, else LZMA_DECODE_BAD_HEADER.
int readLzmaHeader(LzmaProperties* properties);

// The window an entry of outputSize bytes needs: min(dictionary, size), at
// least one byte; no valid distance reaches further back.
uint32_t lzmaWindowSize(const LzmaProperties& properties, uint64_t outputSize);

// Decodes one stream of exactly outputSize bytes. Without an announced end
// marker it ends when the size is reached; with one, or when the input holds
// more there, an end marker must follow at exactly that point. Either way the
// input must end with the stream. Result LZMA_DECODE_OK or LZMA_DECODE_BAD_DATA; window
// bytes since the last hand-on are then not handed on.
int decodeLzmaStream(const LzmaProperties& properties, uint64_t outputSize, bool endMarkerAnnounced);
