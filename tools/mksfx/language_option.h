// The self-extractor's language: --language CODE builds it in one of the
// shipped languages, --language auto carries several (--languages LIST, or
// all) and lets the stub take the user's, --texts FILE takes a publisher's
// own translation. The translated catalogues go into the stub's resources;
// without these options the stub stays byte for byte as it is.
#pragma once
#include "stub_image.h"
#include <stdint.h>
#include <string>
#include <vector>

struct LanguageChoice {
    std::string language;   // --language: a shipped code, "en" or "auto"; empty for English
    std::string languages;  // --languages: codes separated by commas, with --language auto
    std::string textsPath;  // --texts
    bool haveLanguages = false;
};

// Takes argv[i] (and its value) when it is one of the language options.
bool takeLanguageOption(int argc, char** argv, int& i, LanguageChoice& choice);

// Refuses what the command line alone shows to be wrong: an unknown code,
// --languages without --language auto, --texts with --language.
void checkLanguageChoice(const LanguageChoice& choice);

// The resource that carries the chosen languages; empty for English.
// A texts file that breaks a rule throws, naming its line.
std::vector<uint8_t> makeLanguageResource(const LanguageChoice& choice);

// Puts the resource into the stub's resource section; an empty one changes nothing.
void applyLanguages(StubImage& stub, const std::vector<uint8_t>& resource);

// The codes of the shipped languages, in the order of the help text.
std::vector<std::string> shippedLanguageCodes();

// The English sources and a shipped language's texts file, as built into the builder.
struct CatalogueSources;
CatalogueSources builtInCatalogueSources();
std::string builtInLanguageFile(const std::string& code);
