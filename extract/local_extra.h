// The ZIP64 field (0x0001) of a local header, which holds the sizes that a
// header field marks with 0xFFFFFFFF. The walker looks for it, and for the
// AES field (0x9901), in the first AES_FIELD_SEARCH_SIZE bytes of the extra
// field; a record behind them is not seen.
#pragma once
#include "extract_state.h"

const uint16_t ZIP64_FIELD_ID = 0x0001;
const uint32_t ZIP64_SIZE_MARK = 0xFFFFFFFF;
const unsigned DATA_DESCRIPTOR_SIZE = 16;        // signature, CRC and two 32-bit sizes
const unsigned ZIP64_DATA_DESCRIPTOR_SIZE = 24;  // signature, CRC and two 64-bit sizes

// The first record of the given id whose data holds at least minimumSize
// bytes, in an extra field held in memory: its data and size. False when
// there is none; a record that runs past `length` ends the search.
bool findExtraRecord(const unsigned char* extra, unsigned length, uint16_t id, unsigned minimumSize,
                     const unsigned char** data, unsigned* size);

// The sizes of the entry whose header is given, from the header's fields and
// its extra field in memory: a field that holds the mark takes its value from
// the ZIP64 field, which gives the uncompressed size first, then the
// compressed one, each only when marked. False when a marked value is not
// there (the header is damaged).
bool takeEntrySizes(const LocalEntryHeader& header, const unsigned char* extra, unsigned length, EntrySizes* sizes);
