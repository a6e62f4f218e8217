/*
 * Lays out the catalogue texts with their terminators and the zero-padded main template in one
 * buffer, then raw-deflates that buffer and the password template. packStreams walks PACK_OPTIONS
 * in order and deflates both inputs with the same settings. It rejects a pair whose bytes, joined
 * in either order, contain a zip record signature. Only then does it inflate each stream to check
 * that it gives back its input. A failed round trip stops the build through failAt instead of
 * moving on to the next option.
 */
#include "catalogue_pack.h"
#include "source_text.h"
#include <zlib.h>
#include <algorithm>
#include <string>

namespace {

struct PackOption {
    int level;
    int strategy;
    const char* name;
};

// Tried in order; the first whose output is clean is taken.
const PackOption PACK_OPTIONS[] = {
    {9, Z_DEFAULT_STRATEGY, "level 9"},
    {9, Z_FILTERED, "level 9, filtered"},
    {8, Z_DEFAULT_STRATEGY, "level 8"},
    {7, Z_DEFAULT_STRATEGY, "level 7"},
    {6, Z_DEFAULT_STRATEGY, "level 6"},
    {9, Z_RLE, "run-length"},
    {9, Z_FIXED, "level 9, fixed codes"},
};

// Window bits of -15 make zlib write a raw deflate stream with no header or checksum. The output
// is sized by deflateBound, the worst case for this input, so a single Z_FINISH call has room to
// finish the stream.
CatalogueBytes rawDeflate(const CatalogueBytes& input, const PackOption& option)
{
    z_stream stream{};
    if (deflateInit2(&stream, option.level, Z_DEFLATED, -15, 9, option.strategy) != Z_OK)
        failAt("deflate", "deflateInit2 failed");
    CatalogueBytes output(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = input.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
    int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        failAt("deflate", "deflate did not finish");
    return output;
}

// The packer's own check that the stream gives back exactly its input.
void checkRoundTrip(const CatalogueBytes& packed, const CatalogueBytes& original, const char* what)
{
    z_stream stream{};
    inflateInit2(&stream, -15);
    // One byte larger than expected, so a stream that unpacks to extra data fills that byte and
    // shows as total_out above the original size instead of stopping unseen at the buffer's end.
    CatalogueBytes output(original.size() + 1);
    stream.next_in = const_cast<unsigned char*>(packed.data());
    stream.avail_in = packed.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
    int result = inflate(&stream, Z_FINISH);
    // Requiring avail_in to be zero also rejects a stream that is followed by unused bytes.
    bool same = result == Z_STREAM_END && stream.total_out == original.size() && stream.avail_in == 0
                && std::equal(original.begin(), original.end(), output.begin());
    inflateEnd(&stream);
    if (!same)
        failAt("deflate", std::string("the packed ") + what + " does not unpack to its input");
}

CatalogueBytes joined(const CatalogueBytes& first, const CatalogueBytes& second)
{
    CatalogueBytes both(first);
    both.insert(both.end(), second.begin(), second.end());
    return both;
}

} // namespace

bool holdsZipSignature(const CatalogueBytes& bytes)
{
    static const unsigned char SECOND_HALVES[][2] = {{3, 4}, {1, 2}, {5, 6}, {7, 8}, {0x30, 0x30}};
    // Every start position with four bytes left is tried, so a signature that straddles the join
    // made by joined is found too.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] != 0x50 || bytes[i + 1] != 0x4B)
            continue;
        for (const auto& half : SECOND_HALVES)
            if (bytes[i + 2] == half[0] && bytes[i + 3] == half[1])
                return true;
    }
    return false;
}

UnpackedCatalogue layOutCatalogue(const std::vector<CatalogueBytes>& texts, unsigned terminatorSize,
                                  const CatalogueBytes& mainTemplate)
{
    UnpackedCatalogue laid;
    // With a terminator size of 1, a first text "Hi" and a second "OK" get offsets 0 and 3, and
    // the next entry starts at 6.
    for (unsigned number = 0; number < MSG_MAIN_TEMPLATE; ++number) {
        laid.index[number] = laid.bytes.size();
        laid.bytes.insert(laid.bytes.end(), texts.at(number).begin(), texts[number].end());
        laid.bytes.insert(laid.bytes.end(), terminatorSize, 0);
    }
    uint32_t templateOffset = laid.bytes.size();
    laid.index[MSG_MAIN_TEMPLATE] = templateOffset;
    if (mainTemplate.size() > MAIN_TEMPLATE_COPY_SIZE)
        failAt("main dialog", "the template is " + std::to_string(mainTemplate.size())
                                  + " bytes; start-up copies only " + std::to_string(MAIN_TEMPLATE_COPY_SIZE));
    laid.bytes.insert(laid.bytes.end(), mainTemplate.begin(), mainTemplate.end());
    // Pads with zeros after the template so the buffer ends exactly MAIN_TEMPLATE_COPY_SIZE bytes
    // past its offset; the size check above means this never cuts the template.
    laid.bytes.resize(templateOffset + MAIN_TEMPLATE_COPY_SIZE, 0);
    return laid;
}

PackedStreams packStreams(const CatalogueBytes& catalogue, const CatalogueBytes& passwordTemplate)
{
    for (const PackOption& option : PACK_OPTIONS) {
        PackedStreams packed{rawDeflate(catalogue, option), rawDeflate(passwordTemplate, option), option.name};
        // The two arrays may end up side by side in the image.
        if (holdsZipSignature(joined(packed.catalogue, packed.password))
            || holdsZipSignature(joined(packed.password, packed.catalogue)))
            continue;
        checkRoundTrip(packed.catalogue, catalogue, "catalogue");
        checkRoundTrip(packed.password, passwordTemplate, "password template");
        return packed;
    }
    failAt("deflate", "every packing tried holds a zip signature (50 4B 03 04, 01 02, 05 06, 07 08 or 30 30)");
}
