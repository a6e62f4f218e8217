/*
 * Finds the record that matches the user's language most closely, which languageRecordFits must
 * then pass before its streams and index are used.
 */
#include "language_pack.h"

const LanguageRecord* chooseLanguageRecord(const unsigned char* pack, uint32_t size, uint16_t userLanguage)
{
    if (size < sizeof(uint32_t)) return 0;
    uint32_t count = *reinterpret_cast<const uint32_t*>(pack);
    // Dividing the room left after the count keeps count times record size from overflowing.
    if (count > (size - sizeof(uint32_t)) / sizeof(LanguageRecord)) return 0;
    const LanguageRecord* records = reinterpret_cast<const LanguageRecord*>(pack + sizeof(uint32_t));
    const LanguageRecord* best = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const LanguageRecord& record = records[i];
        if ((userLanguage & record.matchMask) != (record.languageId & record.matchMask)) continue;
        // A wider mask is a closer match, so 0xFFFF beats 0x03FF beats 0; among equal masks the
        // first record stays.
        if (!best || record.matchMask > best->matchMask) best = &record;
    }
    return best;
}

bool languageRecordFits(const LanguageRecord& record, uint32_t size)
{
    if (record.unpackedSize > LANGUAGE_UNPACKED_LIMIT || record.unpackedSize < MAIN_TEMPLATE_COPY_SIZE) return false;
    if (record.catalogueOffset > size || record.catalogueLength > size - record.catalogueOffset) return false;
    if (record.passwordOffset > size || record.passwordLength > size - record.passwordOffset) return false;
    for (unsigned number = 0; number < MSG_MAIN_TEMPLATE; ++number)
        if (record.index[number] % 2 || record.index[number] >= record.unpackedSize) return false;
    // Leaves room for the 1024-byte template copy; unpackedSize is at least 1024 here, so the
    // subtraction cannot wrap.
    return record.index[MSG_MAIN_TEMPLATE] <= record.unpackedSize - MAIN_TEMPLATE_COPY_SIZE;
}
