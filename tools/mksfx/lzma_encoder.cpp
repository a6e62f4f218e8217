/*
 * Compresses a stream for a zip entry using the LZMA method. Before the data comes a 9-byte
 * header: two liblzma version bytes, a 16-bit properties size of 5, then the 5 property bytes of
 * the filter. The raw LZMA1 encoder then pulls input from source in chunks of up to 64 KiB, and
 * every block of output goes to sink.
 */
#include "entry_encoders.h"
#include "build_error.h"
#include <lzma.h>

const uint32_t LZMA_PRESET = 9 | LZMA_PRESET_EXTREME;
const uint32_t DICTIONARY_MIN = 4096;
const unsigned PROPERTIES_SIZE = 5;
const unsigned ZIP_LZMA_HEADER_SIZE = 4;
const size_t STREAM_CHUNK = 1 << 16;

// Owns a liblzma stream; ends it on every path.
struct LzmaEncoder {
    lzma_stream stream = LZMA_STREAM_INIT;
    ~LzmaEncoder() { lzma_end(&stream); }
};

void lzmaStream(const ByteSource& source, uint64_t size, const ByteSink& sink)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, LZMA_PRESET)) throw BuildError("liblzma has no preset 9e");
    // The dictionary shrinks to the input size, but no lower than 4096. For example, 1000 bytes
    // give 4096 and 100000 bytes give 100000; larger inputs keep the preset's size.
    if (size < options.dict_size) options.dict_size = size < DICTIONARY_MIN ? DICTIONARY_MIN : uint32_t(size);
    // The plain LZMA1 encoder always ends its stream with the end marker.
    lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    // The 16-bit properties size is stored little-endian as the bytes 5 and 0.
    uint8_t header[ZIP_LZMA_HEADER_SIZE + PROPERTIES_SIZE] = {LZMA_VERSION_MAJOR, LZMA_VERSION_MINOR,
                                                             PROPERTIES_SIZE, 0};
    uint32_t propertiesSize = 0;
    if (lzma_properties_size(&propertiesSize, filters) != LZMA_OK || propertiesSize != PROPERTIES_SIZE ||
        lzma_properties_encode(filters, header + ZIP_LZMA_HEADER_SIZE) != LZMA_OK)
        throw BuildError("liblzma cannot give the LZMA properties");
    sink(header, sizeof header);

    LzmaEncoder encoder;
    lzma_ret started = lzma_raw_encoder(&encoder.stream, filters);
    if (started == LZMA_MEM_ERROR) throw BuildError("out of memory for the LZMA encoder");
    if (started != LZMA_OK) throw BuildError("cannot start the LZMA encoder");
    std::vector<uint8_t> in(STREAM_CHUNK), out(STREAM_CHUNK);
    uint64_t read = 0;
    lzma_ret result = LZMA_OK;
    while (result != LZMA_STREAM_END) {
        // The buffer is refilled only when the previous chunk is used up, and never with more than
        // size bytes in all.
        if (encoder.stream.avail_in == 0 && read < size) {
            size_t step = size - read < STREAM_CHUNK ? size_t(size - read) : STREAM_CHUNK;
            source(in.data(), step);
            read += step;
            encoder.stream.next_in = in.data();
            encoder.stream.avail_in = step;
        }
        encoder.stream.next_out = out.data();
        encoder.stream.avail_out = out.size();
        // LZMA_FINISH is passed once all input has been read. Looping until LZMA_STREAM_END
        // flushes all output, including the end marker.
        result = lzma_code(&encoder.stream, read == size ? LZMA_FINISH : LZMA_RUN);
        if (result != LZMA_OK && result != LZMA_STREAM_END) throw BuildError("the LZMA encoder failed");
        // Only the bytes this round produced are passed on, which can be none.
        sink(out.data(), out.size() - encoder.stream.avail_out);
    }
}
