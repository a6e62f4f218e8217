// Fuzz target for the translated catalogues as start-up reads them: the
// input is a language resource. For a few users' languages the record chosen
// must lie in the resource; one that fits is unpacked by the decoder in
// memory mode into a block of its size with guards behind it, as start-up
// does, and when its last two bytes are zero every text (UTF-16, from its
// index on) ends inside the block, so the code-page conversion reads nothing
// beyond it. Any broken expectation aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "catalogue/language_pack.h"
#include "decode/inflate.h"
#include "extract/entry_stream.h"

#define check(condition) \
    ((condition) ? void(0) \
                 : (std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__), \
                    std::abort()))

namespace {

const uint16_t USERS[] = {0x0407, 0x0C07, 0x0411, 0x0804, 0x0404, 0x0409};
const unsigned GUARD_SIZE = 2;
const unsigned char GUARD = 0xA5;

unsigned char window[WINDOW_ALLOCATION];

void unpack(const unsigned char* pack, uint32_t size, const LanguageRecord& record)
{
    std::vector<unsigned char> block(record.unpackedSize + GUARD_SIZE, 0);
    block[record.unpackedSize] = block[record.unpackedSize + 1] = GUARD;
    std::memset(window, 0, sizeof window);
    int result = decodeIntoMemory(pack + record.catalogueOffset, record.catalogueLength, block.data(),
                                  record.unpackedSize + GUARD_SIZE);
    check(record.catalogueOffset + uint64_t(record.catalogueLength) <= size);
    if (result != INFLATE_OK || block[record.unpackedSize] != GUARD || block[record.unpackedSize + 1] != GUARD)
        return;  // start-up reports the header as corrupt
    if (block[record.unpackedSize - 1] || block[record.unpackedSize - 2]) return;  // so does this
    for (unsigned number = 0; number < MSG_MAIN_TEMPLATE; ++number) {
        size_t at = record.index[number];
        while (block[at] || block[at + 1]) at += 2;
        check(at + 1 < record.unpackedSize);
    }
    check(record.index[MSG_MAIN_TEMPLATE] + MAIN_TEMPLATE_COPY_SIZE <= record.unpackedSize);
}

}  // namespace

// Memory mode never refills or flushes to a file.
uint32_t refillInput()
{
    check(false);
    return 0;
}

void flushOutputToFile()
{
    check(false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    inflateWindow = window;
    // A resource starts 4-byte aligned; so does this copy.
    std::vector<uint32_t> aligned((size + 3) / 4 + 1);
    std::memcpy(aligned.data(), data, size);
    const unsigned char* pack = reinterpret_cast<const unsigned char*>(aligned.data());
    for (uint16_t user : USERS) {
        const LanguageRecord* record = chooseLanguageRecord(pack, uint32_t(size), user);
        if (!record) continue;
        const unsigned char* at = reinterpret_cast<const unsigned char*>(record);
        check(at >= pack + 4 && at + sizeof(LanguageRecord) <= pack + size);
        check((user & record->matchMask) == (record->languageId & record->matchMask));
        if (languageRecordFits(*record, uint32_t(size))) unpack(pack, uint32_t(size), *record);
    }
    return 0;
}
