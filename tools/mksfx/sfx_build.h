// Puts a self-extractor together: stub, settings block, archive.
#pragma once
#include "entry_packing.h"
#include "name_codepage.h"
#include "file_io.h"
#include "settings_block.h"
#include "language_option.h"
#include "stub_identity.h"
#include "stub_image.h"
#include "zip_reader.h"
#include <stdint.h>
#include <string>
#include <vector>

struct BuildOptions {
    std::string input;     // a zip file or a folder
    std::string output;
    std::string stubPath;
    SfxSettings settings;
    uint32_t flags = 0;
    uint64_t spanSize = 0;  // bytes per disk of a spanned set; 0 for one file
    std::string password;  // encrypts a folder input when not empty
    bool zipCrypto = false;  // with a password: the traditional cipher instead of AES-256
    PackMethod method = PACK_DEFLATE;  // how a folder's files are packed
    bool methodGiven = false;          // --method: refused with a zip INPUT
    std::string runCommand;        // --run: checked against the archive, then stored
    std::string silentRunCommand;  // --silent-run
    unsigned codePage = DEFAULT_CODE_PAGE;   // the Windows code page of the target systems
    bool namesInCodePage = false;            // --codepage: every name converted to codePage
    StubIdentity identity;                   // icon, version information, manifest level
    LanguageChoice language;                 // --language, --languages, --texts
};

// The stub's password field holds at most this many characters.
const size_t PASSWORD_MAX = 254;

// Everything in front of the archive, finished: the stub with its new last
// section covering [settingsOffset, settingsOffset + settings + archiveSize),
// the settings block, and every StubHeader field, stubCrc computed last.
// endRecordOffset is given relative to the archive start. A value
// too large for its 32-bit field is stored as SFX_ZIP64_END and
// SFX_TOTAL_IN_UNITS say.
std::vector<uint8_t> makeSfxPrefix(const StubImage& stub, const std::vector<uint8_t>& settingsBlock,
                                   uint64_t archiveSize, uint64_t endRecordInArchive, uint64_t totalUncompressed,
                                   uint32_t flags);

// What every build starts from: the stub with the identity and the
// languages in its resources, the settings block, and the input
// as a zip file (options.input itself, or the folder zipped into folderZip),
// open and read, its UTF-8 names in options.codePage and its entries checked.
struct BuildInput {
    StubImage stub;
    std::vector<uint8_t> settingsBlock;
    TempPath folderZip;
    InputFile input;
    ZipArchive archive;
    uint64_t totalUncompressed = 0;
    uint32_t flags = 0;  // options.flags, with the password question when an entry is encrypted
};

void prepareBuild(const BuildOptions& options, BuildInput& build);

// Builds options.output; throws BuildError, and then leaves no output file.
void buildSelfExtractor(const BuildOptions& options);
