#include "inflate.h"
#include "stream_ends.h"
#include "../base/bytes.h"

unsigned char* inflateWindow;

// The next bit of the stream is bit 0. 32 bits in every build, so that the
// natively tested code is the code the stub runs.
typedef uint32_t BitBuffer;
const unsigned BIT_BUFFER_BITS = sizeof(BitBuffer) * 8;
typedef BitBuffer __attribute__((may_alias, aligned(1))) UnalignedBitBuffer;
typedef uint64_t __attribute__((may_alias, aligned(1))) UnalignedCopyWord;
const unsigned COPY_WORD_SIZE = 8;  // == WINDOW_ALLOCATION - WINDOW_SIZE

const unsigned MAX_CODE_BITS = 15;
const unsigned MAX_MATCH = 258;
const unsigned LITERAL_CODES = 257;    // 256 literals and the end of block
const unsigned FIXED_LITERAL_LENGTH_CODES = 288;
const unsigned MAX_LITERAL_LENGTH_CODES = 286;
const unsigned MAX_DISTANCE_CODES = 30;
const unsigned CODE_LENGTH_CODES = 19;
const unsigned MAX_TABLE_SYMBOLS = FIXED_LITERAL_LENGTH_CODES;

const unsigned literalLookupBits = 9;
const unsigned distanceLookupBits = 6;
const unsigned FIXED_LITERAL_LOOKUP_BITS = 7;
const unsigned FIXED_DISTANCE_LOOKUP_BITS = 5;
const unsigned CODE_LENGTH_LOOKUP_BITS = 7;

// The fast loop of decodeBlockData runs while the input buffer holds this
// many bytes (a symbol takes three refills, each reading a word and keeping
// at most 3 bytes of it: 10 bytes) and while a whole match fits below the
// window's end.
const int32_t FAST_INPUT_MARGIN = 16;
const unsigned FAST_WINDOW_LIMIT = WINDOW_SIZE - MAX_MATCH;

static const uint16_t lowBitMasks[17] = {
    0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
    0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

static const uint8_t codeLengthOrder[CODE_LENGTH_CODES] = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Literal/length symbols 257 to 287; 286 and 287 carry extra count 99, which
// makes them invalid codes.
static const uint16_t lengthBase[31] = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0, 0};
static const uint16_t lengthExtra[31] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};

static const uint16_t distanceBase[MAX_DISTANCE_CODES] = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const uint16_t distanceExtra[MAX_DISTANCE_CODES] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The one decoder. paddingBits counts zero bits put into bitBuffer after the
// input had ended (look-ahead past the stream's last byte); they are always
// the top ones, and a drop that reaches into them means the stream ran dry.
// The tables of the block in progress are kept here so that an error, an
// allocation failure or an abandoned stream never leaves them behind.
struct DecoderState {
    BitBuffer bitBuffer;
    uint16_t bitCount;
    uint16_t paddingBits;
    uint16_t windowPos;  // 0 to WINDOW_SIZE
    DecodeTableEntry* literalTable;
    DecodeTableEntry* distanceTable;
    DecodeTableEntry* codeLengthTable;
};

static DecoderState decoder;

static void releaseTable(DecodeTableEntry** table)
{
    freeDecodeTables(*table);
    *table = 0;
}

static void releaseBlockTables()
{
    releaseTable(&decoder.literalTable);
    releaseTable(&decoder.distanceTable);
    releaseTable(&decoder.codeLengthTable);
}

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
    decoder.bitCount = uint16_t(bits.count);
    decoder.paddingBits = uint16_t(bits.padding);
}

static inline unsigned lowBits(const BitState& bits, unsigned count)
{
    return unsigned(bits.buffer) & lowBitMasks[count];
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

// Fast-loop refill: tops the buffer up to at least 24 bits with one word read
// from `in`, which must have a word behind it: enough for a code (15 bits)
// with its length extra (5), or for a distance extra (13). Bits above
// `count` are then the true next bits of the stream, so the next refill ORs
// the same values over them.
static inline void refillFast(BitState& bits, const unsigned char*& in)
{
    bits.buffer |= *reinterpret_cast<const UnalignedBitBuffer*>(in) << bits.count;
    in += (BIT_BUFFER_BITS - 1 - bits.count) >> 3;
    bits.count |= BIT_BUFFER_BITS - 8;
}

// ---------------------------------------------------------------------------
// Tables.

// Where the building of one code stands at one table level: the table, the
// code bits resolved above it, its width, and the resolved bits (in stream
// order) that every code in it starts with.
struct TableLevel {
    DecodeTableEntry* table;
    unsigned resolved;
    unsigned width;
    unsigned prefix;
};

// Allocates a table block of 2^width entries and its header, chained behind
// *chainEnd. On failure releases the code's blocks made so far and those of
// the block in progress, then reports (does not return).
static DecodeTableEntry* newTableBlock(unsigned width, DecodeTableEntry* firstTable,
                                       DecodeTableEntry** chainEnd)
{
    void* memory = allocateDecodeTable(((1u << width) + 1) * unsigned(sizeof(DecodeTableEntry)));
    if (!memory) {
        freeDecodeTables(firstTable);
        releaseBlockTables();
        reportNoMemory();
    }
    DecodeTableEntry* block = static_cast<DecodeTableEntry*>(memory);
    if (*chainEnd) (*chainEnd)->next = block;
    *chainEnd = block;
    return block + 1;
}

static unsigned reversedCode(unsigned code, unsigned length)
{
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < length; ++bit) reversed = (reversed << 1) | ((code >> bit) & 1);
    return reversed;
}

int buildDecodeTable(const uint16_t* lengths, unsigned count, unsigned simpleCount,
                     const uint16_t* bases, const uint16_t* extras, DecodeTableEntry** table,
                     unsigned* width)
{
    *table = 0;
    if (count > MAX_TABLE_SYMBOLS) return INFLATE_BAD_BLOCK;
    unsigned counts[MAX_CODE_BITS + 1] = {0};
    for (unsigned symbol = 0; symbol < count; ++symbol) {
        if (lengths[symbol] > MAX_CODE_BITS) return INFLATE_BAD_BLOCK;
        ++counts[lengths[symbol]];
    }
    if (counts[0] == count) {
        *width = 0;
        return INFLATE_OK;
    }
    unsigned shortest = 1;
    while (!counts[shortest]) ++shortest;
    unsigned longest = MAX_CODE_BITS;
    while (!counts[longest]) --longest;
    unsigned lookupBits = *width;
    if (lookupBits < shortest) lookupBits = shortest;
    if (lookupBits > longest) lookupBits = longest;
    *width = lookupBits;

    int patternsLeft = 1 << shortest;
    for (unsigned length = shortest; length < longest; ++length) {
        patternsLeft -= int(counts[length]);
        if (patternsLeft < 0) return INFLATE_BAD_BLOCK;
        patternsLeft <<= 1;
    }
    patternsLeft -= int(counts[longest]);
    if (patternsLeft < 0) return INFLATE_BAD_BLOCK;

    // Symbols in canonical order: by length, then by symbol.
    uint16_t sorted[MAX_TABLE_SYMBOLS];
    unsigned offsets[MAX_CODE_BITS + 1];
    unsigned symbolCount = 0;
    for (unsigned length = 1; length <= MAX_CODE_BITS; ++length) {
        offsets[length] = symbolCount;
        symbolCount += counts[length];
    }
    for (unsigned symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol]) sorted[offsets[lengths[symbol]]++] = uint16_t(symbol);
    // The patterns left over of an incomplete code become invalid codes of
    // the longest length, so that every index of every table gets an entry.
    counts[longest] += unsigned(patternsLeft);

    DecodeTableEntry* chainEnd = 0;
    TableLevel levels[MAX_CODE_BITS + 1];
    levels[0].table = newTableBlock(lookupBits, 0, &chainEnd);
    levels[0].resolved = 0;
    levels[0].width = lookupBits;
    levels[0].prefix = 0;
    DecodeTableEntry* firstTable = levels[0].table;
    unsigned depth = 0;

    unsigned code = 0;
    unsigned placed = 0;
    for (unsigned length = shortest; length <= longest; ++length, code <<= 1) {
        for (unsigned k = 0; k < counts[length]; ++k, ++code, ++placed) {
            unsigned reversed = reversedCode(code, length);
            // Back up to the level whose prefix this code shares.
            while (depth > 0 &&
                   (reversed & ((1u << levels[depth].resolved) - 1)) != levels[depth].prefix)
                --depth;
            // Open deeper tables while the code is longer than its table reaches.
            while (length > levels[depth].resolved + levels[depth].width) {
                TableLevel& parent = levels[depth];
                unsigned resolved = parent.resolved + parent.width;
                unsigned limit = longest - resolved;
                if (limit > lookupBits) limit = lookupBits;
                // Smallest table that the codes under this prefix fill up.
                unsigned subWidth = length - resolved;
                int patterns = (1 << subWidth) - int(counts[length] - k);
                if (patterns > 0) {
                    for (;;) {
                        if (++subWidth >= limit) {
                            subWidth = limit;
                            break;
                        }
                        patterns <<= 1;
                        if (patterns <= int(counts[resolved + subWidth])) break;
                        patterns -= int(counts[resolved + subWidth]);
                    }
                }
                if (subWidth > limit) subWidth = limit;
                DecodeTableEntry* subTable = newTableBlock(subWidth, firstTable, &chainEnd);
                DecodeTableEntry& link =
                    parent.table[(reversed >> parent.resolved) & ((1u << parent.width) - 1)];
                link.op = uint8_t(OP_LITERAL + subWidth);
                link.bits = uint8_t(parent.width);
                link.next = subTable;
                ++depth;
                levels[depth].table = subTable;
                levels[depth].resolved = resolved;
                levels[depth].width = subWidth;
                levels[depth].prefix = reversed & ((1u << resolved) - 1);
            }

            const TableLevel& level = levels[depth];
            DecodeTableEntry entry;
            entry.next = 0;
            entry.bits = uint8_t(length - level.resolved);
            if (placed >= symbolCount) {
                entry.op = OP_INVALID;
            } else {
                unsigned symbol = sorted[placed];
                if (symbol < simpleCount) {
                    entry.op = symbol < 256 ? OP_LITERAL : OP_END_OF_BLOCK;
                    entry.value = uint16_t(symbol);
                } else {
                    entry.op = uint8_t(extras[symbol - simpleCount]);
                    entry.value = bases[symbol - simpleCount];
                }
            }
            for (unsigned index = reversed >> level.resolved; index < (1u << level.width);
                 index += 1u << entry.bits)
                level.table[index] = entry;
        }
    }
    *table = firstTable;
    return patternsLeft > 0 && longest != 1 ? INFLATE_BAD_DATA : INFLATE_OK;
}

void freeDecodeTables(DecodeTableEntry* table)
{
    if (!table) return;
    DecodeTableEntry* block = table - 1;
    while (block) {
        DecodeTableEntry* next = block->next;
        releaseDecodeTable(block);
        block = next;
    }
}

// ---------------------------------------------------------------------------
// Output.

void flushWindow(uint16_t count)
{
    const unsigned char* from = inflateWindow;
    unsigned left = count;
    while (left > 0) {
        unsigned piece = IO_CHUNK_SIZE - entryOutput.count;
        if (piece > left) piece = left;
        putOutputBytes(from, piece);
        from += piece;
        left -= piece;
        if (entryOutput.count == IO_CHUNK_SIZE) flushOutput();
    }
}

// Writes one byte at `position`, handing the window on when it is full.
static inline unsigned putWindowByte(unsigned position, unsigned char byte)
{
    inflateWindow[position++] = byte;
    if (position == WINDOW_SIZE) {
        flushWindow(uint16_t(WINDOW_SIZE));
        position = 0;
    }
    return position;
}

// Copies a match byte by byte in runs that stop at the window's end, so a
// distance shorter than the length repeats the pattern. The distance is not
// checked against the output so far: before the stream's start lies whatever
// the window holds.
static unsigned copyMatch(unsigned position, unsigned length, unsigned distance)
{
    unsigned char* window = inflateWindow;
    unsigned source = (position - distance) & (WINDOW_SIZE - 1);
    while (length > 0) {
        unsigned run = WINDOW_SIZE - (source > position ? source : position);
        if (run > length) run = length;
        length -= run;
        while (run--) window[position++] = window[source++];
        source &= WINDOW_SIZE - 1;
        if (position == WINDOW_SIZE) {
            flushWindow(uint16_t(WINDOW_SIZE));
            position = 0;
        }
    }
    return position;
}

// The same copy for the fast loop, where position + length stays below the
// window's end. Whole 8-byte words when the source is at least a word behind;
// a one-byte distance fills with that byte. The last word may run up to 7
// bytes past the match, over the oldest history (which a distance near 32768
// still reaches) or the window's slack: that word is kept and put back.
static inline void copyMatchFast(unsigned char* window, unsigned position, unsigned length,
                                 unsigned distance)
{
    unsigned char* to = window + position;
    unsigned char* end = to + length;
    if (distance > position) {
        // The source starts in the window's tail: the previous pass through
        // the window, or whatever lies before the stream's start.
        unsigned source = position - distance + WINDOW_SIZE;
        while (to < end) *to++ = window[source++ & (WINDOW_SIZE - 1)];
        return;
    }
    const unsigned char* from = to - distance;
    UnalignedCopyWord* const past = reinterpret_cast<UnalignedCopyWord*>(end);
    if (distance >= COPY_WORD_SIZE) {
        uint64_t kept = *past;
        do {
            *reinterpret_cast<UnalignedCopyWord*>(to) =
                *reinterpret_cast<const UnalignedCopyWord*>(from);
            to += COPY_WORD_SIZE;
            from += COPY_WORD_SIZE;
        } while (to < end);
        *past = kept;
    } else if (distance == 1) {
        uint64_t kept = *past;
        uint64_t pattern = uint64_t(to[-1]) * 0x0101010101010101ull;
        do {
            *reinterpret_cast<UnalignedCopyWord*>(to) = pattern;
            to += COPY_WORD_SIZE;
        } while (to < end);
        *past = kept;
    } else {
        while (to < end) *to++ = *from++;
    }
}

// ---------------------------------------------------------------------------
// Blocks.

// Looks a code up through its table levels, fetching as the reference width
// needs. Null on an invalid code or when the code reaches into the padding.
static inline const DecodeTableEntry* lookUp(BitState& bits, const DecodeTableEntry* table,
                                             unsigned width)
{
    fetchBits(bits, width);
    const DecodeTableEntry* entry = table + lowBits(bits, width);
    while (entry->op > OP_LITERAL) {
        if (entry->op == OP_INVALID) return 0;
        if (!dropBits(bits, entry->bits)) return 0;
        unsigned subWidth = entry->op - OP_LITERAL;
        fetchBits(bits, subWidth);
        entry = entry->next + lowBits(bits, subWidth);
    }
    if (!dropBits(bits, entry->bits)) return 0;
    return entry;
}

// The same look-up with the bits already in the buffer (at least 15).
static inline const DecodeTableEntry* lookUpFast(BitState& bits, const DecodeTableEntry* table,
                                                 unsigned width)
{
    const DecodeTableEntry* entry = table + lowBits(bits, width);
    while (entry->op > OP_LITERAL) {
        if (entry->op == OP_INVALID) return 0;
        bits.buffer >>= entry->bits;
        bits.count -= entry->bits;
        unsigned subWidth = entry->op - OP_LITERAL;
        entry = entry->next + lowBits(bits, subWidth);
    }
    bits.buffer >>= entry->bits;
    bits.count -= entry->bits;
    return entry;
}

static inline unsigned takeBitsFast(BitState& bits, unsigned count)
{
    unsigned value = lowBits(bits, count);
    bits.buffer >>= count;
    bits.count -= count;
    return value;
}

const int FAST_LOOP_LEFT = -1;

// Decodes symbols straight out of the input buffer while it holds
// FAST_INPUT_MARGIN bytes and a whole match fits below the window's end; no
// refill happens here, so the input is asked for at exactly the points where
// the byte-by-byte path would ask. Returns FAST_LOOP_LEFT when it stops for
// lack of room, else the block's result.
static inline int decodeFast(BitState& state, unsigned& windowPos,
                             const DecodeTableEntry* literals, const DecodeTableEntry* distances,
                             unsigned literalBits, unsigned distanceBits)
{
    // Locals whose address never escapes, so they stay in registers while
    // bytes are stored through the window pointer.
    BitState bits = state;
    unsigned position = windowPos;
    unsigned char* const window = inflateWindow;
    const unsigned char* in = archiveInput.cursor;
    const unsigned char* fastEnd = in + (archiveInput.available - FAST_INPUT_MARGIN);
    int result = FAST_LOOP_LEFT;
    while (in <= fastEnd && position < FAST_WINDOW_LIMIT) {
        refillFast(bits, in);
        const DecodeTableEntry* entry = lookUpFast(bits, literals, literalBits);
        if (!entry) {
            result = INFLATE_BAD_DATA;
            break;
        }
        if (entry->op == OP_LITERAL) {
            window[position++] = uint8_t(entry->value);
            continue;
        }
        if (entry->op == OP_END_OF_BLOCK) {
            result = INFLATE_OK;
            break;
        }
        unsigned length = entry->value + takeBitsFast(bits, entry->op);
        if (!distances) {
            result = INFLATE_BAD_DATA;
            break;
        }
        refillFast(bits, in);
        entry = lookUpFast(bits, distances, distanceBits);
        if (!entry) {
            result = INFLATE_BAD_DATA;
            break;
        }
        refillFast(bits, in);
        unsigned distance = entry->value + takeBitsFast(bits, entry->op);
        copyMatchFast(window, position, length, distance);
        position += length;
    }
    // Back to whole consumed bytes: the read-ahead bits stay in the input.
    bits.buffer &= (BitBuffer(1) << bits.count) - 1;
    archiveInput.available -= int32_t(in - archiveInput.cursor);
    archiveInput.cursor = in;
    state = bits;
    windowPos = position;
    return result;
}

// Decodes the symbols of one block up to its end-of-block code. The
// literal/length table must exist; a missing distance table is an error only
// when a length code arrives. Result 0 at the end of the block, else 1.
static int decodeBlockData(const DecodeTableEntry* literals, const DecodeTableEntry* distances,
                           unsigned literalBits, unsigned distanceBits)
{
    if (!literals) return INFLATE_BAD_DATA;
    BitState bits = loadBits();
    unsigned position = decoder.windowPos;
    for (;;) {
        if (bits.padding == 0 && archiveInput.available >= FAST_INPUT_MARGIN &&
            position < FAST_WINDOW_LIMIT) {
            int result = decodeFast(bits, position, literals, distances, literalBits, distanceBits);
            if (result == INFLATE_OK) break;
            if (result != FAST_LOOP_LEFT) return result;
            continue;
        }
        const DecodeTableEntry* entry = lookUp(bits, literals, literalBits);
        if (!entry) return INFLATE_BAD_DATA;
        if (entry->op == OP_LITERAL) {
            position = putWindowByte(position, uint8_t(entry->value));
            continue;
        }
        if (entry->op == OP_END_OF_BLOCK) break;
        unsigned extra = entry->op;
        fetchBits(bits, extra);
        unsigned length = entry->value + lowBits(bits, extra);
        if (!dropBits(bits, extra)) return INFLATE_BAD_DATA;
        if (!distances) return INFLATE_BAD_DATA;
        entry = lookUp(bits, distances, distanceBits);
        if (!entry) return INFLATE_BAD_DATA;
        extra = entry->op;
        fetchBits(bits, extra);
        unsigned distance = entry->value + lowBits(bits, extra);
        if (!dropBits(bits, extra)) return INFLATE_BAD_DATA;
        position = copyMatch(position, length, distance);
    }
    decoder.windowPos = uint16_t(position);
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
        position = putWindowByte(position, byte);
    }
    while (length > 0) {
        if (archiveInput.available <= 0) {
            uint16_t byte;
            if (!nextByte(&byte)) return INFLATE_BAD_DATA;
            position = putWindowByte(position, uint8_t(byte));
            --length;
            continue;
        }
        unsigned run = WINDOW_SIZE - position;
        if (run > length) run = length;
        if (run > unsigned(archiveInput.available)) run = unsigned(archiveInput.available);
        copyBytes(inflateWindow + position, archiveInput.cursor, run);
        archiveInput.cursor += run;
        archiveInput.available -= int32_t(run);
        position += run;
        length -= run;
        if (position == WINDOW_SIZE) {
            flushWindow(uint16_t(WINDOW_SIZE));
            position = 0;
        }
    }
    decoder.windowPos = uint16_t(position);
    storeBits(bits);
    return INFLATE_OK;
}

static int decodeFixedBlock()
{
    uint16_t lengths[FIXED_LITERAL_LENGTH_CODES];
    unsigned symbol = 0;
    for (; symbol < 144; ++symbol) lengths[symbol] = 8;
    for (; symbol < 256; ++symbol) lengths[symbol] = 9;
    for (; symbol < 280; ++symbol) lengths[symbol] = 7;
    for (; symbol < FIXED_LITERAL_LENGTH_CODES; ++symbol) lengths[symbol] = 8;
    unsigned literalBits = FIXED_LITERAL_LOOKUP_BITS;
    int result = buildDecodeTable(lengths, FIXED_LITERAL_LENGTH_CODES, LITERAL_CODES, lengthBase,
                                  lengthExtra, &decoder.literalTable, &literalBits);
    if (result != INFLATE_OK) {
        releaseBlockTables();
        return result;
    }
    for (symbol = 0; symbol < MAX_DISTANCE_CODES; ++symbol) lengths[symbol] = 5;
    unsigned distanceBits = FIXED_DISTANCE_LOOKUP_BITS;
    // 30 codes of 32 patterns: incomplete, and accepted here.
    result = buildDecodeTable(lengths, MAX_DISTANCE_CODES, 0, distanceBase, distanceExtra,
                              &decoder.distanceTable, &distanceBits);
    if (result > INFLATE_BAD_DATA) {
        releaseBlockTables();
        return result;
    }
    result = decodeBlockData(decoder.literalTable, decoder.distanceTable, literalBits, distanceBits);
    releaseBlockTables();
    return result == INFLATE_OK ? INFLATE_OK : INFLATE_BAD_DATA;
}

// Reads the `sent` lengths of the code length code, then through that code
// the lengths of a dynamic block's two codes into `lengths`. Result 0, 1 or 2.
static int readCodeLengths(BitState& bits, unsigned sent, uint16_t* lengths, unsigned total)
{
    uint16_t codeLengthLengths[CODE_LENGTH_CODES] = {0};
    for (unsigned j = 0; j < sent; ++j) {
        fetchBits(bits, 3);
        codeLengthLengths[codeLengthOrder[j]] = uint16_t(lowBits(bits, 3));
        if (!dropBits(bits, 3)) return INFLATE_BAD_DATA;
    }
    unsigned tableBits = CODE_LENGTH_LOOKUP_BITS;
    int result = buildDecodeTable(codeLengthLengths, CODE_LENGTH_CODES, CODE_LENGTH_CODES, 0, 0,
                                  &decoder.codeLengthTable, &tableBits);
    if (result != INFLATE_OK) return result;
    const DecodeTableEntry* table = decoder.codeLengthTable;
    if (!table) return INFLATE_BAD_DATA;

    unsigned filled = 0;
    unsigned previous = 0;
    while (filled < total) {
        fetchBits(bits, tableBits);
        const DecodeTableEntry* entry = table + lowBits(bits, tableBits);
        // The other pattern of a one-bit code length code is no length.
        if (entry->op != OP_LITERAL) return INFLATE_BAD_DATA;
        if (!dropBits(bits, entry->bits)) return INFLATE_BAD_DATA;
        unsigned symbol = entry->value;
        if (symbol < 16) {
            lengths[filled++] = uint16_t(symbol);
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
        while (repeat--) lengths[filled++] = uint16_t(previous);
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
    uint16_t lengths[MAX_LITERAL_LENGTH_CODES + MAX_DISTANCE_CODES];
    int result = readCodeLengths(bits, codeLengthCount, lengths, literalCount + distanceCount);
    releaseTable(&decoder.codeLengthTable);
    if (result != INFLATE_OK) return result;
    storeBits(bits);

    unsigned literalBits = literalLookupBits;
    result = buildDecodeTable(lengths, literalCount, LITERAL_CODES, lengthBase, lengthExtra,
                              &decoder.literalTable, &literalBits);
    if (result != INFLATE_OK) {
        releaseBlockTables();
        return result;
    }
    unsigned distanceBits = distanceLookupBits;
    // Unlike the fixed block's, an incomplete distance code is an error here.
    result = buildDecodeTable(lengths + literalCount, distanceCount, 0, distanceBase, distanceExtra,
                              &decoder.distanceTable, &distanceBits);
    if (result != INFLATE_OK) {
        releaseBlockTables();
        return result;
    }
    result = decodeBlockData(decoder.literalTable, decoder.distanceTable, literalBits, distanceBits);
    releaseBlockTables();
    return result == INFLATE_OK ? INFLATE_OK : INFLATE_BAD_DATA;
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
    // Tables of a stream abandoned by an unwind (an abort in a flush) go now.
    releaseBlockTables();
    decoder.bitBuffer = 0;
    decoder.bitCount = 0;
    decoder.paddingBits = 0;
    decoder.windowPos = 0;
    bool lastBlock = false;
    do {
        int result = decodeBlock(&lastBlock);
        if (result != INFLATE_OK) return result;
    } while (!lastBlock);
    flushWindow(decoder.windowPos);
    return INFLATE_OK;
}
