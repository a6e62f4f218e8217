// Fuzz target for the builder's reading of a publisher's texts file
// (--texts): any input is either taken or refused with a SourceError that
// names the file, and a translation taken makes a catalogue and templates
// within the stub's limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "tools/catpack/embedded_sources.h"
#include "tools/catpack/translation.h"

#define check(condition) \
    ((condition) ? void(0) \
                 : (std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__), \
                    std::abort()))

namespace {

std::string embedded(const std::string& name)
{
    for (unsigned i = 0; i < EMBEDDED_SOURCE_COUNT; ++i)
        if (name == EMBEDDED_SOURCES[i].name) return std::string(EMBEDDED_SOURCES[i].contents, EMBEDDED_SOURCES[i].size);
    std::abort();
}

const CatalogueSources& english()
{
    static const CatalogueSources sources =
        parseCatalogueSources(splitSourceLines("messages.txt", embedded("messages.txt")),
                              splitSourceLines("main_dialog.txt", embedded("main_dialog.txt")),
                              splitSourceLines("password_dialog.txt", embedded("password_dialog.txt")));
    return sources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string contents(reinterpret_cast<const char*>(data), size);
    Translation translation;
    try {
        translation = readTranslation("own.txt", contents, english());
    } catch (const SourceError& error) {
        check(std::string(error.what()).rfind("own.txt", 0) == 0);
        return 0;
    }
    TranslatedCatalogue made;
    try {
        made = translateCatalogue(english(), translation);
    } catch (const SourceError& error) {
        // Texts each within their limits may still make a template or a
        // catalogue larger than the stub takes: refused as a whole.
        std::string what = error.what();
        check(what.rfind("password dialog: ", 0) == 0 || what.rfind("messages: ", 0) == 0);
        return 0;
    }
    check(made.unpacked.bytes.size() == made.unpacked.index[MSG_MAIN_TEMPLATE] + MAIN_TEMPLATE_COPY_SIZE);
    return 0;
}
