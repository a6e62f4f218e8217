#include "lzma.h"
#include "stream_ends.h"
#include "../base/bytes.h"

unsigned char* lzmaWindow;

const unsigned STATES = 12;
const unsigned LITERAL_STATES = 7;  // states below this follow a literal
const unsigned MAX_POSITION_STATES = 16;
const unsigned PROBABILITY_BITS = 11;
const unsigned PROBABILITY_ONE = 1u << PROBABILITY_BITS;
const unsigned ADAPT_SHIFT = 5;
const uint32_t RANGE_TOP = 1u << 24;  // below this the range takes another byte

const unsigned LITERAL_CODER_SIZE = 0x300;
const unsigned MATCHED_LITERAL_OFFSET = 0x100;

const unsigned LENGTH_LOW_BITS = 3;
const unsigned LENGTH_MID_BITS = 3;
const unsigned LENGTH_HIGH_BITS = 8;
const unsigned MIN_MATCH = 2;
const unsigned LENGTH_MID_BASE = MIN_MATCH + (1u << LENGTH_LOW_BITS);
const unsigned LENGTH_HIGH_BASE = LENGTH_MID_BASE + (1u << LENGTH_MID_BITS);

const unsigned LENGTH_STATES = 4;  // the distance slot's context: length 2, 3, 4, 5+
const unsigned SLOT_BITS = 6;
const unsigned FIRST_CODED_SLOT = 4;  // slots below are the distance itself
const unsigned FIRST_ALIGNED_SLOT = 14;
const unsigned FULL_DISTANCES = 128;  // distances below come from slot trees alone
const unsigned ALIGN_BITS = 4;
const uint32_t END_MARKER_DISTANCE = 0xFFFFFFFF;

const unsigned LZMA_PROPERTY_BYTE_LIMIT = 9 * 5 * 5;  // lc < 9, lp < 5, pb < 5

// Output is handed on after at most this many new bytes, so that the CRC, the
// file and the user interface keep pace with a large entry.
const unsigned HAND_ON_SIZE = IO_CHUNK_SIZE;

typedef uint16_t Probability;


struct LengthProbabilities {
    Probability choice;
    Probability choice2;
    Probability low[MAX_POSITION_STATES][1u << LENGTH_LOW_BITS];
    Probability mid[MAX_POSITION_STATES][1u << LENGTH_MID_BITS];
    Probability high[1u << LENGTH_HIGH_BITS];
};

// Every adaptive bit of the model. The literal coders come last, so that a
// stream with fewer context bits resets only the coders it uses.
struct Probabilities {
    Probability isMatch[STATES][MAX_POSITION_STATES];
    Probability isRep[STATES];
    Probability isRepG0[STATES];
    Probability isRepG1[STATES];
    Probability isRepG2[STATES];
    Probability isRep0Long[STATES][MAX_POSITION_STATES];
    Probability slot[LENGTH_STATES][1u << SLOT_BITS];
    // Reverse trees of the slots 4 to 13, each starting at its base distance
    // minus the slot: their index ranges follow one another without overlap.
    Probability special[1 + FULL_DISTANCES - FIRST_ALIGNED_SLOT];
    Probability align[1u << ALIGN_BITS];
    LengthProbabilities matchLength;
    LengthProbabilities repLength;
    Probability literal[LITERAL_CODER_SIZE << LZMA_MAX_LC_PLUS_LP];
};

static Probabilities model;

// The range decoder and the input it takes bytes from: its own copy of
// archiveInput's cursor and count, handed back whenever the input is
// refilled.
struct RangeDecoder {
    uint32_t range;
    uint32_t code;
    const unsigned char* in;
    int32_t available;
};

// Set once a byte was wanted after the input had ended: zeros stand in for
// it, and the stream is damaged.
static bool inputRanDry;

// Out of line: hands the cursor back, refills and returns the next byte, 0
// past the input's end. archiveInput then holds the new cursor and count.
__attribute__((noinline)) static unsigned takeByteAfterBuffer(const unsigned char* in)
{
    archiveInput.cursor = in;
    archiveInput.available = 0;
    uint16_t byte = 0;
    if (!nextByteAfterBuffer(&byte)) inputRanDry = true;
    return byte;
}

static inline unsigned takeInputByte(RangeDecoder& decoder)
{
    if (decoder.available > 0) {
        --decoder.available;
        return *decoder.in++;
    }
    unsigned byte = takeByteAfterBuffer(decoder.in);
    decoder.in = archiveInput.cursor;
    decoder.available = archiveInput.available;
    return byte;
}

// One shift suffices after any bit: an adaptive bit leaves at least
// (2^24 >> 11) * 31 of range, a direct bit 2^23.
static inline void normalize(RangeDecoder& decoder)
{
    if (decoder.range < RANGE_TOP) {
        decoder.range <<= 8;
        decoder.code = decoder.code << 8 | takeInputByte(decoder);
    }
}

static inline unsigned decodeBit(RangeDecoder& decoder, Probability* probability)
{
    uint32_t bound = (decoder.range >> PROBABILITY_BITS) * *probability;
    unsigned bit;
    if (decoder.code < bound) {
        decoder.range = bound;
        *probability = Probability(*probability + ((PROBABILITY_ONE - *probability) >> ADAPT_SHIFT));
        bit = 0;
    } else {
        decoder.range -= bound;
        decoder.code -= bound;
        *probability = Probability(*probability - (*probability >> ADAPT_SHIFT));
        bit = 1;
    }
    normalize(decoder);
    return bit;
}

// Bits high to low; the index runs from 1 and ends at 2^count + value.
static inline unsigned decodeTree(RangeDecoder& decoder, Probability* probabilities, unsigned count)
{
    unsigned index = 1;
    for (unsigned k = 0; k < count; ++k) index = index << 1 | decodeBit(decoder, probabilities + index);
    return index - (1u << count);
}

// Bits low to high, over the same kind of tree.
static inline unsigned decodeReverseTree(RangeDecoder& decoder, Probability* probabilities, unsigned count)
{
    unsigned index = 1;
    unsigned value = 0;
    for (unsigned k = 0; k < count; ++k) {
        unsigned bit = decodeBit(decoder, probabilities + index);
        index = index << 1 | bit;
        value |= bit << k;
    }
    return value;
}

static inline uint32_t decodeDirectBits(RangeDecoder& decoder, unsigned count)
{
    uint32_t value = 0;
    do {
        decoder.range >>= 1;
        unsigned bit = decoder.code >= decoder.range;
        if (bit) decoder.code -= decoder.range;
        value = value << 1 | bit;
        normalize(decoder);
    } while (--count);
    return value;
}

// A length of 2 to 273. One tree decode serves the three ranges, so that it
// is inlined once.
static inline unsigned decodeLength(RangeDecoder& decoder, LengthProbabilities& coder,
                                          unsigned positionState)
{
    Probability* tree = coder.low[positionState];
    unsigned bits = LENGTH_LOW_BITS;
    unsigned base = MIN_MATCH;
    if (decodeBit(decoder, &coder.choice)) {
        if (!decodeBit(decoder, &coder.choice2)) {
            tree = coder.mid[positionState];
            base = LENGTH_MID_BASE;
        } else {
            tree = coder.high;
            bits = LENGTH_HIGH_BITS;
            base = LENGTH_HIGH_BASE;
        }
    }
    return base + decodeTree(decoder, tree, bits);
}

// The distance minus one of a match of `length` bytes; END_MARKER_DISTANCE
// is the end marker. Slots 4 to 13 end in a reverse tree of their own, the
// others in direct bits and then the shared align tree: one reverse tree
// decode serves both.
static inline uint32_t decodeDistance(RangeDecoder& decoder, unsigned length)
{
    unsigned lengthState = length - MIN_MATCH < LENGTH_STATES ? length - MIN_MATCH : LENGTH_STATES - 1;
    unsigned slot = decodeTree(decoder, model.slot[lengthState], SLOT_BITS);
    if (slot < FIRST_CODED_SLOT) return slot;
    unsigned extraBits = (slot >> 1) - 1;
    uint32_t distance = (2 | (slot & 1)) << extraBits;
    Probability* tree;
    if (slot < FIRST_ALIGNED_SLOT) {
        tree = model.special + distance - slot;
    } else {
        distance += decodeDirectBits(decoder, extraBits - ALIGN_BITS) << ALIGN_BITS;
        tree = model.align;
        extraBits = ALIGN_BITS;
    }
    return distance + decodeReverseTree(decoder, tree, extraBits);
}

// ---------------------------------------------------------------------------
// Output: a circular window of `size` bytes; bytes from handedOn up to
// position are not handed on yet, and the window wraps only once all of it
// is handed on.

struct Window {
    unsigned char* bytes;
    uint32_t size;
    uint32_t position;
    uint32_t handedOn;
    uint32_t handOnMark;  // min(handedOn + HAND_ON_SIZE, size)
};

static inline void handOn(Window& window)
{
    putOutputBytes(window.bytes + window.handedOn, window.position - window.handedOn);
    if (window.position == window.size) window.position = 0;
    window.handedOn = window.position;
    window.handOnMark = window.size - window.position > HAND_ON_SIZE ? window.position + HAND_ON_SIZE : window.size;
}

// The byte `distance` + 1 back; distance is below the bytes put so far and
// below the window's size.
static inline unsigned char byteBack(const Window& window, uint32_t distance)
{
    uint32_t at = window.position - distance - 1;
    if (window.position <= distance) at += window.size;
    return window.bytes[at];
}

// Copies `length` bytes from `distance` + 1 back, which lies inside the window.
static inline void copyMatch(Window& window, uint32_t distance, unsigned length)
{
    uint32_t from = window.position - distance - 1;
    if (window.position <= distance) from += window.size;
    for (;;) {
        uint32_t piece = window.size - window.position;
        if (window.size - from < piece) piece = window.size - from;
        if (length < piece) piece = length;
        unsigned char* to = window.bytes + window.position;
        const unsigned char* source = window.bytes + from;
        // The source may overlap the bytes being written: byte by byte.
        for (uint32_t k = 0; k < piece; ++k) to[k] = source[k];
        window.position += piece;
        from += piece;
        length -= piece;
        if (length == 0) return;
        if (from == window.size) from = 0;
        if (window.position == window.size) handOn(window);
    }
}

// ---------------------------------------------------------------------------
// Header.

int readLzmaHeader(LzmaProperties* properties)
{
    unsigned char header[LZMA_ZIP_HEADER_SIZE + LZMA_PROPERTIES_SIZE];
    for (unsigned k = 0; k < sizeof header; ++k) {
        uint16_t byte;
        if (!nextByte(&byte)) return LZMA_DECODE_BAD_DATA;
        header[k] = uint8_t(byte);
    }
    if (header[2] != LZMA_PROPERTIES_SIZE || header[3] != 0) return LZMA_DECODE_BAD_HEADER;
    unsigned byte = header[4];
    if (byte >= LZMA_PROPERTY_BYTE_LIMIT) return LZMA_DECODE_BAD_HEADER;
    properties->literalContextBits = byte % 9;
    properties->literalPositionBits = byte / 9 % 5;
    properties->positionBits = byte / 45;
    if (properties->literalContextBits + properties->literalPositionBits > LZMA_MAX_LC_PLUS_LP)
        return LZMA_DECODE_BAD_HEADER;
    properties->dictionarySize =
        uint32_t(header[5]) | uint32_t(header[6]) << 8 | uint32_t(header[7]) << 16 | uint32_t(header[8]) << 24;
    return LZMA_DECODE_OK;
}

static uint32_t reachOf(const LzmaProperties& properties)
{
    return properties.dictionarySize < LZMA_MIN_DICTIONARY ? LZMA_MIN_DICTIONARY : properties.dictionarySize;
}

uint32_t lzmaWindowSize(const LzmaProperties& properties, uint64_t outputSize)
{
    uint32_t reach = reachOf(properties);
    uint32_t size = outputSize < reach ? uint32_t(outputSize) : reach;
    return size ? size : 1;
}

// ---------------------------------------------------------------------------
// Stream.

static void resetModel(const LzmaProperties& properties)
{
    unsigned count = unsigned(model.literal - &model.isMatch[0][0]) +
                     (LITERAL_CODER_SIZE << (properties.literalContextBits + properties.literalPositionBits));
    Probability* probability = &model.isMatch[0][0];
    for (unsigned k = 0; k < count; ++k) probability[k] = PROBABILITY_ONE / 2;
}

// The literal coders' context: lc high bits of the byte before, lp low bits
// of the position.
struct LiteralContext {
    unsigned positionMask;
    unsigned positionShift;  // lc
    unsigned previousShift;  // 8 - lc
};

// A literal in the context of the byte before it and the position.
static inline unsigned char decodeLiteral(RangeDecoder& decoder, const LiteralContext& literalContext,
                                          unsigned previous, unsigned total, bool afterMatch, unsigned matchByte)
{
    unsigned context = ((total & literalContext.positionMask) << literalContext.positionShift) +
                       (previous >> literalContext.previousShift);
    Probability* probabilities = model.literal + LITERAL_CODER_SIZE * context;
    unsigned symbol = 1;
    if (afterMatch) {
        // After a match the byte at rep0 guides each bit until one differs.
        do {
            unsigned matchBit = (matchByte >> 7) & 1;
            matchByte <<= 1;
            unsigned bit = decodeBit(decoder, probabilities + MATCHED_LITERAL_OFFSET + (matchBit << 8) + symbol);
            symbol = symbol << 1 | bit;
            if (bit != matchBit) break;
        } while (symbol < 0x100);
    }
    while (symbol < 0x100) symbol = symbol << 1 | decodeBit(decoder, probabilities + symbol);
    return uint8_t(symbol);
}

static inline unsigned stateAfterLiteral(unsigned state)
{
    return state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
}

int decodeLzmaStream(const LzmaProperties& properties, uint64_t outputSize, bool endMarkerAnnounced)
{
    resetModel(properties);
    RangeDecoder decoder = {0xFFFFFFFF, 0, archiveInput.cursor, archiveInput.available};
    inputRanDry = false;
    if (takeInputByte(decoder) != 0) return LZMA_DECODE_BAD_DATA;
    for (unsigned k = 0; k < 4; ++k) decoder.code = decoder.code << 8 | takeInputByte(decoder);

    Window window = {lzmaWindow, lzmaWindowSize(properties, outputSize), 0, 0, 0};
    window.handOnMark = window.size < HAND_ON_SIZE ? window.size : HAND_ON_SIZE;
    const uint32_t reach = reachOf(properties);
    const unsigned positionMask = (1u << properties.positionBits) - 1;
    const LiteralContext literalContext = {(1u << properties.literalPositionBits) - 1,
                                           properties.literalContextBits, 8 - properties.literalContextBits};
    unsigned state = 0;
    uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
    uint64_t total = 0;  // entries may pass 4 GiB
    unsigned previous = 0;  // the last byte put, 0 before the first
    bool atEnd = false;
    int result = LZMA_DECODE_BAD_DATA;
    for (;;) {
        if (window.position >= window.handOnMark) {
            if (inputRanDry) break;
            handOn(window);
        }
        if (total == outputSize) {
            if (!endMarkerAnnounced && decoder.code == 0) {
                result = LZMA_DECODE_OK;
                break;
            }
            // Only the end marker may follow.
            atEnd = true;
        }
        unsigned positionState = unsigned(total) & positionMask;
        if (!decodeBit(decoder, &model.isMatch[state][positionState])) {
            if (atEnd) break;
            bool afterMatch = state >= LITERAL_STATES;
            previous = decodeLiteral(decoder, literalContext, previous, unsigned(total), afterMatch,
                                     afterMatch ? byteBack(window, rep0) : 0);
            window.bytes[window.position++] = uint8_t(previous);
            ++total;
            state = stateAfterLiteral(state);
            continue;
        }
        // A match, or a repeat of one of the last four distances.
        bool isMatch = !decodeBit(decoder, &model.isRep[state]);
        if (isMatch) {
            state = state < LITERAL_STATES ? 7 : 10;
        } else if (!decodeBit(decoder, &model.isRepG0[state])) {
            if (!decodeBit(decoder, &model.isRep0Long[state][positionState])) {
                // A short rep: one byte at rep0.
                if (atEnd || rep0 >= total) break;
                previous = byteBack(window, rep0);
                window.bytes[window.position++] = uint8_t(previous);
                ++total;
                state = state < LITERAL_STATES ? 9 : 11;
                continue;
            }
            state = state < LITERAL_STATES ? 8 : 11;
        } else {
            uint32_t distance;
            if (!decodeBit(decoder, &model.isRepG1[state])) {
                distance = rep1;
            } else {
                if (!decodeBit(decoder, &model.isRepG2[state])) {
                    distance = rep2;
                } else {
                    distance = rep3;
                    rep3 = rep2;
                }
                rep2 = rep1;
            }
            rep1 = rep0;
            rep0 = distance;
            state = state < LITERAL_STATES ? 8 : 11;
        }
        unsigned length = decodeLength(decoder, isMatch ? model.matchLength : model.repLength, positionState);
        if (isMatch) {
            uint32_t distance = decodeDistance(decoder, length);
            if (distance == END_MARKER_DISTANCE) {
                if (total == outputSize) result = LZMA_DECODE_OK;
                break;
            }
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            rep0 = distance;
        }
        if (atEnd || rep0 >= total || rep0 >= reach || length > outputSize - total) break;
        copyMatch(window, rep0, length);
        total += length;
        previous = byteBack(window, 0);
    }
    if (result != LZMA_DECODE_OK || inputRanDry || decoder.code != 0) return LZMA_DECODE_BAD_DATA;
    archiveInput.cursor = decoder.in;
    archiveInput.available = decoder.available;
    uint16_t byte;
    if (nextByte(&byte)) return LZMA_DECODE_BAD_DATA;
    putOutputBytes(window.bytes + window.handedOn, window.position - window.handedOn);
    return LZMA_DECODE_OK;
}
