// Raw deflate (RFC 1951) decoder. Pulls input through nextByte and hands its
// output through the 32 KiB window to EntryOutput (stream_ends.h).
// One global decoder; never more than one stream in progress.
#pragma once
#include <stdint.h>

const unsigned WINDOW_SIZE = 32768;
// The window block: WINDOW_SIZE bytes of history plus 8 bytes of slack that
// the match copy may overrun by whole words.
const unsigned WINDOW_ALLOCATION = 32776;

const int INFLATE_OK = 0;
const int INFLATE_BAD_DATA = 1;   // also: the input ended before the final block did
const int INFLATE_BAD_BLOCK = 2;  // block type 3, or an over-subscribed code

// The sliding window: WINDOW_ALLOCATION zero-filled bytes, allocated once by
// start-up and never cleared between streams.
extern unsigned char* inflateWindow;

// Decodes one stream to its final block. The caller sets up the input and the
// output (file mode or memory mode) first. Result INFLATE_OK, or the first
// failure; window bytes since the last flush are then not handed on.
int decodeStream();

// One entry of a lookup table. op: 0 to 13 a length or distance code (value
// is the base, op extra bits follow); 15 end of block; 16 a literal (value is
// the byte, or the symbol of the code length code); 16 + n a link to the
// sub-table `next`, indexed by the next n bits; 99 an invalid code. bits: the
// bits this entry accounts for at its table level. The first entry of every
// table block is a header whose `next` chains the blocks of one code.
struct DecodeTableEntry {
    uint8_t op;
    uint8_t bits;
    union {
        uint16_t value;
        DecodeTableEntry* next;
    };
};

const uint8_t OP_END_OF_BLOCK = 15;
const uint8_t OP_LITERAL = 16;
const uint8_t OP_INVALID = 99;

// Builds the lookup tables of a canonical code from its lengths (each 0 to
// 15). Symbols below simpleCount are literals (below 256) or the end of
// block; symbol k from simpleCount on gets op extras[k - simpleCount] and
// value bases[k - simpleCount]. *width is the asked first-level width and
// comes back clamped between the shortest and longest length. Result 0 (a
// complete code, no code at all: *table null, or a single one-bit code),
// INFLATE_BAD_DATA (another incomplete code: tables built all the same), or
// INFLATE_BAD_BLOCK (over-subscribed: nothing built). Out of memory: the
// code's blocks and the tables of the block in progress are released, then
// reportNoMemory.
int buildDecodeTable(const uint16_t* lengths, unsigned count, unsigned simpleCount,
                     const uint16_t* bases, const uint16_t* extras, DecodeTableEntry** table,
                     unsigned* width);
// Frees every block of a code, given its first-level table (null allowed).
void freeDecodeTables(DecodeTableEntry* table);

// Hands `count` bytes (at most WINDOW_SIZE) from the window's start to the
// output, flushing each time the output buffer reaches IO_CHUNK_SIZE.
void flushWindow(uint16_t count);

// Supplied by the program that links the decoder (the stub: LocalAlloc and a
// "not enough memory" box that unwinds; native tests: the C heap).
void* allocateDecodeTable(unsigned bytes);  // zero-filled, or null
void releaseDecodeTable(void* block);
[[noreturn]] void reportNoMemory();
