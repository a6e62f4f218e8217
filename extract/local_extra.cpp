/*
 * Walks the records of a local extra field held in memory and uses its ZIP64 record to widen
 * header sizes that hold 0xFFFFFFFF to 64 bits.
 */
#include "local_extra.h"

const unsigned RECORD_HEAD_SIZE = 4;  // id and data size, two 16-bit values

static uint16_t readLittle16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

static uint64_t readLittle64(const unsigned char* bytes)
{
    uint64_t value = 0;
    // Bytes are taken from last to first, so bytes[0] ends up least significant.
    for (unsigned i = 8; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

bool findExtraRecord(const unsigned char* extra, unsigned length, uint16_t id, unsigned minimumSize,
                     const unsigned char** data, unsigned* size)
{
    unsigned at = 0;
    // The unsigned difference cannot wrap, because at is advanced only after recordSize has been
    // checked against the bytes left; fewer than 4 bytes left ends the walk.
    while (length - at >= RECORD_HEAD_SIZE) {
        uint16_t recordId = readLittle16(extra + at);
        unsigned recordSize = readLittle16(extra + at + 2);
        at += RECORD_HEAD_SIZE;
        if (recordSize > length - at) return false;
        if (recordId == id && recordSize >= minimumSize) {
            *data = extra + at;
            *size = recordSize;
            return true;
        }
        at += recordSize;
    }
    return false;
}

bool takeEntrySizes(const LocalEntryHeader& header, const unsigned char* extra, unsigned length, EntrySizes* sizes)
{
    sizes->uncompressed = header.uncompressedSize;
    sizes->compressed = header.compressedSize;
    const unsigned char* data = 0;
    unsigned size = 0;
    // A minimum of 0 lets even an empty ZIP64 record set zip64; each marked value is then checked
    // against the record's size.
    sizes->zip64 = findExtraRecord(extra, length, ZIP64_FIELD_ID, 0, &data, &size);
    uint64_t* marked[2] = {&sizes->uncompressed, &sizes->compressed};
    unsigned at = 0;
    for (unsigned i = 0; i < 2; ++i) {
        if (*marked[i] != ZIP64_SIZE_MARK) continue;
        // Values are taken in order and only for marked fields: if only the compressed size is
        // marked, it is read from the record's first 8 bytes.
        if (!sizes->zip64 || size - at < 8) return false;
        *marked[i] = readLittle64(data + at);
        at += 8;
    }
    return true;
}
