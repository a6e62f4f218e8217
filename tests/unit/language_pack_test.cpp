// Start-up's choice among the translated catalogues and its checks of a
// record, on resources built here.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "catalogue/language_pack.h"

namespace {

// Lays the records out as a resource: one word holding the count, then the records' bytes, then 64
// spare zero words, so the resource is larger than its records alone and a count raised past them
// still points inside the buffer.
struct Pack {
    std::vector<uint32_t> words;  // 4-byte aligned, as a resource is

    explicit Pack(const std::vector<LanguageRecord>& records)
    {
        words.resize(1 + records.size() * sizeof(LanguageRecord) / 4 + 64);
        words[0] = uint32_t(records.size());
        std::memcpy(&words[1], records.data(), records.size() * sizeof(LanguageRecord));
    }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(words.data()); }
    // The size counts the spare words too, so it is always 4 × (1 + record words + 64).
    uint32_t size() const { return uint32_t(words.size() * 4); }
};

// Every field but the language and the match mask stays zero.
LanguageRecord record(uint16_t id, uint16_t mask)
{
    LanguageRecord made = {};
    made.languageId = id;
    made.matchMask = mask;
    return made;
}

struct Choice {
    const char* why;
    uint16_t user;
    int chosen;  // index of the record, -1 for none
};

// In LANGID terms the primary language is the low ten bits. 0x0807 & 0x3FF = 0x07 matches the
// primary record 0x0407. 0x0404 shares 0x04 with 0x0804, but that record asks for an exact match,
// so it yields none.
const std::vector<LanguageRecord> RECORDS = {
    record(0x0407, LANGUAGE_MATCH_PRIMARY),  // de
    record(0x0804, LANGUAGE_MATCH_EXACT),    // zh-CN
    record(0x0C07, LANGUAGE_MATCH_EXACT),    // a de-AT of its own
    record(0x0416, LANGUAGE_MATCH_PRIMARY),  // pt-BR
};

const Choice CHOICES[] = {
    {"German user, German", 0x0407, 0},
    {"Swiss German takes German by its primary language", 0x0807, 0},
    {"an exact record goes before a primary one", 0x0C07, 2},
    {"Chinese (Taiwan) is not Chinese (PRC)", 0x0404, -1},
    {"Chinese (PRC)", 0x0804, 1},
    {"Portuguese (Portugal) takes Brazil's", 0x0816, 3},
    {"English is not carried", 0x0409, -1},
};

TEST(LanguageChoice, TakesTheClosestRecord)
{
    Pack pack(RECORDS);
    for (const Choice& row : CHOICES) {
        const LanguageRecord* chosen = chooseLanguageRecord(pack.bytes(), pack.size(), row.user);
        const LanguageRecord* expected =
            row.chosen < 0 ? nullptr : reinterpret_cast<const LanguageRecord*>(pack.bytes() + 4) + row.chosen;
        EXPECT_EQ(chosen, expected) << row.why;
    }
}

TEST(LanguageChoice, ABuilderChoiceMatchesEveryUserAndACountPastTheEndNone)
{
    Pack any({record(0x0419, LANGUAGE_MATCH_ANY)});
    EXPECT_NE(chooseLanguageRecord(any.bytes(), any.size(), 0x0409), nullptr);
    // A count of 1000 outruns the bytes the resource holds, so no record is read. A size of 3
    // cannot even hold the count word.
    any.words[0] = 1000;
    EXPECT_EQ(chooseLanguageRecord(any.bytes(), any.size(), 0x0409), nullptr);
    EXPECT_EQ(chooseLanguageRecord(any.bytes(), 3, 0x0409), nullptr);
}

// Catalogue 240..1240 and password 1240..1440 end exactly at the resource's 1440 bytes. Each text
// offset 2 × number is even and below 4000. The template's copy ends exactly at unpackedSize 4000.
LanguageRecord fitting()
{
    LanguageRecord made = record(0x0407, LANGUAGE_MATCH_ANY);
    made.unpackedSize = 4000;
    made.catalogueOffset = 240;
    made.catalogueLength = 1000;
    made.passwordOffset = 1240;
    made.passwordLength = 200;
    for (unsigned number = 0; number < CATALOGUE_ENTRY_COUNT; ++number) made.index[number] = 2 * number;
    made.index[MSG_MAIN_TEMPLATE] = 4000 - MAIN_TEMPLATE_COPY_SIZE;
    return made;
}

TEST(LanguageRecordFits, RefusesWhatTheStubCouldNotUnpack)
{
    // Each broken row moves one bound a step past these: 240 + 1201 = 1441 and 1240 + 201 = 1441.
    // 0xFFFFFFF0 + 1000 wraps in 32 bits.
    const uint32_t size = 1440;
    EXPECT_TRUE(languageRecordFits(fitting(), size));
    struct Broken {
        const char* why;
        void (*change)(LanguageRecord&);
    } const BROKEN[] = {
        {"catalogue past the end", [](LanguageRecord& r) { r.catalogueLength = 1201; }},
        {"catalogue offset past the end", [](LanguageRecord& r) { r.catalogueOffset = 0xFFFFFFF0; }},
        {"password past the end", [](LanguageRecord& r) { r.passwordLength = 201; }},
        {"unpacked over the limit", [](LanguageRecord& r) { r.unpackedSize = LANGUAGE_UNPACKED_LIMIT + 2; }},
        {"unpacked smaller than the template's copy", [](LanguageRecord& r) { r.unpackedSize = 1000; }},
        {"a text at an odd offset", [](LanguageRecord& r) { r.index[5] = 11; }},
        {"a text past the catalogue", [](LanguageRecord& r) { r.index[5] = 4000; }},
        {"the template's copy past the catalogue", [](LanguageRecord& r) { r.index[MSG_MAIN_TEMPLATE] += 2; }},
    };
    for (const Broken& row : BROKEN) {
        LanguageRecord broken = fitting();
        row.change(broken);
        EXPECT_FALSE(languageRecordFits(broken, size)) << row.why;
    }
}

} // namespace
