// Packs the files of a folder for their zip entries: by the method asked
// for, or stored where packing would not make a file smaller. Files held in
// memory are packed on every core; the result never depends on how many.
#pragma once
#include "entry_encoders.h"
#include "file_io.h"
#include <functional>
#include <stdint.h>
#include <vector>

// --method: what a folder's files are packed with.
enum PackMethod { PACK_STORE, PACK_DEFLATE, PACK_LZMA };

// Files up to this size are packed in memory, several at once. A larger one
// is packed as a stream, twice: once to learn whether packing makes it
// smaller, once to write it. Deflate packs it with zlib instead of libdeflate.
const uint64_t PACK_IN_MEMORY_LIMIT = uint64_t(32) << 20;

// The data of a file entry as the zip writer takes it: method, CRC,
// uncompressed and packed sizes known before it is written, and its bytes
// given in order.
struct EntryData {
    uint16_t method = 0;   // ZIP_METHOD_STORED, ZIP_METHOD_DEFLATED or ZIP_METHOD_LZMA
    uint32_t crc32 = 0;
    uint64_t size = 0;
    uint64_t packedSize = 0;   // the bytes write gives
    std::function<void(const ByteSink&)> write;
};

// A file packed in memory.
struct PackedFile {
    uint16_t method = 0;
    uint32_t crc32 = 0;
    uint32_t size = 0;
    std::vector<uint8_t> bytes;   // the entry's data, packed or stored
};

// Packs every file, each no larger than PACK_IN_MEMORY_LIMIT, on `workers`
// threads at once; packed[i] belongs to files[i]. The first failure in the
// order of files is thrown.
void packFiles(const std::vector<const InputFile*>& files, PackMethod method, unsigned workers,
               std::vector<PackedFile>& packed);

// The entry data of a file packed in memory; it refers to packed.
EntryData entryDataOf(const PackedFile& packed);

// The entry data of a file of any size, packed as a stream; it refers to file.
EntryData streamedEntryData(const InputFile& file, PackMethod method);
