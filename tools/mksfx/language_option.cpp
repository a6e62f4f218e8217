/*
 * Turns the language options into the stub's language resource. It checks the choice, then
 * translates the built-in English sources with either a user's texts file or the embedded files of
 * the shipped languages. Each translation is packed into a catalogue stream and a password stream.
 * resourceOf lays these out as a count, one record per language with the offsets of its streams,
 * and then all the streams. applyLanguages puts the result into the stub. The default English
 * choice yields an empty resource, which leaves the stub unchanged.
 */
#include "language_option.h"
#include "build_error.h"
#include "file_io.h"
#include "platform.h"
#include "le_bytes.h"
#include "option_value.h"
#include "resource_section.h"
#include "catalogue/language_pack.h"
#include "tools/catpack/embedded_sources.h"
#include "tools/catpack/translation.h"
#include <sstream>

static const char ENGLISH[] = "en";
static const char AUTO[] = "auto";

bool takeLanguageOption(int argc, char** argv, int& i, LanguageChoice& choice)
{
    // Each option takes its value from the next argument. --languages also sets haveLanguages, so
    // a list that was given can be told apart from one that was left out.
    if (takeValue(argc, argv, i, "--language", choice.language)) return true;
    if (takeValue(argc, argv, i, "--texts", choice.textsPath)) return true;
    if (takeValue(argc, argv, i, "--languages", choice.languages)) {
        choice.haveLanguages = true;
        return true;
    }
    return false;
}

std::vector<std::string> shippedLanguageCodes()
{
    std::vector<std::string> codes;
    for (unsigned i = 0; i < SHIPPED_LANGUAGE_COUNT; ++i) codes.push_back(SHIPPED_LANGUAGES[i].code);
    return codes;
}

static const ShippedLanguage* shippedLanguage(const std::string& code)
{
    for (unsigned i = 0; i < SHIPPED_LANGUAGE_COUNT; ++i)
        if (code == SHIPPED_LANGUAGES[i].code) return &SHIPPED_LANGUAGES[i];
    return nullptr;
}

static std::string knownCodes()
{
    std::string codes = ENGLISH;
    for (const std::string& code : shippedLanguageCodes()) codes += ", " + code;
    return codes;
}

static std::vector<std::string> listedCodes(const LanguageChoice& choice)
{
    // Without --languages, auto carries every shipped language.
    if (!choice.haveLanguages) return shippedLanguageCodes();
    std::vector<std::string> codes;
    std::istringstream list(choice.languages);
    std::string code;
    // The list is split at commas. For example, "de,en,fr" gives de and fr, because English is
    // always present as the fallback.
    while (std::getline(list, code, ',')) {
        if (code == ENGLISH) continue;  // the built-in fallback
        if (!shippedLanguage(code))
            throw BuildError("--languages: no language '" + code + "'; the languages are " + knownCodes());
        for (const std::string& earlier : codes)
            if (earlier == code) throw BuildError("--languages names " + code + " twice");
        codes.push_back(code);
    }
    return codes;
}

void checkLanguageChoice(const LanguageChoice& choice)
{
    if (!choice.textsPath.empty() && !choice.language.empty())
        throw BuildError("--texts is a language of its own; leave out --language");
    if (choice.haveLanguages && choice.language != AUTO)
        throw BuildError("--languages works only together with --language auto");
    // With auto, listedCodes runs only for its checks (unknown or repeated codes); its result is
    // dropped here.
    if (choice.language == AUTO) listedCodes(choice);
    else if (!choice.language.empty() && choice.language != ENGLISH && !shippedLanguage(choice.language))
        throw BuildError("--language: no language '" + choice.language + "'; the languages are " + knownCodes() +
                         ", or auto");
}

static std::string embedded(const std::string& name)
{
    // A linear search by name over the files embedded in the builder; a name that is not there
    // throws.
    for (unsigned i = 0; i < EMBEDDED_SOURCE_COUNT; ++i)
        if (name == EMBEDDED_SOURCES[i].name) return std::string(EMBEDDED_SOURCES[i].contents, EMBEDDED_SOURCES[i].size);
    throw BuildError("the builder carries no " + name);
}

CatalogueSources builtInCatalogueSources()
{
    return parseCatalogueSources(splitSourceLines("messages.txt", embedded("messages.txt")),
                                 splitSourceLines("main_dialog.txt", embedded("main_dialog.txt")),
                                 splitSourceLines("password_dialog.txt", embedded("password_dialog.txt")));
}

std::string builtInLanguageFile(const std::string& code)
{
    return embedded("languages/" + code + ".txt");
}

// Through the builder's own file layer, which takes UTF-8 paths on Windows too.
static std::string readTextsFile(const std::string& path)
{
    // Checking the path first gives a clearer message than a failed read would.
    if (pathKind(path) != PATH_FILE) throw BuildError("--texts: cannot read " + path + ": no such file");
    std::vector<uint8_t> bytes = readWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

struct PackedLanguage {
    uint16_t languageId;
    uint16_t matchMask;
    UnpackedCatalogue unpacked;
    PackedStreams packed;
};

static PackedLanguage packLanguage(const CatalogueSources& english, const Translation& translation,
                                   uint16_t languageId, uint16_t matchMask)
{
    // The English sources are translated first, then the catalogue bytes and the password template
    // are packed into separate streams.
    TranslatedCatalogue translated = translateCatalogue(english, translation);
    return PackedLanguage{languageId, matchMask, translated.unpacked,
                          packStreams(translated.unpacked.bytes, translated.passwordTemplate)};
}

static std::vector<uint8_t> resourceOf(const std::vector<PackedLanguage>& languages)
{
    std::vector<uint8_t> resource;
    appendU32(resource, uint32_t(languages.size()));
    // Offsets count from the start of the resource. The first stream starts right after the 4-byte
    // count and all the language records.
    uint32_t offset = uint32_t(sizeof(uint32_t) + languages.size() * sizeof(LanguageRecord));
    for (const PackedLanguage& language : languages) {
        appendU16(resource, language.languageId);
        appendU16(resource, language.matchMask);
        appendU32(resource, uint32_t(language.unpacked.bytes.size()));
        appendU32(resource, offset);
        appendU32(resource, uint32_t(language.packed.catalogue.size()));
        // Offsets grow catalogue then password, language by language, which is the same order the
        // second loop writes the streams in.
        offset += uint32_t(language.packed.catalogue.size());
        appendU32(resource, offset);
        appendU32(resource, uint32_t(language.packed.password.size()));
        offset += uint32_t(language.packed.password.size());
        for (uint32_t entry : language.unpacked.index) appendU32(resource, entry);
    }
    // The streams must follow in exactly the order the offsets above were given.
    for (const PackedLanguage& language : languages) {
        resource.insert(resource.end(), language.packed.catalogue.begin(), language.packed.catalogue.end());
        resource.insert(resource.end(), language.packed.password.begin(), language.packed.password.end());
    }
    // Which languages are chosen decides the packed bytes, so a different choice gives different
    // bytes.
    if (holdsZipSignature(resource))
        throw BuildError("the packed languages hold a zip signature; choose other languages");
    return resource;
}

std::vector<uint8_t> makeLanguageResource(const LanguageChoice& choice)
{
    checkLanguageChoice(choice);
    // With no texts file and English (given or by default), the resource is empty.
    bool builtIn = choice.textsPath.empty() && (choice.language.empty() || choice.language == ENGLISH);
    if (builtIn) return {};
    CatalogueSources english = builtInCatalogueSources();
    std::vector<PackedLanguage> languages;
    if (!choice.textsPath.empty()) {
        Translation own = readTranslation(choice.textsPath, readTextsFile(choice.textsPath), english);
        // A user's own translation is the only language in the resource, so it takes id 0 and
        // matches any user language.
        languages.push_back(packLanguage(english, own, 0, LANGUAGE_MATCH_ANY));
        return resourceOf(languages);
    }
    std::vector<std::string> codes = choice.language == AUTO ? listedCodes(choice)
                                                               : std::vector<std::string>{choice.language};
    for (const std::string& code : codes) {
        // Every code here has passed checkLanguageChoice, so shippedLanguage finds each one.
        const ShippedLanguage& shipped = *shippedLanguage(code);
        // A single chosen language matches any user language. Under auto, each language matches by
        // primary language or only exactly, as its shipped entry says.
        uint16_t mask = choice.language != AUTO  ? LANGUAGE_MATCH_ANY
                        : shipped.matchesPrimary ? LANGUAGE_MATCH_PRIMARY
                                                 : LANGUAGE_MATCH_EXACT;
        languages.push_back(packLanguage(english, readTranslation(code + ".txt", builtInLanguageFile(code), english),
                                         shipped.languageId, mask));
    }
    return resourceOf(languages);
}

void applyLanguages(StubImage& stub, const std::vector<uint8_t>& resource)
{
    if (resource.empty()) return;
    changeResources(stub, [&](ResourceTree& tree) {
        // Clearing the entry first drops every other language version, leaving only the one under
        // language 0.
        tree[LANGUAGE_RESOURCE_TYPE][LANGUAGE_RESOURCE_ID].clear();
        tree[LANGUAGE_RESOURCE_TYPE][LANGUAGE_RESOURCE_ID][0] = resource;
    });
}
