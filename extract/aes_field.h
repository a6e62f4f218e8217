// The 0x9901 extra field of an AES-encrypted entry (method 99): vendor
// version, vendor "AE", key strength and the method under the encryption.
// The stub reads it (readAesField); the builder checks it with the same rules.
#pragma once
#include <stdint.h>

const uint16_t METHOD_AES = 99;
const uint16_t AES_FIELD_ID = 0x9901;
const unsigned AES_FIELD_SIZE = 7;          // the record's data, behind its 4-byte head
const uint16_t AES_VERSION_AE1 = 1;         // the CRC is stored, and checked
const uint16_t AES_VERSION_AE2 = 2;         // no CRC: the authentication code is the check
// The field is looked for in the first bytes of the extra field only; a
// record behind them is not seen, and the entry's method is then refused.
const unsigned AES_FIELD_SEARCH_SIZE = 512;

struct AesField {
    uint16_t version;  // AES_VERSION_AE1 or AES_VERSION_AE2
    uint8_t strength;  // 1, 2 or 3 for 128, 192 or 256 bits; 0 when there is no usable field
    uint16_t method;   // the compression under the encryption
};

// The current local entry's field: strength 0 unless it is method 99 with a
// usable 0x9901 record.
extern AesField aesField;

// Looks through the records of an extra field held in memory; true, with
// `field` filled, when a 0x9901 record has vendor "AE", version 1 or 2 and
// strength 1 to 3. Otherwise false and field->strength 0. A record that
// runs past `length` ends the search.
bool findAesField(const unsigned char* extra, unsigned length, AesField* field);
