// Zip method 14 data made by liblzma's raw LZMA1 encoder, the independent
// producer the decoder is checked against: the 4-byte zip header, the 5
// property bytes, then the stream.
#pragma once
#include <lzma.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

struct LzmaSettings {
    unsigned lc = 3;
    unsigned lp = 0;
    unsigned pb = 2;
    uint32_t dictionary = 1u << 20;
    bool endMarker = true;
    uint32_t preset = 6;
    // Encoded as though these bytes came before the data: its distances may
    // reach before the stream's own output.
    const std::vector<uint8_t>* presetDictionary = nullptr;
};

inline uint8_t lzmaPropertyByte(unsigned lc, unsigned lp, unsigned pb)
{
    return uint8_t((pb * 5 + lp) * 9 + lc);
}

inline std::vector<uint8_t> lzmaZipEncode(const std::vector<uint8_t>& data, const LzmaSettings& settings)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, settings.preset)) std::abort();
    options.lc = settings.lc;
    options.lp = settings.lp;
    options.pb = settings.pb;
    options.dict_size = settings.dictionary;
    if (settings.presetDictionary) {
        options.preset_dict = settings.presetDictionary->data();
        options.preset_dict_size = uint32_t(settings.presetDictionary->size());
    }
    // LZMA1 always ends with the marker; LZMA1EXT without its flag leaves it out.
    options.ext_flags = 0;
    lzma_filter filters[2] = {{settings.endMarker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
        std::fprintf(stderr, "liblzma refuses lc %u lp %u pb %u\n", settings.lc, settings.lp, settings.pb);
        std::abort();
    }
    std::vector<uint8_t> packed = {16, 2, 5, 0, lzmaPropertyByte(settings.lc, settings.lp, settings.pb),
                                   uint8_t(settings.dictionary), uint8_t(settings.dictionary >> 8),
                                   uint8_t(settings.dictionary >> 16), uint8_t(settings.dictionary >> 24)};
    size_t start = packed.size();
    packed.resize(start + data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = packed.data() + start;
    stream.avail_out = packed.size() - start;
    if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END) std::abort();
    packed.resize(start + stream.total_out);
    lzma_end(&stream);
    return packed;
}

// liblzma's own decoding of zip method 14 data for an entry of `size` bytes:
// true when it decodes to its end, exactly `size` bytes, with all of the
// input used. The end marker is required, or else allowed at the size.
inline bool lzmaZipDecode(const uint8_t* packed, size_t length, size_t size, bool markerRequired,
                          std::vector<uint8_t>* output)
{
    const size_t headerSize = 9;
    if (length < headerSize || packed[2] != 5 || packed[3] != 0) return false;
    lzma_options_lzma* options = nullptr;
    lzma_filter filter = {LZMA_FILTER_LZMA1EXT, nullptr};
    if (lzma_properties_decode(&filter, nullptr, packed + 4, 5) != LZMA_OK) return false;
    options = static_cast<lzma_options_lzma*>(filter.options);
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(*options, markerRequired ? UINT64_MAX : size);
    lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_ret ret = lzma_raw_decoder(&stream, filters);
    free(options);
    if (ret != LZMA_OK) return false;
    output->assign(size + 1, 0);
    stream.next_in = packed + headerSize;
    stream.avail_in = length - headerSize;
    stream.next_out = output->data();
    stream.avail_out = output->size();
    ret = lzma_code(&stream, LZMA_FINISH);
    bool whole = ret == LZMA_STREAM_END && stream.avail_in == 0 && stream.total_out == size;
    output->resize(stream.total_out);
    lzma_end(&stream);
    return whole;
}
