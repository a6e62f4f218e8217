#include "crc32.h"
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define CRC_CAN_FOLD 1
#endif

const uint32_t CRC_POLYNOMIAL = 0xEDB88320u;
const unsigned CRC_SLICES = 8;

uint32_t crcTable[CRC_TABLE_SIZE];

// crcSlices[k][i] is the register step for byte i followed by k zero bytes
// (crcSlices[0] is a copy of crcTable). With them the register takes eight
// bytes per round, with the same result as eight one-table steps.
static uint32_t crcSlices[CRC_SLICES][CRC_TABLE_SIZE];

static bool crcFolding;

void buildCrcTable()
{
    for (uint32_t i = 0; i < CRC_TABLE_SIZE; ++i) {
        uint32_t value = i;
        for (int round = 0; round < 8; ++round)
            value = (value >> 1) ^ ((value & 1) ? CRC_POLYNOMIAL : 0);
        crcTable[i] = value;
        crcSlices[0][i] = value;
    }
    for (unsigned k = 1; k < CRC_SLICES; ++k)
        for (unsigned i = 0; i < CRC_TABLE_SIZE; ++i) {
            uint32_t previous = crcSlices[k - 1][i];
            crcSlices[k][i] = (previous >> 8) ^ crcTable[previous & 0xFF];
        }
}

static inline uint32_t littleEndianWord(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

static uint32_t crcBySlices(uint32_t crc, const unsigned char* bytes, uint32_t length)
{
    for (; length >= CRC_SLICES; length -= CRC_SLICES, bytes += CRC_SLICES) {
        uint32_t low = crc ^ littleEndianWord(bytes);
        uint32_t high = littleEndianWord(bytes + 4);
        crc = crcSlices[7][low & 0xFF] ^ crcSlices[6][(low >> 8) & 0xFF] ^
              crcSlices[5][(low >> 16) & 0xFF] ^ crcSlices[4][low >> 24] ^
              crcSlices[3][high & 0xFF] ^ crcSlices[2][(high >> 8) & 0xFF] ^
              crcSlices[1][(high >> 16) & 0xFF] ^ crcSlices[0][high >> 24];
    }
    for (; length; --length) crc = (crc >> 8) ^ crcTable[(crc ^ *bytes++) & 0xFF];
    return crc;
}

#ifdef CRC_CAN_FOLD
// Folding works on the data as one polynomial over GF(2), bit-reflected as
// the register is. A 128-bit accumulator standing for the data so far moves
// k bits further on when its two 64-bit halves are multiplied by x^(k+32)
// and x^(k-32) mod P (reflected, times x for the product's shifted place)
// and the next 16 bytes are XORed in. The result stays congruent to the
// data: the CRC of the accumulator's 16 bytes, from a zero register, is the
// register over all the data folded in.
const uint64_t FOLD_512_LOW = 0x154442BD4ull;   // x^(512+32) mod P
const uint64_t FOLD_512_HIGH = 0x1C6E41596ull;  // x^(512-32) mod P
const uint64_t FOLD_128_LOW = 0x1751997D0ull;   // x^(128+32) mod P
const uint64_t FOLD_128_HIGH = 0x0CCAA009Eull;  // x^(128-32) mod P
const unsigned FOLD_BLOCK = 16;
const unsigned FOLD_LANES = 4;
// Shorter runs are not worth the set-up.
const uint32_t FOLD_MINIMUM = FOLD_LANES * FOLD_BLOCK;

#if defined(__i386__)
// The Win32 stack is aligned to 4 bytes only; spilled XMM values need 16.
#define FOLD_ATTRIBUTES __attribute__((target("pclmul,sse2"), force_align_arg_pointer))
#else
#define FOLD_ATTRIBUTES __attribute__((target("pclmul,sse2")))
#endif

FOLD_ATTRIBUTES static inline __m128i fold(__m128i accumulator, __m128i constants, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(accumulator, constants, 0x00),
                                       _mm_clmulepi64_si128(accumulator, constants, 0x11)),
                         next);
}

FOLD_ATTRIBUTES static inline __m128i loadBlock(const unsigned char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Folds the whole 16-byte blocks of at least FOLD_MINIMUM bytes into the
// register; returns the register and leaves the rest (under 16 bytes) to
// the caller.
FOLD_ATTRIBUTES static uint32_t crcByFolding(uint32_t crc, const unsigned char* bytes,
                                              uint32_t blocks)
{
    __m128i lane0 = _mm_xor_si128(loadBlock(bytes), _mm_cvtsi32_si128(int(crc)));
    __m128i lane1 = loadBlock(bytes + FOLD_BLOCK);
    __m128i lane2 = loadBlock(bytes + 2 * FOLD_BLOCK);
    __m128i lane3 = loadBlock(bytes + 3 * FOLD_BLOCK);
    bytes += FOLD_LANES * FOLD_BLOCK;
    blocks -= FOLD_LANES;
    const __m128i by512 = _mm_set_epi64x(int64_t(FOLD_512_HIGH), int64_t(FOLD_512_LOW));
    for (; blocks >= FOLD_LANES; blocks -= FOLD_LANES, bytes += FOLD_LANES * FOLD_BLOCK) {
        lane0 = fold(lane0, by512, loadBlock(bytes));
        lane1 = fold(lane1, by512, loadBlock(bytes + FOLD_BLOCK));
        lane2 = fold(lane2, by512, loadBlock(bytes + 2 * FOLD_BLOCK));
        lane3 = fold(lane3, by512, loadBlock(bytes + 3 * FOLD_BLOCK));
    }
    const __m128i by128 = _mm_set_epi64x(int64_t(FOLD_128_HIGH), int64_t(FOLD_128_LOW));
    __m128i accumulator = fold(lane0, by128, lane1);
    accumulator = fold(accumulator, by128, lane2);
    accumulator = fold(accumulator, by128, lane3);
    for (; blocks > 0; --blocks, bytes += FOLD_BLOCK)
        accumulator = fold(accumulator, by128, loadBlock(bytes));
    unsigned char folded[FOLD_BLOCK];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), accumulator);
    return crcBySlices(0, folded, FOLD_BLOCK);
}

static bool processorCanFold()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & bit_PCLMUL) && (edx & bit_SSE2);
}
#endif

bool useCrcFolding(bool wanted)
{
#ifdef CRC_CAN_FOLD
    crcFolding = wanted && processorCanFold();
#else
    (void)wanted;
#endif
    return crcFolding;
}

uint32_t crcBytes(uint32_t crc, const unsigned char* bytes, uint32_t length)
{
#ifdef CRC_CAN_FOLD
    if (crcFolding && length >= FOLD_MINIMUM) {
        uint32_t blocks = length / FOLD_BLOCK;
        crc = crcByFolding(crc, bytes, blocks);
        bytes += blocks * FOLD_BLOCK;
        length -= blocks * FOLD_BLOCK;
    }
#endif
    return crcBySlices(crc, bytes, length);
}
