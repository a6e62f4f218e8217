/*
 * Assembles a self-extractor from three parts written to one output file: the stub's bytes, the
 * settings block and the rewritten archive. prepareBuild loads and customises the stub and opens
 * the input as a zip, zipping a folder into a temporary file first. It also fixes name encodings,
 * checks the entries and stores the settings block and flags in a BuildInput. buildSelfExtractor
 * then lays out the archive at the offset just past stub and settings and builds the prefix from
 * that layout. It writes the prefix and then the archive. The layout must come first because
 * makeSfxPrefix needs the archive's final size and the position of its end record.
 */
#include "sfx_build.h"
#include "build_error.h"
#include "entry_checks.h"
#include "file_io.h"
#include "folder_zip.h"
#include "platform.h"
#include "run_option.h"
#include "zip_reader.h"
#include "zip_rewrite.h"
#include "base/stub_header.h"

// Any non-zero value marks the file as finished.
const uint16_t SFX_COMPLETE = 1;

// Largest value a 32-bit StubHeader field holds; makeSfxPrefix re-encodes offsets and totals above
// it and sets a flag to say so.
const uint64_t HEADER_FIELD_LIMIT = 0xFFFFFFFFu;

// The section covers the settings block and the archive; an archive too
// large to be mapped with the image stays outside it, in the file behind
// the image, where the stub reads it all the same.
static uint64_t sfxSectionSize(const StubImage& stub, uint64_t settingsSize, uint64_t archiveSize)
{
    // When sfxSectionFits rejects the combined size, the section shrinks to the settings block
    // alone.
    return sfxSectionFits(stub.pe, settingsSize + archiveSize) ? settingsSize + archiveSize : settingsSize;
}

std::vector<uint8_t> makeSfxPrefix(const StubImage& stub, const std::vector<uint8_t>& settingsBlock,
                                   uint64_t archiveSize, uint64_t endRecordInArchive, uint64_t totalUncompressed,
                                   uint32_t flags)
{
    // loadStub has already padded stub.bytes to the section start, so the settings block begins
    // exactly at its end.
    std::vector<uint8_t> prefix = stub.bytes;
    uint64_t settingsOffset = prefix.size();
    uint64_t archiveOffset = settingsOffset + settingsBlock.size();
    uint64_t fileSize = archiveOffset + archiveSize;
    // The section is added before the settings bytes are appended; both values are cut to 32 bits
    // here.
    addSfxSection(prefix, stub.pe, uint32_t(settingsOffset),
                  uint32_t(sfxSectionSize(stub, settingsBlock.size(), archiveSize)));
    prefix.insert(prefix.end(), settingsBlock.begin(), settingsBlock.end());

    uint64_t endRecordOffset = archiveOffset + endRecordInArchive;
    if (endRecordOffset > HEADER_FIELD_LIMIT) {
        flags |= SFX_ZIP64_END;
        // The offset is stored as the distance back from the end of the file. Example: fileSize
        // 5368709120 with the end record at 5368709000 stores 120.
        endRecordOffset = fileSize - endRecordOffset;
    }
    if (totalUncompressed > HEADER_FIELD_LIMIT) {
        flags |= SFX_TOTAL_IN_UNITS;
        // Rounds up to whole units of 2^SFX_TOTAL_UNIT_SHIFT bytes, so a total just one byte past
        // a whole unit counts as one extra unit.
        totalUncompressed = (totalUncompressed + (uint64_t(1) << SFX_TOTAL_UNIT_SHIFT) - 1) >> SFX_TOTAL_UNIT_SHIFT;
    }
    uint32_t header = stub.headerOffset;
    writeHeaderU32(prefix, header, STUB_OFFSET_ARCHIVE, uint32_t(archiveOffset));
    writeHeaderU32(prefix, header, STUB_OFFSET_SETTINGS, uint32_t(settingsOffset));
    writeHeaderU32(prefix, header, STUB_OFFSET_END_RECORD, uint32_t(endRecordOffset));
    writeHeaderU32(prefix, header, STUB_OFFSET_TOTAL, uint32_t(totalUncompressed));
    writeHeaderU32(prefix, header, STUB_OFFSET_FLAGS, flags);
    writeHeaderU16(prefix, header, STUB_OFFSET_COMPLETE_MARK, SFX_COMPLETE);
    writeHeaderU32(prefix, header, STUB_OFFSET_ENTRY_POINT, stub.pe.entryPointRva);
    // This must be the last write: computeStubCrc zeroes the CRC field in its own copy, but it
    // covers every other byte before archiveOffset, including the fields written just above.
    writeHeaderU32(prefix, header, STUB_OFFSET_STUB_CRC, computeStubCrc(prefix, uint32_t(archiveOffset)));
    return prefix;
}

// Returns the path of the zip to read. A zip file is used as it is, and the folder-only options
// are refused for it. A folder is zipped into folderZip, which the caller must keep alive while
// the returned path is read.
static std::string inputZipPath(const BuildOptions& options, TempPath& folderZip)
{
    PathKind kind = pathKind(options.input);
    if (kind == PATH_MISSING) throw BuildError("no such file or folder: " + options.input);
    if (kind != PATH_FOLDER) {
        if (!options.password.empty())
            throw BuildError("--password encrypts a folder INPUT only; a zip file keeps the encryption it was made with");
        if (options.methodGiven)
            throw BuildError("--method packs a folder INPUT only; a zip file's entries go in as they are");
        return options.input;
    }
    createTempPath(folderZip, "mksfx-folder-");
    // No password means no encryption; a password with zipCrypto selects the traditional cipher;
    // any other password selects AES.
    EntryEncryption encryption = options.password.empty() ? ENCRYPTION_NONE
                                 : options.zipCrypto      ? ENCRYPTION_TRADITIONAL
                                                          : ENCRYPTION_AES;
    zipFolder(options.input, folderZip.path, encryption, options.password, options.method);
    return folderZip.path;
}

void prepareBuild(const BuildOptions& options, BuildInput& build)
{
    loadStub(build.stub, options.stubPath);
    applyIdentity(build.stub, options.identity);
    applyLanguages(build.stub, makeLanguageResource(options.language));
    // build.folderZip lives inside build, so the temporary zip outlives build.input, which reads
    // it.
    openInput(build.input, inputZipPath(options, build.folderZip));
    build.archive = readZipArchive(build.input);
    // A folder's names come from the file system, as UTF-8.
    bool allUtf8 = pathKind(options.input) == PATH_FOLDER;
    if (options.namesInCodePage)
        convertNamesToCodePage(build.archive, options.codePage, allUtf8);
    else
        keepNamesInUtf8(build.archive, options.codePage, allUtf8);
    // The uncompressed total returned here later fills the header's total field in makeSfxPrefix.
    build.totalUncompressed = checkArchive(build.archive);
    // The programs are looked up among the names as the stub will see them.
    SfxSettings settings = options.settings;
    if (!options.runCommand.empty())
        settings.runCommand = storedRunCommand(options.runCommand, "--run", build.archive);
    if (!options.silentRunCommand.empty())
        settings.silentRunCommand =
            storedRunCommand(options.silentRunCommand, "--silent-run", build.archive);
    build.settingsBlock = makeSettingsBlock(settings);
    // The stub asks before its first run only when the header tells it to.
    build.flags = options.flags;
    // Large-entry and password flags are added on top of the user's flags, never cleared.
    if (holdsEncryptedEntries(build.archive)) build.flags |= SFX_ASK_PASSWORD;
    if (holdsLargeEntries(build.archive)) build.flags |= SFX_LARGE_ENTRY;
}

void buildSelfExtractor(const BuildOptions& options)
{
    BuildInput build;
    prepareBuild(options, build);
    // Same sum that makeSfxPrefix computes as archiveOffset, so the layout's offsets match where
    // the archive really lands.
    uint64_t archiveOffset = build.stub.bytes.size() + build.settingsBlock.size();
    ArchiveLayout layout = layoutArchive(build.archive, archiveOffset);
    // Both sizes are handed over relative to the archive start, as makeSfxPrefix expects.
    std::vector<uint8_t> prefix =
        makeSfxPrefix(build.stub, build.settingsBlock, layout.endOffset - archiveOffset,
                      layout.endRecordOffset - archiveOffset, build.totalUncompressed, build.flags);

    // The output is created only after preparation, layout and prefix have succeeded; commitOutput
    // finishes it last.
    OutputFile output;
    createOutput(output, options.output);
    writeBytes(output, prefix);
    writeArchive(output, build.input, build.archive, layout);
    commitOutput(output);
}
