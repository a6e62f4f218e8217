/*
 * Turns input files into the data of zip entries. packFiles runs packFile on worker threads: each
 * worker takes indexes from a shared atomic counter, reads the whole file while computing its CRC,
 * tries the asked-for method and falls back to stored when the result is not smaller. Results and
 * exceptions go into per-index slots, so neither the output nor the failure thrown depends on
 * thread timing. entryDataOf refers to a PackedFile, which must outlive it. streamedEntryData
 * packs a large file once into a counting sink, and its write packs the file again and compares
 * the CRC.
 */
#include "entry_packing.h"
#include "build_error.h"
#include "entry_checks.h"
#include "worker_threads.h"
#include <atomic>
#include <exception>
#include <memory>
#include <string.h>
#include <zlib.h>

const size_t STREAM_CHUNK = 1 << 16;

// The next bytes of a file from its start, every one counted into crc.
static ByteSource fileSource(const InputFile& file, uLong& crc)
{
    // The lambda holds crc by reference, so the caller's variable must outlive the source. The
    // offset sits in a shared_ptr so that copies of the std::function share one position.
    crc = crc32(0L, Z_NULL, 0);
    auto offset = std::make_shared<uint64_t>(0);
    return [&file, &crc, offset](uint8_t* bytes, size_t count) {
        // A short read means the file shrank after its size was taken.
        if (readFileAt(file.handle, file.path, *offset, bytes, count) != count)
            throw BuildError("the file " + file.path + " became shorter while it was read");
        *offset += count;
        crc = crc32(crc, bytes, uInt(count));
    };
}

static uint16_t zipMethodOf(PackMethod method)
{
    switch (method) {
    case PACK_STORE: return ZIP_METHOD_STORED;
    case PACK_DEFLATE: return ZIP_METHOD_DEFLATED;
    case PACK_LZMA: return ZIP_METHOD_LZMA;
    }
    // Reached only for a value outside the enum.
    return ZIP_METHOD_STORED;
}

static PackedFile packFile(const InputFile& file, PackMethod method)
{
    PackedFile packed;
    // Narrowed to 32 bits, which holds because callers pass only files within
    // PACK_IN_MEMORY_LIMIT.
    packed.size = uint32_t(file.size);
    std::vector<uint8_t> data(size_t(file.size));
    uLong crc;
    // One call reads the whole file and fills crc.
    fileSource(file, crc)(data.data(), data.size());
    packed.crc32 = uint32_t(crc);
    // When deflateWhole returns false, packed.bytes stays empty and the file falls through to
    // stored; the LZMA branch is skipped.
    if (method == PACK_DEFLATE && deflateWhole(data.data(), data.size(), packed.bytes)) {
        packed.method = ZIP_METHOD_DEFLATED;
        return packed;
    }
    if (method == PACK_LZMA) {
        size_t offset = 0;
        ByteSource source = [&](uint8_t* bytes, size_t count) {
            memcpy(bytes, data.data() + offset, count);
            offset += count;
        };
        lzmaStream(source, data.size(), [&](const uint8_t* bytes, size_t count) {
            packed.bytes.insert(packed.bytes.end(), bytes, bytes + count);
        });
        packed.method = ZIP_METHOD_LZMA;
        // LZMA adds a header and an end marker, so a 1000-byte file packed to 1010 bytes is stored
        // instead.
        if (packed.bytes.size() < data.size()) return packed;
    }
    packed.method = ZIP_METHOD_STORED;
    // Swapping hands over the raw bytes without a copy and drops any LZMA output.
    packed.bytes.swap(data);
    return packed;
}

// What the workers share: the next file to take, and a place for each result.
struct PackJobs {
    const std::vector<const InputFile*>* files;
    PackMethod method;
    std::vector<PackedFile>* packed;
    std::vector<std::exception_ptr> failures;
    std::atomic<size_t> next{0};
};

static void packWorker(void* context)
{
    PackJobs& jobs = *static_cast<PackJobs*>(context);
    // Post-increment gives each worker a distinct index; a worker stops once the counter passes
    // the last file.
    for (size_t i = jobs.next++; i < jobs.files->size(); i = jobs.next++) {
        try {
            (*jobs.packed)[i] = packFile(*(*jobs.files)[i], jobs.method);
        } catch (...) {
            // The failure is stored at its index so that packFiles rethrows the first one in file
            // order.
            jobs.failures[i] = std::current_exception();
        }
    }
}

void packFiles(const std::vector<const InputFile*>& files, PackMethod method, unsigned workers,
               std::vector<PackedFile>& packed)
{
    // Slots exist before any worker starts, so each worker writes only its own element.
    packed.assign(files.size(), PackedFile());
    PackJobs jobs;
    jobs.files = &files;
    jobs.method = method;
    jobs.packed = &packed;
    jobs.failures.resize(files.size());
    // Starts no more workers than there are files.
    runOnWorkers(workers < files.size() ? workers : unsigned(files.size()), packWorker, &jobs);
    for (const std::exception_ptr& failure : jobs.failures)
        if (failure) std::rethrow_exception(failure);
}

EntryData entryDataOf(const PackedFile& packed)
{
    EntryData data;
    data.method = packed.method;
    data.crc32 = packed.crc32;
    data.size = packed.size;
    data.packedSize = packed.bytes.size();
    // Captures packed by reference; nothing is copied until write runs.
    data.write = [&packed](const ByteSink& sink) { sink(packed.bytes.data(), packed.bytes.size()); };
    return data;
}

// Gives the whole file to sink, packed by method or stored as it is, and
// returns its CRC.
static uint32_t streamFile(const InputFile& file, PackMethod method, const ByteSink& sink)
{
    uLong crc;
    ByteSource source = fileSource(file, crc);
    if (method == PACK_DEFLATE) {
        deflateStream(source, file.size, sink);
    } else if (method == PACK_LZMA) {
        lzmaStream(source, file.size, sink);
    } else {
        std::vector<uint8_t> chunk(STREAM_CHUNK);
        for (uint64_t left = file.size; left > 0;) {
            size_t step = left < chunk.size() ? size_t(left) : chunk.size();
            source(chunk.data(), step);
            sink(chunk.data(), step);
            left -= step;
        }
    }
    // Read only after the source has consumed every byte, so crc covers the whole file.
    return uint32_t(crc);
}

EntryData streamedEntryData(const InputFile& file, PackMethod method)
{
    EntryData data;
    data.size = file.size;
    uint64_t packedSize = 0;
    // First pass: the output is discarded and only its length is counted.
    data.crc32 = streamFile(file, method, [&](const uint8_t*, size_t count) { packedSize += count; });
    // For example, a 40 MiB file whose packed length reaches 40 MiB or more is stored.
    if (packedSize >= file.size) method = PACK_STORE;
    data.method = zipMethodOf(method);
    data.packedSize = method == PACK_STORE ? file.size : packedSize;
    const InputFile* input = &file;
    uint32_t crc = data.crc32;
    // The method, the CRC and a pointer to the file are captured, so the InputFile must outlive
    // the EntryData.
    data.write = [input, method, crc](const ByteSink& sink) {
        // The second pass packs the file again, and a CRC that differs from the first pass shows
        // the file changed between the two passes.
        if (streamFile(*input, method, sink) != crc)
            throw BuildError("the file " + input->path + " changed while it was read");
    };
    return data;
}
