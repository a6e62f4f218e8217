// Raw deflate (RFC 1951) decoder. Pulls input through nextByte and the input
// buffer, and hands its output through its window to EntryOutput
// (stream_ends.h). One global decoder; never more than one stream in
// progress. Its tables are static: decoding allocates nothing.
#pragma once
#include <stdint.h>

// The most history a distance reaches back.
const unsigned WINDOW_SIZE = 32768;
// The window block: WINDOW_SIZE bytes of history followed by room for new
// output, which is handed on when nearly full; the last WINDOW_SIZE bytes
// then move down to the start. The room is three times the history, so that
// the move costs a third of a copy of the output and never overlaps itself.
const unsigned WINDOW_ALLOCATION = 4 * WINDOW_SIZE + 1024;

const int INFLATE_OK = 0;
// Also: the input ended before the final block did, or a distance reaches
// back past the start of the stream.
const int INFLATE_BAD_DATA = 1;
const int INFLATE_BAD_BLOCK = 2;  // block type 3, or an over-subscribed code

// The window: WINDOW_ALLOCATION bytes, allocated once by start-up. Nothing
// of one stream is visible to the next.
extern unsigned char* inflateWindow;

// Decodes one stream to its final block. The caller sets up the input and the
// output (file mode or memory mode) first. Result INFLATE_OK, or the first
// failure; window bytes since the last hand-on are then not handed on.
int decodeStream();
// After decodeStream returned INFLATE_OK: whole input bytes it fetched behind
// the stream's end and did not use. 0 with an empty input means the stream
// ended exactly where its input did.
unsigned unusedInputBytes();

// A table entry, one 32-bit word:
//   bits 0-7    bits to drop: code length plus extra bits (a link: the
//               first-level width)
//   bits 8-11   the code length alone at its level (a link: the sub-table's
//               width)
//   bits 12-15  flags below
//   bits 16-31  the value: a literal byte, a base length or distance, a
//               code length symbol, or a link's sub-table start
// so that value + extra = base + ((bits before the drop) & low-mask(drop))
// >> code length.
const uint32_t ENTRY_SUBTABLE = 0x1000;
const uint32_t ENTRY_END_OF_BLOCK = 0x2000;
// A link, the end of block or an invalid code: every entry the hot path
// does not handle directly.
const uint32_t ENTRY_EXCEPTIONAL = 0x4000;
const uint32_t ENTRY_LITERAL = 0x8000;
const uint32_t ENTRY_INVALID = ENTRY_EXCEPTIONAL;

// First-level widths of the literal/length and distance tables, and the most
// entries a complete code of up to 288 (32) symbols and 15 bits needs with
// them, sub-tables included.
const unsigned LITERAL_TABLE_BITS = 11;
const unsigned DISTANCE_TABLE_BITS = 8;
const unsigned LITERAL_TABLE_ENTRIES = 2342;
const unsigned DISTANCE_TABLE_ENTRIES = 402;

// Gives a symbol's entry without its length: flags, value, extra bits.
typedef uint32_t (*SymbolEntry)(unsigned symbol);

// Builds the table of a canonical code from its lengths (each 0 to 15). The
// first level is tableBits wide; longer codes go through one level of
// sub-tables behind it in the same array of `capacity` entries. Every index of every table gets an entry. Result
// INFLATE_OK for a complete code, a code with no lengths at all (every entry
// invalid) and a lone one-bit code (its other pattern invalid);
// INFLATE_BAD_BLOCK for an over-subscribed code (nothing built);
// INFLATE_BAD_DATA for any other incomplete code, which is built (leftover
// patterns invalid) only when it needs no sub-table.
int buildDecodeTable(const uint8_t* lengths, unsigned count, SymbolEntry symbolEntry,
                     unsigned tableBits, uint32_t* table, unsigned capacity);
