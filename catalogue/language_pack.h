// The translated catalogues a builder puts into a self-extractor's resources
// (type RT_RCDATA, id LANGUAGE_RESOURCE_ID): a 32-bit count, then that many
// LanguageRecords, then the packed streams they point to. Each language is
// packed like the built-in catalogue, but its texts are UTF-16LE, each ended
// by a 16-bit zero, so that start-up converts them to the code page the
// system has. Without the resource the stub speaks the built-in English.
#pragma once
#include <stdint.h>
#include "catalogue.h"

const unsigned LANGUAGE_RESOURCE_TYPE = 10;  // RT_RCDATA
const unsigned LANGUAGE_RESOURCE_ID = 1;

// How a record matches the user's language id.
const uint16_t LANGUAGE_MATCH_EXACT = 0xFFFF;
const uint16_t LANGUAGE_MATCH_PRIMARY = 0x03FF;  // any sub-language: de-AT takes de
const uint16_t LANGUAGE_MATCH_ANY = 0;            // a language chosen by the builder

struct LanguageRecord {
    uint16_t languageId;
    uint16_t matchMask;
    uint32_t unpackedSize;     // the texts, then MAIN_TEMPLATE_COPY_SIZE bytes from the template on
    uint32_t catalogueOffset;  // raw deflate, from the resource's start
    uint32_t catalogueLength;
    uint32_t passwordOffset;   // the password dialog's template, raw deflate
    uint32_t passwordLength;
    uint32_t index[CATALOGUE_ENTRY_COUNT];  // byte offsets into the unpacked catalogue
};
static_assert(sizeof(LanguageRecord) == 24 + 4 * CATALOGUE_ENTRY_COUNT, "records are packed without gaps");

// The largest unpacked language catalogue the stub takes.
const uint32_t LANGUAGE_UNPACKED_LIMIT = 32768;

// The record of `pack` (the resource's `size` bytes, 4-byte aligned) that
// matches the user's language most closely: exact, then primary, then one
// chosen by the builder. Null for none, and for a count the resource cannot hold.
const LanguageRecord* chooseLanguageRecord(const unsigned char* pack, uint32_t size, uint16_t userLanguage);

// Whether the record's streams lie inside the resource and its sizes and
// offsets are ones the stub can unpack into: UTF-16 texts on even offsets
// inside the catalogue, the template's copy inside it, within the limit.
bool languageRecordFits(const LanguageRecord& record, uint32_t size);
