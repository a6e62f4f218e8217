// catpack: builds the message catalogue and the password template from their
// source form and writes them, raw-deflated, as a C++ source for the stub.
//
//   catpack MESSAGES MAIN_DIALOG PASSWORD_DIALOG OUTPUT [LANGUAGE.txt ...]
//   catpack --embed OUTPUT NAME=FILE ...
//
// The unpacked catalogue: texts 0 to 51, each NUL-terminated, back to back;
// entry 52, the main dialog template, right after the last terminator; then
// zeros up to the MAIN_TEMPLATE_COPY_SIZE bytes that start-up copies from
// entry 52, so that copy reads only unpacked bytes. Any limit the stub relies
// on that the data breaks fails the build here, and so does an English text
// without a translation key or a language file that does not translate
// every key.
//
// --embed writes the files' contents as a C++ source for the builder, which
// packs a translated catalogue from the same sources with this same code.
#include "catalogue_pack.h"
#include "translation.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "catpack: %s\n", message.c_str());
    std::exit(1);
}

void writeArray(std::FILE* out, const char* declaration, const CatalogueBytes& bytes)
{
    std::fprintf(out, "%s = {", declaration);
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s0x%02X,", i % 16 ? " " : "\n    ", bytes[i]);
    std::fprintf(out, "\n};\n");
}

// Written aside and renamed, so a failed run leaves no output behind that a
// later build would take as up to date.
struct OutputFile {
    std::string path;
    std::string partialPath;
    std::FILE* file;

    explicit OutputFile(const std::string& outputPath) : path(outputPath), partialPath(outputPath + ".part")
    {
        file = std::fopen(partialPath.c_str(), "w");
        if (!file)
            fail("cannot write " + partialPath);
    }
    void commit()
    {
        if (std::fclose(file) != 0 || std::rename(partialPath.c_str(), path.c_str()) != 0)
            fail("cannot write " + path);
    }
};

int packEnglish(char** argv, int languageCount, char** languages)
{
    std::vector<SourceLine> messageLines = readSourceLines(argv[0]);
    std::vector<SourceLine> mainLines = readSourceLines(argv[1]);
    std::vector<SourceLine> passwordLines = readSourceLines(argv[2]);
    CatalogueSources english = parseCatalogueSources(messageLines, mainLines, passwordLines);
    checkEveryTextHasKey(english);
    for (int i = 0; i < languageCount; ++i)
        translateCatalogue(english, readTranslation(languages[i], readSourceFile(languages[i]), english));

    std::vector<CatalogueBytes> texts;
    for (const std::string& text : english.messages)
        texts.emplace_back(text.begin(), text.end());
    CatalogueBytes mainTemplate = writeDialogTemplate(english.mainDialog);
    CatalogueBytes passwordTemplate = writeDialogTemplate(english.passwordDialog);
    UnpackedCatalogue laid = layOutCatalogue(texts, 1, mainTemplate);
    uint32_t templateOffset = laid.index[MSG_MAIN_TEMPLATE];
    if (templateOffset + MAIN_TEMPLATE_COPY_SIZE > CATALOGUE_BUFFER_SIZE)
        fail("the texts take " + std::to_string(templateOffset) + " bytes; entry 52's offset + "
             + std::to_string(MAIN_TEMPLATE_COPY_SIZE) + " must not exceed " + std::to_string(CATALOGUE_BUFFER_SIZE));
    if (laid.bytes.size() > CATALOGUE_LIMIT)
        fail("the unpacked catalogue is " + std::to_string(laid.bytes.size()) + " bytes; it must fit into "
             + std::to_string(CATALOGUE_LIMIT));
    if (passwordTemplate.size() > PASSWORD_TEMPLATE_SIZE)
        fail("the password template is " + std::to_string(passwordTemplate.size()) + " bytes; it must fit into "
             + std::to_string(PASSWORD_TEMPLATE_SIZE));
    PackedStreams packed = packStreams(laid.bytes, passwordTemplate);

    OutputFile output(argv[3]);
    std::FILE* out = output.file;
    std::fprintf(out, "// Made by catpack from catalogue/messages.txt, main_dialog.txt and\n"
                      "// password_dialog.txt at build time.\n"
                      "#include \"catalogue/catalogue.h\"\n\n");
    std::fprintf(out, "const uint32_t catalogueIndex[CATALOGUE_ENTRY_COUNT] = {");
    for (unsigned number = 0; number < CATALOGUE_ENTRY_COUNT; ++number)
        std::fprintf(out, "%s%u,", number % 8 ? " " : "\n    ", unsigned(laid.index[number]));
    std::fprintf(out, "\n};\n\n");
    writeArray(out, "const unsigned char packedCatalogue[]", packed.catalogue);
    std::fprintf(out, "const unsigned packedCatalogueLength = %zu;\n\n", packed.catalogue.size());
    writeArray(out, "const unsigned char packedPasswordTemplate[]", packed.password);
    std::fprintf(out, "const unsigned packedPasswordTemplateLength = %zu;\n", packed.password.size());
    output.commit();

    std::printf("catpack: catalogue %zu bytes (texts %u, main template %zu) packed to %zu; "
                "password template %zu bytes packed to %zu (%s); %d languages checked\n",
                laid.bytes.size(), unsigned(templateOffset), mainTemplate.size(), packed.catalogue.size(),
                passwordTemplate.size(), packed.password.size(), packed.packing, languageCount);
    return 0;
}

int embedSources(const char* outputPath, int count, char** files)
{
    OutputFile output(outputPath);
    std::FILE* out = output.file;
    std::fprintf(out, "// Made by catpack --embed: the catalogue's sources, for the builder.\n"
                      "#include \"tools/catpack/embedded_sources.h\"\n\n"
                      "const EmbeddedSource EMBEDDED_SOURCES[] = {\n");
    for (int i = 0; i < count; ++i) {
        std::string argument = files[i];
        size_t equals = argument.find('=');
        if (equals == std::string::npos)
            fail("--embed takes NAME=FILE, not " + argument);
        std::string contents = readSourceFile(argument.substr(equals + 1));
        std::fprintf(out, "    {\"%s\", %zu, \"", argument.substr(0, equals).c_str(), contents.size());
        for (size_t k = 0; k < contents.size(); ++k) {
            if (k && k % 64 == 0)
                std::fprintf(out, "\"\n        \"");
            std::fprintf(out, "\\%03o", unsigned(static_cast<unsigned char>(contents[k])));
        }
        std::fprintf(out, "\"},\n");
    }
    std::fprintf(out, "};\nconst unsigned EMBEDDED_SOURCE_COUNT = %d;\n", count);
    output.commit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "--embed")
            return embedSources(argv[2], argc - 3, argv + 3);
        if (argc < 5)
            fail("usage: catpack MESSAGES MAIN_DIALOG PASSWORD_DIALOG OUTPUT [LANGUAGE.txt ...]\n"
                 "       catpack --embed OUTPUT NAME=FILE ...");
        return packEnglish(argv + 1, argc - 5, argv + 5);
    } catch (const SourceError& error) {
        fail(error.what());
    }
}
