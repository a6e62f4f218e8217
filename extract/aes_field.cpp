#include "aes_field.h"

AesField aesField;

const unsigned RECORD_HEAD_SIZE = 4;  // id and data size, two 16-bit values
const uint16_t AES_VENDOR = 'A' | 'E' << 8;
const unsigned STRONGEST = 3;

static uint16_t readLittle16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

static bool parseAesRecord(const unsigned char* data, AesField* field)
{
    field->version = readLittle16(data);
    field->strength = data[4];
    field->method = readLittle16(data + 5);
    bool usable = readLittle16(data + 2) == AES_VENDOR &&
                  (field->version == AES_VERSION_AE1 || field->version == AES_VERSION_AE2) &&
                  field->strength >= 1 && field->strength <= STRONGEST;
    if (!usable) field->strength = 0;
    return usable;
}

bool findAesField(const unsigned char* extra, unsigned length, AesField* field)
{
    field->strength = 0;
    unsigned at = 0;
    while (length - at >= RECORD_HEAD_SIZE) {
        uint16_t id = readLittle16(extra + at);
        unsigned size = readLittle16(extra + at + 2);
        at += RECORD_HEAD_SIZE;
        if (size > length - at) return false;
        if (id == AES_FIELD_ID && size >= AES_FIELD_SIZE) return parseAesRecord(extra + at, field);
        at += size;
    }
    return false;
}
