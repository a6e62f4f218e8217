// The builder's compressors for file entries. Each takes exactly `size`
// bytes and gives its output piece by piece; the same bytes in give the same
// bytes out on every platform, whichever thread runs it.
#pragma once
#include <functional>
#include <stddef.h>
#include <stdint.h>
#include <vector>

// Fills exactly count bytes, the next ones of the input, or throws.
typedef std::function<void(uint8_t* bytes, size_t count)> ByteSource;
// Takes the next count bytes of the output.
typedef std::function<void(const uint8_t* bytes, size_t count)> ByteSink;

// Raw deflate by libdeflate at its highest level, 12, of bytes held in
// memory. Returns false, and leaves out alone, when the result would not be
// smaller than the bytes themselves.
bool deflateWhole(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// Raw deflate by zlib at level 9, a stream for entries too large to hold.
void deflateStream(const ByteSource& source, uint64_t size, const ByteSink& sink);

// Zip's method 14: the 4-byte header (liblzma's major and minor version,
// then 5, the size of the properties, in 16 bits), the 5 property bytes, and
// the raw LZMA stream of liblzma at preset 9e. The dictionary is the entry's
// size, at least 4 KiB and at most the preset's 64 MiB. The stream ends with
// the end marker, so the entry sets general-purpose bit 1, as 7-Zip and
// Python write LZMA entries: 7-Zip refuses a traditionally encrypted LZMA
// entry without it. The marker costs about 5 bytes an entry.
void lzmaStream(const ByteSource& source, uint64_t size, const ByteSink& sink);
