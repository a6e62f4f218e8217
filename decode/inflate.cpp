#include "inflate.h"
#include "stream_ends.h"
#include "../base/bytes.h"

unsigned char* inflateWindow;

// The next bit of the stream is bit 0. One machine word: 32 bits in the stub,
// 64 natively; every margin below is derived from its width. A native build
// for testing may ask for the stub's width.
#ifdef INFLATE_BIT_BUFFER_32
typedef uint32_t BitBuffer;
#else
typedef uintptr_t BitBuffer;
#endif
const unsigned BIT_BUFFER_BITS = sizeof(BitBuffer) * 8;
typedef BitBuffer __attribute__((may_alias, aligned(1))) UnalignedWord;
const unsigned WORD_SIZE = sizeof(BitBuffer);

const unsigned MAX_CODE_BITS = 15;
const unsigned MAX_LENGTH_EXTRA_BITS = 5;
const unsigned MAX_DISTANCE_EXTRA_BITS = 13;
const unsigned MAX_MATCH = 258;
const unsigned LITERAL_LENGTH_CODES = 288;  // 286 and 287 are invalid codes
const unsigned MAX_LITERAL_LENGTH_CODES = 286;
const unsigned MAX_DISTANCE_CODES = 30;
const unsigned CODE_LENGTH_CODES = 19;
const unsigned MAX_CODE_LENGTH_BITS = 7;

const unsigned CODE_LENGTH_TABLE_ENTRIES = 1u << MAX_CODE_LENGTH_BITS;

// The output buffer ends here; new output is handed on and the history moved
// down once a match might no longer fit below it.
const unsigned OUTPUT_LIMIT = WINDOW_ALLOCATION;
static_assert(OUTPUT_LIMIT - 2 * WINDOW_SIZE >= WINDOW_SIZE / 32, "room for a match past the history");

// The fast loop checks once per item that the input holds FAST_INPUT_MARGIN
// bytes and that the output has room for a whole match plus the two words a
// copy may overrun it by. Between two checks it refills at most four times
// (for the next code, before a distance, after a distance link, for the code
// after a match), each reading one word and moving on at most WORD_SIZE - 1
// bytes: the last read ends within three moves and a word.
const unsigned FAST_INPUT_MARGIN = 4 * WORD_SIZE;
static_assert(3 * (WORD_SIZE - 1) + WORD_SIZE <= FAST_INPUT_MARGIN, "input margin");
const unsigned FAST_OUTPUT_MARGIN = MAX_MATCH + 2 * WORD_SIZE;
// Where the output is handed on and the history moved down: past it, a
// match may no longer fit. What is moved (the history and at most
// OUTPUT_LIMIT - SLIDE_MARK bytes after it) never overlaps where it goes.
const unsigned SLIDE_MARK = OUTPUT_LIMIT - FAST_OUTPUT_MARGIN;
static_assert(SLIDE_MARK - WINDOW_SIZE >= WINDOW_SIZE + (OUTPUT_LIMIT - SLIDE_MARK),
              "slide without overlap");

// After a refill the buffer holds at least REFILLED_BITS bits, and every bit
// of the word is a true bit of the stream.
const unsigned REFILLED_BITS = BIT_BUFFER_BITS - 8;
// A length code with its extra bits, a link, then a sub-table code: 20 bits.
static_assert(MAX_CODE_BITS + MAX_LENGTH_EXTRA_BITS <= REFILLED_BITS, "length after one refill");
// A distance code (8 bits at the first level, 7 more behind a link) with its
// extra bits. A 32-bit buffer refills before the distance and after a link.
const bool REFILL_FOR_DISTANCE =
    MAX_CODE_BITS + MAX_LENGTH_EXTRA_BITS + MAX_CODE_BITS + MAX_DISTANCE_EXTRA_BITS > REFILLED_BITS;
static_assert(DISTANCE_TABLE_BITS + MAX_DISTANCE_EXTRA_BITS <= REFILLED_BITS &&
              MAX_CODE_BITS - DISTANCE_TABLE_BITS + MAX_DISTANCE_EXTRA_BITS <= REFILLED_BITS,
              "distance after one refill");

// Literals the fast loop takes after a literal without a refill: the first
// may have come through a sub-table, the others are first-level codes, and
// the next look-up still finds its bits.
const unsigned EXTRA_LITERALS =
    REFILLED_BITS < MAX_CODE_BITS + 2 * LITERAL_TABLE_BITS
        ? 0
        : (REFILLED_BITS - MAX_CODE_BITS - LITERAL_TABLE_BITS) / LITERAL_TABLE_BITS;
static_assert(EXTRA_LITERALS == 0 ||
                  MAX_CODE_BITS + (EXTRA_LITERALS + 1) * LITERAL_TABLE_BITS <= REFILLED_BITS,
              "literals after one refill");

static const uint8_t codeLengthOrder[CODE_LENGTH_CODES] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Literal/length symbols 257 to 285.
static const uint16_t lengthBase[29] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const uint8_t lengthExtra[29] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

static const uint16_t distanceBase[MAX_DISTANCE_CODES] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const uint8_t distanceExtra[MAX_DISTANCE_CODES] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The one decoder. paddingBits counts zero bits put into bitBuffer after the
// input had ended (look-ahead past the stream's last byte); they are always
// the top ones, and a drop that reaches into them means the stream ran dry.
// windowPos is where the next byte goes; the window holds the stream's
// output from max(0, windowPos - WINDOW_SIZE) on, and bytes from handedOn on
// are not handed on yet. The tables are static and rebuilt per block, except
// that consecutive fixed blocks keep theirs.
struct DecoderState {
    BitBuffer bitBuffer;
    unsigned bitCount;
    unsigned paddingBits;
    unsigned windowPos;
    unsigned handedOn;
    bool fixedTablesBuilt;
};

static DecoderState decoder;

// The code length table shares nothing with the other two: a dynamic block
// reads its lengths through it before it builds them.
static uint32_t literalTable[LITERAL_TABLE_ENTRIES];
static uint32_t distanceTable[DISTANCE_TABLE_ENTRIES];
static uint32_t codeLengthTable[CODE_LENGTH_TABLE_ENTRIES];

static inline BitBuffer lowMask(unsigned count)
{
    return (BitBuffer(1) << count) - 1;
}

// Entry n is 2^n - 1, for the drops of a length or distance entry (at most
// 15 + 13 bits): a load where a shift would tie up the count register.
static const uint32_t lowBitMasks[32] = {
    0x0, 0x1, 0x3, 0x7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF,
    0x3FFF, 0x7FFF, 0xFFFF, 0x1FFFF, 0x3FFFF, 0x7FFFF, 0xFFFFF, 0x1FFFFF, 0x3FFFFF,
    0x7FFFFF, 0xFFFFFF, 0x1FFFFFF, 0x3FFFFFF, 0x7FFFFFF, 0xFFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF,
    0x7FFFFFFF};

// ---------------------------------------------------------------------------
// Bits. A block operation works on a local copy of the bit state and stores
// it back when the block ends normally.

struct BitState {
    BitBuffer buffer;  // no bits set above `count`, except inside the fast loop
    unsigned count;
    unsigned padding;
};

static inline BitState loadBits()
{
    BitState bits = {decoder.bitBuffer, decoder.bitCount, decoder.paddingBits};
    return bits;
}

static inline void storeBits(const BitState& bits)
{
    decoder.bitBuffer = bits.buffer;
    decoder.bitCount = bits.count;
    decoder.paddingBits = bits.padding;
}

static inline unsigned lowBits(const BitState& bits, unsigned count)
{
    return unsigned(bits.buffer & lowMask(count));
}

// Makes at least `needed` (at most 16) bits available, one byte at a time.
// Past the input's end it adds zero bytes as padding, so a look-up near the
// end of a well-formed stream can still index its table.
static inline void fetchBits(BitState& bits, unsigned needed)
{
    while (bits.count < needed) {
        uint16_t byte = 0;
        if (!nextByte(&byte)) bits.padding += 8;
        bits.buffer |= BitBuffer(byte) << bits.count;
        bits.count += 8;
    }
}

// Drops `count` fetched bits. False when they reach into the padding: the
// stream has run dry and its meaning ends here.
static inline bool dropBits(BitState& bits, unsigned count)
{
    bits.buffer >>= count;
    bits.count -= count;
    return bits.count >= bits.padding;
}

// ---------------------------------------------------------------------------
// Tables.

static uint32_t literalLengthEntry(unsigned symbol)
{
    if (symbol < 256) return ENTRY_LITERAL | symbol << 16;
    if (symbol == 256) return ENTRY_EXCEPTIONAL | ENTRY_END_OF_BLOCK;
    symbol -= 257;
    if (symbol >= 29) return ENTRY_INVALID;
    return uint32_t(lengthBase[symbol]) << 16 | lengthExtra[symbol];
}

static uint32_t distanceEntry(unsigned symbol)
{
    if (symbol >= MAX_DISTANCE_CODES) return ENTRY_INVALID;
    return uint32_t(distanceBase[symbol]) << 16 | distanceExtra[symbol];
}

static uint32_t codeLengthEntry(unsigned symbol)
{
    return symbol << 16;
}

// The canonical code after `reversed`, both of `length` bits in stream order
// (RFC 1951 sends codes from their top bit, so the count carries downward).
// Moving on to length + 1 leaves the number as it is: the code gains a low 0.
static inline unsigned nextReversedCode(unsigned reversed, unsigned length)
{
    unsigned bit = 1u << (length - 1);
    while (reversed & bit) bit >>= 1;
    return (reversed & (bit - 1)) | bit;
}

// Writes `entry` at every index of a table of 2^width entries whose low
// `length` bits are `index`.
static inline void fillEntry(uint32_t* table, unsigned width, unsigned index, unsigned length,
                             uint32_t entry)
{
    for (; index < (1u << width); index += 1u << length) table[index] = entry;
}

int buildDecodeTable(const uint8_t* lengths, unsigned count, SymbolEntry symbolEntry,
                     unsigned tableBits, uint32_t* table, unsigned capacity)
{
    unsigned counts[MAX_CODE_BITS + 1] = {0};
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] > MAX_CODE_BITS) return INFLATE_BAD_BLOCK;
        ++counts[lengths[symbol]];
    }
    unsigned longest = MAX_CODE_BITS;
    while (longest > 0 && !counts[longest]) --longest;
    if (longest == 0) {
        fillEntry(table, tableBits, 0, 0, ENTRY_INVALID);
        return INFLATE_OK;
    }
    // Patterns of `longest` bits not yet taken by a code.
    int patternsLeft = 1;
    for (unsigned length = 1; length <= longest; ++length) {
        patternsLeft = 2 * patternsLeft - int(counts[length]);
        if (patternsLeft < 0) return INFLATE_BAD_BLOCK;
    }
    const unsigned bits = tableBits;
    int result = INFLATE_OK;
    if (patternsLeft > 0) {
        if (longest != 1) result = INFLATE_BAD_DATA;
        if (longest > bits) return result;
        table[0] = table[1] = ENTRY_INVALID;
    }

    // Symbols in canonical order: by length, then by symbol.
    uint16_t sorted[LITERAL_LENGTH_CODES];
    unsigned offsets[MAX_CODE_BITS + 1];
    unsigned placed = 0;
    for (unsigned length = 1; length <= longest; ++length) {
        offsets[length] = placed;
        placed += counts[length];
    }
    for (unsigned symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol]) sorted[offsets[lengths[symbol]]++] = uint16_t(symbol);

    // The first 2^length entries hold every code up to `length` bits; each
    // length places its codes once, then doubles the table by a copy, which
    // repeats every shorter code at its other indexes.
    unsigned reversed = 0;
    placed = 0;
    unsigned length = 1;
    for (; length <= bits; ++length) {
        for (unsigned k = 0; k < counts[length]; ++k) {
            table[reversed] = symbolEntry(sorted[placed++]) + (length << 8) + length;
            reversed = nextReversedCode(reversed, length);
        }
        if (length < bits) copyBytes(table + (1u << length), table, (1u << length) * sizeof *table);
    }

    // Longer codes: those that share their first `bits` bits are neighbours
    // in canonical order and get one sub-table, as wide as they need.
    unsigned nextFree = 1u << bits;
    unsigned prefix = ~0u;
    uint32_t* subTable = 0;
    unsigned subBits = 0;
    for (; length <= longest; ++length)
        for (unsigned k = 0; k < counts[length]; ++k) {
            if ((reversed & lowMask(bits)) != prefix) {
                prefix = unsigned(reversed & lowMask(bits));
                // Widen until the codes of this prefix fill the table: the
                // codes still to come are sorted, so those of this prefix
                // come first at each length.
                unsigned reach = length;
                int room = (1 << (length - bits)) - int(counts[length] - k);
                while (room > 0 && reach < longest) {
                    ++reach;
                    room = 2 * room - int(counts[reach]);
                }
                subBits = reach - bits;
                if (nextFree + (1u << subBits) > capacity) return INFLATE_BAD_DATA;
                table[prefix] = ENTRY_EXCEPTIONAL | ENTRY_SUBTABLE | nextFree << 16 | subBits << 8 | bits;
                subTable = table + nextFree;
                nextFree += 1u << subBits;
            }
            unsigned rest = length - bits;
            uint32_t entry = symbolEntry(sorted[placed++]) + (rest << 8) + rest;
            fillEntry(subTable, subBits, reversed >> bits, rest, entry);
            reversed = nextReversedCode(reversed, length);
        }
    return result;
}

// ---------------------------------------------------------------------------
// Output.

// Called once the output has passed SLIDE_MARK: hands on what is new up to
// the mark, and moves the WINDOW_SIZE bytes before the mark and those after
// it down to the window's start. The fast loop may pass the mark by more
// items than the careful one; handing on at the mark alone makes a stream's
// output leave in the same pieces, whichever loop decoded it (a damaged
// stream leaves the same bytes behind however its input arrived).
static unsigned slideWindow(unsigned position)
{
    putOutputBytes(inflateWindow + decoder.handedOn, SLIDE_MARK - decoder.handedOn);
    const unsigned moved = SLIDE_MARK - WINDOW_SIZE;
    copyBytes(inflateWindow, inflateWindow + moved, position - moved);
    decoder.handedOn = WINDOW_SIZE;
    return position - moved;
}

static inline unsigned makeRoom(unsigned position)
{
    return position > SLIDE_MARK ? slideWindow(position) : position;
}

// ---------------------------------------------------------------------------
// Blocks.

// Looks a code up, through its sub-table if it has one, and drops the code
// (not its extra bits). False on a code that reaches into the padding.
static inline bool lookUp(BitState& bits, const uint32_t* table, unsigned tableBits,
                          uint32_t* found)
{
    fetchBits(bits, tableBits);
    uint32_t entry = table[lowBits(bits, tableBits)];
    if (entry & ENTRY_SUBTABLE) {
        if (!dropBits(bits, tableBits)) return false;
        unsigned subBits = (entry >> 8) & 0xF;
        fetchBits(bits, subBits);
        entry = table[(entry >> 16) + lowBits(bits, subBits)];
    }
    *found = entry;
    return dropBits(bits, (entry >> 8) & 0xF);
}

// The extra bits of a length or distance entry whose code is dropped.
static inline bool takeExtra(BitState& bits, uint32_t entry, unsigned* value)
{
    unsigned extra = (entry & 0xFF) - ((entry >> 8) & 0xF);
    fetchBits(bits, extra);
    *value = (entry >> 16) + lowBits(bits, extra);
    return dropBits(bits, extra);
}

// Tops the buffer up to at least REFILLED_BITS bits with one word read from
// `in`, which must have a word behind it. Bits above the count are then the
// true next bits of the stream, so the next refill ORs the same values over
// them, and a look-up may peek at any bit of the word.
static inline void refillFast(BitBuffer& buffer, unsigned& count, const unsigned char*& in)
{
    buffer |= *reinterpret_cast<const UnalignedWord*>(in) << uint8_t(count);
    in += (BIT_BUFFER_BITS - 1 - uint8_t(count)) >> 3;
    count |= REFILLED_BITS;
}

static inline void copyWord(unsigned char* to, const unsigned char* from)
{
    *reinterpret_cast<UnalignedWord*>(to) = *reinterpret_cast<const UnalignedWord*>(from);
}

// Copies a match whose source lies inside the window and whose end leaves
// FAST_OUTPUT_MARGIN room: whole words, which may run up to two words past
// the match (nothing there is live). A distance below the word size advances
// both ends by the distance, so each store leaves `distance` right bytes
// and the next store rewrites the rest.
static inline void copyMatchFast(unsigned char* to, unsigned length, unsigned distance)
{
    unsigned char* const end = to + length;
    const unsigned char* from = to - distance;
    if (distance >= WORD_SIZE) {
        // Two words a turn: most matches take one turn.
        do {
            copyWord(to, from);
            copyWord(to + WORD_SIZE, from + WORD_SIZE);
            to += 2 * WORD_SIZE;
            from += 2 * WORD_SIZE;
        } while (to < end);
    } else if (distance == 1) {
        BitBuffer pattern = BitBuffer(to[-1]) * (~BitBuffer(0) / 0xFF);
        do {
            *reinterpret_cast<UnalignedWord*>(to) = pattern;
            *reinterpret_cast<UnalignedWord*>(to + WORD_SIZE) = pattern;
            to += 2 * WORD_SIZE;
        } while (to < end);
    } else {
        do {
            copyWord(to, from);
            to += distance;
            from += distance;
        } while (to < end);
    }
}

const int FAST_LOOP_LEFT = -1;

// Decodes items straight out of the input buffer, without end checks, while
// it holds FAST_INPUT_MARGIN bytes and the window has FAST_OUTPUT_MARGIN
// room; the caller makes sure both hold on entry. Returns FAST_LOOP_LEFT when
// it stops for lack of room, else the block's result.
static int decodeFast(BitState& state, unsigned& windowPos)
{
    // Locals whose address never escapes, so they stay in registers while
    // bytes are stored through the window pointer. Only the low byte of
    // `count` means anything here: it drops whole entries, whose low byte is
    // the bits they take.
    BitBuffer buffer = state.buffer;
    unsigned count = state.count;
    unsigned char* const window = inflateWindow;
    unsigned char* out = window + windowPos;
    unsigned char* const outLimit = window + SLIDE_MARK;
    const unsigned char* in = archiveInput.cursor;
    const unsigned char* const inLimit =
        in + (unsigned(archiveInput.available) - FAST_INPUT_MARGIN);
    const uint32_t* const literals = literalTable;
    const uint32_t* const distances = distanceTable;
    const BitBuffer literalMask = lowMask(LITERAL_TABLE_BITS);
    const BitBuffer distanceMask = lowMask(DISTANCE_TABLE_BITS);
    int result = FAST_LOOP_LEFT;

    refillFast(buffer, count, in);
    uint32_t entry = literals[buffer & literalMask];
    for (;;) {
        BitBuffer saved = buffer;
        unsigned drop = entry & 0xFF;
        buffer >>= drop;
        count -= entry;
        // Literals first: they are the most common entries.
        if (!(entry & ENTRY_LITERAL) && (entry & ENTRY_EXCEPTIONAL)) {
            if (!(entry & ENTRY_SUBTABLE)) {
                result = entry & ENTRY_END_OF_BLOCK ? INFLATE_OK : INFLATE_BAD_DATA;
                break;
            }
            entry = literals[(entry >> 16) + (buffer & lowMask((entry >> 8) & 0xF))];
            saved = buffer;
            drop = entry & 0xFF;
            buffer >>= drop;
            count -= entry;
            if (entry & ENTRY_EXCEPTIONAL) {
                result = entry & ENTRY_END_OF_BLOCK ? INFLATE_OK : INFLATE_BAD_DATA;
                break;
            }
        }
        if (entry & ENTRY_LITERAL) {
            *out++ = uint8_t(entry >> 16);
            // A wide buffer still holds two first-level literals after this
            // one, and the bits to look the next code up.
            for (unsigned more = 0; more < EXTRA_LITERALS; ++more) {
                entry = literals[buffer & literalMask];
                if (!(entry & ENTRY_LITERAL)) break;
                buffer >>= entry & 0xFF;
                count -= entry;
                *out++ = uint8_t(entry >> 16);
            }
        } else {
            unsigned length = (entry >> 16) + unsigned((saved & lowBitMasks[drop]) >> ((entry >> 8) & 0xF));
            if (REFILL_FOR_DISTANCE) refillFast(buffer, count, in);
            entry = distances[buffer & distanceMask];
            if (entry & ENTRY_EXCEPTIONAL) {
                if (!(entry & ENTRY_SUBTABLE)) {
                    result = INFLATE_BAD_DATA;
                    break;
                }
                buffer >>= entry & 0xFF;
                count -= entry;
                if (REFILL_FOR_DISTANCE) refillFast(buffer, count, in);
                entry = distances[(entry >> 16) + (buffer & lowMask((entry >> 8) & 0xF))];
                if (entry & ENTRY_EXCEPTIONAL) {
                    result = INFLATE_BAD_DATA;
                    break;
                }
            }
            saved = buffer;
            drop = entry & 0xFF;
            buffer >>= drop;
            count -= entry;
            unsigned distance = (entry >> 16) + unsigned((saved & lowBitMasks[drop]) >> ((entry >> 8) & 0xF));
            // Nothing before the stream's own output may be copied.
            if (distance > unsigned(out - window)) {
                result = INFLATE_BAD_DATA;
                break;
            }
            // Look the next code up before the copy, so that the two overlap.
            refillFast(buffer, count, in);
            entry = literals[buffer & literalMask];
            copyMatchFast(out, length, distance);
            out += length;
            if (out > outLimit || in > inLimit) break;
            continue;
        }
        if (out > outLimit || in > inLimit) break;
        refillFast(buffer, count, in);
        entry = literals[buffer & literalMask];
    }
    // Back to whole consumed bytes: the read-ahead bits stay in the buffer.
    count &= 0xFF;
    state.buffer = buffer & lowMask(count);
    state.count = count;
    archiveInput.available -= int32_t(in - archiveInput.cursor);
    archiveInput.cursor = in;
    windowPos = unsigned(out - window);
    return result;
}

// Decodes the items of one block up to its end-of-block code. Result 0 at
// the end of the block, else 1.
static int decodeBlockData()
{
    BitState bits = loadBits();
    unsigned position = decoder.windowPos;
    for (;;) {
        position = makeRoom(position);
        if (bits.padding == 0 && archiveInput.available >= int32_t(FAST_INPUT_MARGIN)) {
            int result = decodeFast(bits, position);
            if (result == INFLATE_OK) break;
            if (result != FAST_LOOP_LEFT) return result;
            continue;
        }
        uint32_t entry;
        if (!lookUp(bits, literalTable, LITERAL_TABLE_BITS, &entry)) return INFLATE_BAD_DATA;
        if (entry & ENTRY_LITERAL) {
            inflateWindow[position++] = uint8_t(entry >> 16);
            continue;
        }
        if (entry & ENTRY_EXCEPTIONAL) {
            if (entry & ENTRY_END_OF_BLOCK) break;
            return INFLATE_BAD_DATA;
        }
        unsigned length;
        if (!takeExtra(bits, entry, &length)) return INFLATE_BAD_DATA;
        if (!lookUp(bits, distanceTable, DISTANCE_TABLE_BITS, &entry)) return INFLATE_BAD_DATA;
        if (entry & ENTRY_EXCEPTIONAL) return INFLATE_BAD_DATA;
        unsigned distance;
        if (!takeExtra(bits, entry, &distance)) return INFLATE_BAD_DATA;
        if (distance > position) return INFLATE_BAD_DATA;
        unsigned char* to = inflateWindow + position;
        const unsigned char* from = to - distance;
        position += length;
        while (length--) *to++ = *from++;
    }
    decoder.windowPos = position;
    storeBits(bits);
    return INFLATE_OK;
}

static int copyStoredBlock()
{
    BitState bits = loadBits();
    dropBits(bits, bits.count % 8);  // to the byte boundary; padding is whole bytes
    fetchBits(bits, 16);
    unsigned length = lowBits(bits, 16);
    if (!dropBits(bits, 16)) return INFLATE_BAD_DATA;
    fetchBits(bits, 16);
    unsigned complement = lowBits(bits, 16);
    if (length != (~complement & 0xFFFF)) return INFLATE_BAD_DATA;
    if (!dropBits(bits, 16)) return INFLATE_BAD_DATA;

    unsigned position = decoder.windowPos;
    // Whole bytes already fetched come first, then the input buffer in runs.
    for (; length > 0 && bits.count >= 8; --length) {
        unsigned char byte = uint8_t(bits.buffer);
        if (!dropBits(bits, 8)) return INFLATE_BAD_DATA;
        position = makeRoom(position);
        inflateWindow[position++] = byte;
    }
    while (length > 0) {
        position = makeRoom(position);
        if (archiveInput.available <= 0) {
            uint16_t byte;
            if (!nextByte(&byte)) return INFLATE_BAD_DATA;
            inflateWindow[position++] = uint8_t(byte);
            --length;
            continue;
        }
        unsigned run = OUTPUT_LIMIT - position;
        if (run > length) run = length;
        if (run > unsigned(archiveInput.available)) run = unsigned(archiveInput.available);
        copyBytes(inflateWindow + position, archiveInput.cursor, run);
        archiveInput.cursor += run;
        archiveInput.available -= int32_t(run);
        position += run;
        length -= run;
    }
    decoder.windowPos = position;
    storeBits(bits);
    return INFLATE_OK;
}

static int decodeFixedBlock()
{
    if (!decoder.fixedTablesBuilt) {
        uint8_t lengths[LITERAL_LENGTH_CODES];
        unsigned symbol = 0;
        for (; symbol < 144; ++symbol) lengths[symbol] = 8;
        for (; symbol < 256; ++symbol) lengths[symbol] = 9;
        for (; symbol < 280; ++symbol) lengths[symbol] = 7;
        for (; symbol < LITERAL_LENGTH_CODES; ++symbol) lengths[symbol] = 8;
        buildDecodeTable(lengths, LITERAL_LENGTH_CODES, literalLengthEntry, LITERAL_TABLE_BITS,
                         literalTable, LITERAL_TABLE_ENTRIES);
        // 30 codes of 32 patterns: incomplete, and accepted here.
        for (symbol = 0; symbol < MAX_DISTANCE_CODES; ++symbol) lengths[symbol] = 5;
        buildDecodeTable(lengths, MAX_DISTANCE_CODES, distanceEntry, DISTANCE_TABLE_BITS,
                         distanceTable, DISTANCE_TABLE_ENTRIES);
        decoder.fixedTablesBuilt = true;
    }
    return decodeBlockData();
}

// Reads the `sent` lengths of the code length code, then through that code
// the lengths of a dynamic block's two codes into `lengths`. Result 0, 1 or 2.
static int readCodeLengths(BitState& bits, unsigned sent, uint8_t* lengths, unsigned total)
{
    uint8_t codeLengthLengths[CODE_LENGTH_CODES] = {0};
    for (unsigned j = 0; j < sent; ++j) {
        fetchBits(bits, 3);
        codeLengthLengths[codeLengthOrder[j]] = uint8_t(lowBits(bits, 3));
        if (!dropBits(bits, 3)) return INFLATE_BAD_DATA;
    }
    int result = buildDecodeTable(codeLengthLengths, CODE_LENGTH_CODES, codeLengthEntry,
                                  MAX_CODE_LENGTH_BITS, codeLengthTable, CODE_LENGTH_TABLE_ENTRIES);
    if (result != INFLATE_OK) return result;

    unsigned filled = 0;
    unsigned previous = 0;
    while (filled < total) {
        fetchBits(bits, MAX_CODE_LENGTH_BITS);
        uint32_t entry = codeLengthTable[lowBits(bits, MAX_CODE_LENGTH_BITS)];
        // No code at all, or the other pattern of a one-bit code.
        if (entry & ENTRY_EXCEPTIONAL) return INFLATE_BAD_DATA;
        if (!dropBits(bits, entry & 0xFF)) return INFLATE_BAD_DATA;
        unsigned symbol = entry >> 16;
        if (symbol < 16) {
            lengths[filled++] = uint8_t(symbol);
            previous = symbol;
            continue;
        }
        unsigned repeatBits = symbol == 16 ? 2 : symbol == 17 ? 3 : 7;
        unsigned repeatBase = symbol == 18 ? 11 : 3;
        fetchBits(bits, repeatBits);
        unsigned repeat = repeatBase + lowBits(bits, repeatBits);
        if (!dropBits(bits, repeatBits)) return INFLATE_BAD_DATA;
        if (symbol != 16) previous = 0;
        if (repeat > total - filled) return INFLATE_BAD_DATA;
        while (repeat--) lengths[filled++] = uint8_t(previous);
    }
    return INFLATE_OK;
}

static int decodeDynamicBlock()
{
    BitState bits = loadBits();
    fetchBits(bits, 5);
    unsigned literalCount = 257 + lowBits(bits, 5);
    if (!dropBits(bits, 5)) return INFLATE_BAD_DATA;
    fetchBits(bits, 5);
    unsigned distanceCount = 1 + lowBits(bits, 5);
    if (!dropBits(bits, 5)) return INFLATE_BAD_DATA;
    fetchBits(bits, 4);
    unsigned codeLengthCount = 4 + lowBits(bits, 4);
    if (!dropBits(bits, 4)) return INFLATE_BAD_DATA;
    if (literalCount > MAX_LITERAL_LENGTH_CODES || distanceCount > MAX_DISTANCE_CODES)
        return INFLATE_BAD_DATA;

    // Literal/length lengths followed by the distance lengths; repeats may
    // run across the boundary.
    uint8_t lengths[MAX_LITERAL_LENGTH_CODES + MAX_DISTANCE_CODES];
    int result = readCodeLengths(bits, codeLengthCount, lengths, literalCount + distanceCount);
    if (result != INFLATE_OK) return result;
    storeBits(bits);

    decoder.fixedTablesBuilt = false;
    result = buildDecodeTable(lengths, literalCount, literalLengthEntry, LITERAL_TABLE_BITS,
                              literalTable, LITERAL_TABLE_ENTRIES);
    if (result != INFLATE_OK) return result;
    // Unlike the fixed block's, an incomplete distance code is an error here.
    result = buildDecodeTable(lengths + literalCount, distanceCount, distanceEntry,
                              DISTANCE_TABLE_BITS, distanceTable, DISTANCE_TABLE_ENTRIES);
    if (result != INFLATE_OK) return result;
    return decodeBlockData();
}

static int decodeBlock(bool* lastBlock)
{
    BitState bits = loadBits();
    fetchBits(bits, 1);
    *lastBlock = (bits.buffer & 1) != 0;
    if (!dropBits(bits, 1)) return INFLATE_BAD_DATA;
    fetchBits(bits, 2);
    unsigned type = lowBits(bits, 2);
    if (!dropBits(bits, 2)) return INFLATE_BAD_DATA;
    storeBits(bits);
    switch (type) {
    case 0: return copyStoredBlock();
    case 1: return decodeFixedBlock();
    case 2: return decodeDynamicBlock();
    default: return INFLATE_BAD_BLOCK;
    }
}

int decodeStream()
{
    decoder.bitBuffer = 0;
    decoder.bitCount = 0;
    decoder.paddingBits = 0;
    decoder.windowPos = 0;
    decoder.handedOn = 0;
    bool lastBlock = false;
    do {
        int result = decodeBlock(&lastBlock);
        if (result != INFLATE_OK) return result;
    } while (!lastBlock);
    putOutputBytes(inflateWindow + decoder.handedOn, decoder.windowPos - decoder.handedOn);
    return INFLATE_OK;
}

unsigned unusedInputBytes()
{
    // The padding is always the top bits: the rest came from the input.
    return (decoder.bitCount - decoder.paddingBits) / 8;
}
