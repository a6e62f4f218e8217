// Little-endian fields in raw file bytes. Callers check bounds before use.
#pragma once
#include <stdint.h>
#include <vector>

inline uint16_t readU16(const uint8_t* p)
{
    // Low byte first. For example, the bytes 0x34 0x12 read as 0x1234.
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t readU32(const uint8_t* p)
{
    // Each byte is widened to 32 bits before the shift, so a top byte of 0x80 or more lands in the
    // unsigned result.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void writeU16(uint8_t* p, uint16_t value)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

inline void writeU32(uint8_t* p, uint32_t value)
{
    // Stores the low byte at p[0], the reverse of readU32.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

inline void appendU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Appends the four bytes low byte first, the same layout readU32 reads.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

inline uint64_t readU64(const uint8_t* p)
{
    // The first four bytes are the low half.
    return uint64_t(readU32(p)) | (uint64_t(readU32(p + 4)) << 32);
}

inline void appendU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(value >> (8 * i)));
}
