// catpack: builds the message catalogue and the password template from their
// source form and writes them, raw-deflated, as a C++ source for the stub.
//
//   catpack MESSAGES MAIN_DIALOG PASSWORD_DIALOG OUTPUT
//
// The unpacked catalogue: texts 0 to 51, each NUL-terminated, back to back;
// entry 52, the main dialog template, right after the last terminator; then
// zeros up to the MAIN_TEMPLATE_COPY_SIZE bytes that start-up copies from
// entry 52, so that copy reads only unpacked bytes. Any limit the stub relies
// on that the data breaks fails the build here.
#include "catalogue/catalogue.h"
#include "dialog_template.h"
#include "messages.h"
#include <zlib.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned TEXT_COUNT = MSG_MAIN_TEMPLATE;  // entries 0 to 51

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "catpack: %s\n", message.c_str());
    std::exit(1);
}

struct PackOption {
    int level;
    int strategy;
    const char* name;
};

// Tried in order; the first whose output is clean is taken.
const PackOption PACK_OPTIONS[] = {
    {9, Z_DEFAULT_STRATEGY, "level 9"},
    {9, Z_FILTERED, "level 9, filtered"},
    {8, Z_DEFAULT_STRATEGY, "level 8"},
    {7, Z_DEFAULT_STRATEGY, "level 7"},
    {6, Z_DEFAULT_STRATEGY, "level 6"},
    {9, Z_RLE, "run-length"},
    {9, Z_FIXED, "level 9, fixed codes"},
};

Bytes rawDeflate(const Bytes& input, const PackOption& option)
{
    z_stream stream{};
    if (deflateInit2(&stream, option.level, Z_DEFLATED, -15, 9, option.strategy) != Z_OK)
        fail("deflateInit2 failed");
    Bytes output(deflateBound(&stream, input.size()));
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = input.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        fail("deflate did not finish");
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

// The packer's own check that the stream gives back exactly its input.
void checkRoundTrip(const Bytes& packed, const Bytes& original, const char* what)
{
    z_stream stream{};
    inflateInit2(&stream, -15);
    Bytes output(original.size() + 1);
    stream.next_in = const_cast<unsigned char*>(packed.data());
    stream.avail_in = packed.size();
    stream.next_out = output.data();
    stream.avail_out = output.size();
    int result = inflate(&stream, Z_FINISH);
    bool same = result == Z_STREAM_END && stream.total_out == original.size()
                && stream.avail_in == 0
                && std::equal(original.begin(), original.end(), output.begin());
    inflateEnd(&stream);
    if (!same)
        fail(std::string("the packed ") + what + " does not unpack to its input");
}

// The stub image must hold no zip signature: a reader scanning the file for
// records would take it for one.
bool holdsZipSignature(const Bytes& bytes)
{
    static const unsigned char SECOND_HALVES[][2] = {{3, 4}, {1, 2}, {5, 6}, {7, 8}, {0x30, 0x30}};
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (bytes[i] != 0x50 || bytes[i + 1] != 0x4B)
            continue;
        for (const auto& half : SECOND_HALVES)
            if (bytes[i + 2] == half[0] && bytes[i + 3] == half[1])
                return true;
    }
    return false;
}

Bytes joined(const Bytes& first, const Bytes& second)
{
    Bytes both(first);
    both.insert(both.end(), second.begin(), second.end());
    return both;
}

void writeArray(std::FILE* out, const char* declaration, const Bytes& bytes)
{
    std::fprintf(out, "%s = {", declaration);
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s0x%02X,", i % 16 ? " " : "\n    ", bytes[i]);
    std::fprintf(out, "\n};\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        fail("usage: catpack MESSAGES MAIN_DIALOG PASSWORD_DIALOG OUTPUT");

    std::vector<std::string> texts = readMessages(argv[1], TEXT_COUNT);
    Bytes mainTemplate = readDialogTemplate(argv[2]);
    Bytes passwordTemplate = readDialogTemplate(argv[3]);

    Bytes catalogueBytes;
    uint32_t index[CATALOGUE_ENTRY_COUNT];
    for (unsigned number = 0; number < TEXT_COUNT; ++number) {
        index[number] = catalogueBytes.size();
        catalogueBytes.insert(catalogueBytes.end(), texts[number].begin(), texts[number].end());
        catalogueBytes.push_back(0);
    }
    uint32_t templateOffset = catalogueBytes.size();
    index[MSG_MAIN_TEMPLATE] = templateOffset;

    if (mainTemplate.size() > MAIN_TEMPLATE_COPY_SIZE)
        fail("the main dialog template is " + std::to_string(mainTemplate.size())
             + " bytes; start-up copies only " + std::to_string(MAIN_TEMPLATE_COPY_SIZE));
    if (templateOffset + MAIN_TEMPLATE_COPY_SIZE > CATALOGUE_BUFFER_SIZE)
        fail("the texts take " + std::to_string(templateOffset) + " bytes; entry 52's offset + "
             + std::to_string(MAIN_TEMPLATE_COPY_SIZE) + " must not exceed "
             + std::to_string(CATALOGUE_BUFFER_SIZE));
    catalogueBytes.insert(catalogueBytes.end(), mainTemplate.begin(), mainTemplate.end());
    catalogueBytes.resize(templateOffset + MAIN_TEMPLATE_COPY_SIZE, 0);
    if (catalogueBytes.size() > CATALOGUE_LIMIT)
        fail("the unpacked catalogue is " + std::to_string(catalogueBytes.size())
             + " bytes; it must fit into " + std::to_string(CATALOGUE_LIMIT));
    if (passwordTemplate.size() > PASSWORD_TEMPLATE_SIZE)
        fail("the password template is " + std::to_string(passwordTemplate.size())
             + " bytes; it must fit into " + std::to_string(PASSWORD_TEMPLATE_SIZE));

    const PackOption* chosen = nullptr;
    Bytes packedCatalogue, packedPassword;
    for (const PackOption& option : PACK_OPTIONS) {
        packedCatalogue = rawDeflate(catalogueBytes, option);
        packedPassword = rawDeflate(passwordTemplate, option);
        // The two arrays may end up side by side in the image.
        if (!holdsZipSignature(joined(packedCatalogue, packedPassword))
            && !holdsZipSignature(joined(packedPassword, packedCatalogue))) {
            chosen = &option;
            break;
        }
    }
    if (!chosen)
        fail("every packing tried holds a zip signature (50 4B 03 04, 01 02, 05 06, 07 08 or 30 30)");
    checkRoundTrip(packedCatalogue, catalogueBytes, "catalogue");
    checkRoundTrip(packedPassword, passwordTemplate, "password template");

    // Written aside and renamed, so a failed run leaves no output behind that
    // a later build would take as up to date.
    std::string outputPath = argv[4];
    std::string partialPath = outputPath + ".part";
    std::FILE* out = std::fopen(partialPath.c_str(), "w");
    if (!out)
        fail("cannot write " + partialPath);
    std::fprintf(out, "// Made by catpack from catalogue/messages.txt, main_dialog.txt and\n"
                      "// password_dialog.txt at build time.\n"
                      "#include \"catalogue/catalogue.h\"\n\n");
    std::fprintf(out, "const uint32_t catalogueIndex[CATALOGUE_ENTRY_COUNT] = {");
    for (unsigned number = 0; number < CATALOGUE_ENTRY_COUNT; ++number)
        std::fprintf(out, "%s%u,", number % 8 ? " " : "\n    ", unsigned(index[number]));
    std::fprintf(out, "\n};\n\n");
    writeArray(out, "const unsigned char packedCatalogue[]", packedCatalogue);
    std::fprintf(out, "const unsigned packedCatalogueLength = %zu;\n\n", packedCatalogue.size());
    writeArray(out, "const unsigned char packedPasswordTemplate[]", packedPassword);
    std::fprintf(out, "const unsigned packedPasswordTemplateLength = %zu;\n", packedPassword.size());
    if (std::fclose(out) != 0 || std::rename(partialPath.c_str(), outputPath.c_str()) != 0)
        fail("cannot write " + outputPath);

    std::printf("catpack: catalogue %zu bytes (texts %u, main template %zu) packed to %zu; "
                "password template %zu bytes packed to %zu (%s)\n",
                catalogueBytes.size(), unsigned(templateOffset), mainTemplate.size(),
                packedCatalogue.size(), passwordTemplate.size(), packedPassword.size(), chosen->name);
    return 0;
}
