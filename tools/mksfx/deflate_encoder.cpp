/*
 * Compresses file entries as raw deflate in one of two ways. deflateWhole packs a buffer held in
 * memory with libdeflate and reports whether the result came out smaller. deflateStream pulls a
 * known number of bytes through a ByteSource in 64 KiB pieces and hands zlib's output to a
 * ByteSink. ZlibDeflater ties the zlib stream to a scope, so a thrown BuildError still ends the
 * stream.
 */
#include "entry_encoders.h"
#include "build_error.h"
#include <libdeflate.h>
#include <zlib.h>

const int LIBDEFLATE_LEVEL = 12;
const int ZLIB_LEVEL = 9;
const int ZLIB_RAW_WINDOW = -15;   // negative: raw deflate, 32 KiB window
const int ZLIB_MEMORY_LEVEL = 8;
const size_t STREAM_CHUNK = 1 << 16;

bool deflateWhole(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    // Zero bytes cannot pack smaller, and size - 1 below would wrap around.
    if (size == 0) return false;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(LIBDEFLATE_LEVEL);
    if (!compressor) throw BuildError("out of memory for the deflate encoder");
    // One byte less than the input: libdeflate gives 0 where it would not fit.
    std::vector<uint8_t> packed(size - 1);
    size_t length = libdeflate_deflate_compress(compressor, data, size, packed.data(), packed.size());
    libdeflate_free_compressor(compressor);
    // Zero means the output did not fit in size - 1 bytes: a 100-byte input that needs 100 or more
    // is refused.
    if (length == 0) return false;
    packed.resize(length);
    // Swapping only on success leaves out untouched on every false return.
    out.swap(packed);
    return true;
}

// Owns a zlib deflate stream; ends it on every path.
struct ZlibDeflater {
    z_stream stream = {};
    bool started = false;
    ~ZlibDeflater()
    {
        // Set only after deflateInit2 succeeds, so a failed start is never ended.
        if (started) deflateEnd(&stream);
    }
};

void deflateStream(const ByteSource& source, uint64_t size, const ByteSink& sink)
{
    ZlibDeflater deflater;
    if (deflateInit2(&deflater.stream, ZLIB_LEVEL, Z_DEFLATED, ZLIB_RAW_WINDOW, ZLIB_MEMORY_LEVEL,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw BuildError("cannot start the deflate encoder");
    deflater.started = true;
    std::vector<uint8_t> in(STREAM_CHUNK), out(STREAM_CHUNK);
    uint64_t read = 0;
    int flush = Z_NO_FLUSH;
    // Runs at least once: for size 0, step is 0 and read equals size, so Z_FINISH writes the empty
    // stream's final block.
    while (flush != Z_FINISH) {
        // The smaller of what is left and 64 KiB; 150000 bytes go as 65536, 65536 and 18928.
        size_t step = size - read < STREAM_CHUNK ? size_t(size - read) : STREAM_CHUNK;
        source(in.data(), step);
        read += step;
        flush = read == size ? Z_FINISH : Z_NO_FLUSH;
        deflater.stream.next_in = in.data();
        deflater.stream.avail_in = uInt(step);
        // A completely filled output buffer may mean zlib holds more output, so deflate is called
        // again until space is left over.
        do {
            deflater.stream.next_out = out.data();
            deflater.stream.avail_out = uInt(out.size());
            if (deflate(&deflater.stream, flush) == Z_STREAM_ERROR) throw BuildError("the deflate encoder failed");
            sink(out.data(), out.size() - deflater.stream.avail_out);
        } while (deflater.stream.avail_out == 0);
    }
}
