// Laying out and packing a message catalogue: the texts back to back, each
// with its terminator, the main dialog template right after them, zeros up to
// the bytes that start-up copies from it; then raw deflate for the catalogue
// and the password template. The packer writes the English catalogue into
// the stub this way, and the builder a translated one into its resources.
#pragma once
#include "catalogue/catalogue.h"
#include <stdint.h>
#include <vector>

using CatalogueBytes = std::vector<unsigned char>;

struct UnpackedCatalogue {
    CatalogueBytes bytes;
    uint32_t index[CATALOGUE_ENTRY_COUNT];  // index[MSG_MAIN_TEMPLATE]: the texts' length
};

// texts[0 .. MSG_MAIN_TEMPLATE - 1] in their stored form, without terminators;
// each gets `terminatorSize` zero bytes (1 for single-byte texts, 2 for UTF-16).
// A main template longer than MAIN_TEMPLATE_COPY_SIZE throws a SourceError.
UnpackedCatalogue layOutCatalogue(const std::vector<CatalogueBytes>& texts, unsigned terminatorSize,
                                  const CatalogueBytes& mainTemplate);

struct PackedStreams {
    CatalogueBytes catalogue;
    CatalogueBytes password;
    const char* packing;  // the deflate settings that were taken
};

// Raw deflate of both, with the first settings whose streams, side by side
// either way, hold no zip signature; each checked to unpack to its input.
PackedStreams packStreams(const CatalogueBytes& catalogue, const CatalogueBytes& passwordTemplate);

// A zip record signature (50 4B and 03 04, 01 02, 05 06, 07 08 or 30 30)
// anywhere in bytes: a reader scanning the file for records would take the
// stub image for one.
bool holdsZipSignature(const CatalogueBytes& bytes);
