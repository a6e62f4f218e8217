/*
 * Reads an AES entry's 0x9901 extra-field record into an AesField, and accepts it only with vendor
 * "AE", version 1 or 2 and strength 1 to 3.
 */
#include "aes_field.h"
#include "local_extra.h"

AesField aesField;

// The bytes "A" and "E" read little-endian give 0x4541.
const uint16_t AES_VENDOR = 'A' | 'E' << 8;
const unsigned STRONGEST = 3;

static uint16_t readLittle16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Offsets in the record's data are version 0, vendor 2, strength 4 and method 5, so seven bytes
// must be there.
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
    // Set to zero first, so the field reads as unusable when no record is found.
    field->strength = 0;
    const unsigned char* data = 0;
    unsigned size = 0;
    return findExtraRecord(extra, length, AES_FIELD_ID, AES_FIELD_SIZE, &data, &size) && parseAesRecord(data, field);
}
