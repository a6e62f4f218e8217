/*
 * Turns mksfx's command line into BuildOptions and runs the build. parseArguments walks the
 * arguments once, filling options and noting which ones were given. It then checks how they
 * combine, converts the password to the target code page and fills in defaults. runMksfx prints
 * the usage, builds one self-extractor, or builds a spanned set and prints each disk's label. Any
 * failure thrown as a std::exception ends in one line on err and exit code 1.
 */
#include "command_line.h"
#include "build_error.h"
#include "option_value.h"
#include "run_option.h"
#include "sfx_build.h"
#include "span_build.h"
#include "platform.h"
#include "stub_identity.h"
#include "language_option.h"
#include "base/stub_header.h"

// Printed to out, with exit code 0, for -h or --help.
static const char USAGE[] =
    "usage: mksfx [options] -o OUT.exe INPUT\n"
    "\n"
    "Makes a self-extracting Windows program from INPUT, a zip file made by any\n"
    "tool or a folder (zipped by the builder, sub-folders included).\n"
    "\n"
    "  -o, --output OUT.exe  the self-extractor to write\n"
    "  --stub PATH           the stub to use (default: sfxstub.exe beside mksfx)\n"
    "  --folder TEXT         default folder to unzip to (at most 260 bytes); %NAME%\n"
    "                        names an environment variable, expanded where the\n"
    "                        self-extractor runs: --folder \"%ProgramFiles%\\Acme\"\n"
    "  --message TEXT        message shown at start-up (at most 513 bytes)\n"
    "  --caption TEXT        caption of the self-extractor (at most 64 bytes)\n"
    "  --info TEXT           text shown by the -info switch (at most 511 bytes)\n"
    "  --overwrite           overwrite files without prompting, by default\n"
    "  --auto                unzip at once, without waiting for the user\n"
    "  --caption-title       use the caption (or \"Setup\") as the dialog title\n"
    "  --question            ask the start-up message with Yes and No\n"
    "  --ok-cancel           with --question: OK and Cancel instead\n"
    "  --crc-whole-image     let the stub checksum cover the PE headers too; signing\n"
    "                        (osslsigncode sign) then breaks the self-extractor.\n"
    "                        By default the headers are left out of it, and a\n"
    "                        signature protects them\n"
    "  --span [SIZE]         spread the archive over disks of SIZE bytes (default\n"
    "                        1457664, a 1.44 MB floppy): OUT's folder gets disk1,\n"
    "                        disk2 ... and each disk needs the label printed for it\n"
    "  --volumes-zip         with --span: the archive goes into OUT.ZIP beside OUT.exe\n"
    "                        on disk 1 and into OUT.ZIP on every later disk, instead\n"
    "                        of into OUT.exe on every disk\n"
    "  --method METHOD       how a folder INPUT's files are packed: deflate (the\n"
    "                        default, which every zip reader reads), lzma (zip's\n"
    "                        method 14, smaller: 7-Zip and Python read it, Info-ZIP\n"
    "                        unzip 6.0 does not) or store. A file is stored\n"
    "                        wherever packing would not make it smaller. A zip\n"
    "                        INPUT goes in as it is: --method is refused with it.\n"
    "                        The files are packed on every processor\n"
    "                        (MKSFX_THREADS=N sets how many), with the same\n"
    "                        output whatever their number\n"
    "  --password TEXT       encrypt a folder INPUT with AES-256 (zip's AE-2 format);\n"
    "                        TEXT is taken in the --codepage, where it may take at\n"
    "                        most 254 bytes\n"
    "  --zipcrypto           with --password: zip's traditional, weak cipher instead\n"
    "  --codepage N          the Windows code page of the target systems (default\n"
    "                        1252), in which the --password is taken. Given, it\n"
    "                        converts every UTF-8 name and every name of a folder\n"
    "                        to it: for Windows 95, 98 and Me, which cannot unzip\n"
    "                        a name outside their code page, and very old zip\n"
    "                        readers. Without it, names beyond ASCII are stored as\n"
    "                        UTF-8 (bit 11), which the stub unzips as they are on\n"
    "                        the NT family under every code page\n"
    "  --icon FILE.ico       the program's icon: every image of FILE.ico, PNG\n"
    "                        images of 256 pixels included\n"
    "  --file-version A.B.C.D\n"
    "                        add version information with this file version\n"
    "  --product-version A.B.C.D\n"
    "                        its product version (default: the file version)\n"
    "  --property NAME=VALUE a text of the version information; NAME is one of\n"
    "                        FileDescription, CompanyName, ProductName,\n"
    "                        LegalCopyright, OriginalFilename, InternalName,\n"
    "                        Comments (needs --file-version)\n"
    "  --admin               the manifest asks Windows for administrator rights\n"
    "  --language CODE       the self-extractor's texts in one language: de, fr, es,\n"
    "                        it, pt-BR, nl, pl, ru, ja, zh-CN, ko, tr (en: English,\n"
    "                        the default). On a system whose code page cannot show\n"
    "                        the language, it speaks English\n"
    "  --language auto       carry several languages and speak the user's, else\n"
    "                        English\n"
    "  --languages LIST      with --language auto: the languages to carry, separated\n"
    "                        by commas (default: all)\n"
    "  --texts FILE          the texts in a translation of your own: a UTF-8 file of\n"
    "                        KEY=TEXT lines with the keys of catalogue/languages/*.txt\n"
    "  --run \"PROGRAM [ARGUMENTS]\"\n"
    "                        once every file is unzipped, start PROGRAM (a file of\n"
    "                        the archive, in double quotation marks when it holds a\n"
    "                        space) from the unzip folder with ARGUMENTS, wait for it\n"
    "                        and end with its exit code: --run \"setup.exe /lang en\"\n"
    "                        Programs other than .exe .com .bat .cmd open with their\n"
    "                        registered program: --run \"docs\\readme.html\"\n"
    "  --silent-run \"PROGRAM [ARGUMENTS]\"\n"
    "                        with --run: what a -silent run starts instead, for\n"
    "                        example --silent-run \"setup.exe /S\"\n"
    "  --cleanup             with --run: unzip into a new private folder in the\n"
    "                        temporary folder and delete it when PROGRAM has ended\n"
    "                        (no --folder): --run setup.exe --cleanup\n"
    "  -h, --help            show this help\n"
    "\n"
    "The four texts and the run commands together take at most 1256 bytes,\n"
    "terminators included.\n"
    "\n"
    "The self-extractor's exit code: 0 when its last run finished, or when its\n"
    "dialog was closed without a run; 1 when the user cancelled; 2 when anything\n"
    "failed (every error box, a damaged file, an abort). With --run, once PROGRAM\n"
    "has run: PROGRAM's exit code (0 for a document), or 2 when it cannot start.\n"
    "\n"
    "Switches of the self-extractor (only the first one counts):\n"
    "  /auto [FOLDER]        unzip at once into FOLDER or the built-in folder\n"
    "  -noauto               wait for the Unzip button, even when built with --auto\n"
    "  -silent [FOLDER] [-log FILE]\n"
    "                        unzip at once and show nothing: no dialog, no box, no\n"
    "                        question; existing files are overwritten. FILE gets a\n"
    "                        line per file written, every failure and the exit code\n"
    "  -info                 show the information text\n"
    "\n"
    "For example, in a batch file:\n"
    "  start \"\" /wait setup.exe -silent C:\\Sample -log C:\\setup.log\n"
    "  if errorlevel 1 type C:\\setup.log\n";

// A switch that sets one bit of options.flags and takes no value.
struct FlagOption {
    const char* name;
    uint32_t flag;
};

static const FlagOption FLAG_OPTIONS[] = {
    {"--overwrite", SFX_OVERWRITE},
    {"--auto", SFX_AUTO_UNZIP},
    {"--caption-title", SFX_CAPTION_TITLE},
    {"--question", SFX_STARTUP_QUESTION},
    {"--ok-cancel", SFX_STARTUP_OKCANCEL},
};

static bool isNumber(const std::string& text)
{
    // Digits only, and at most 19 of them. Every such number is below 2^64, so stoull in takeSpan
    // cannot overflow. An empty string, a sign or a space does not count as a number.
    return !text.empty() && text.size() < 20 && text.find_first_not_of("0123456789") == std::string::npos;
}

static PackMethod parseMethod(const std::string& text)
{
    // Names match exactly and in lower case only; anything else is refused, quoting the text
    // given.
    if (text == "store") return PACK_STORE;
    if (text == "deflate") return PACK_DEFLATE;
    if (text == "lzma") return PACK_LZMA;
    throw BuildError("--method wants store, deflate or lzma, not " + text);
}

// Code pages with shift states (UTF-7, ISO-2022, HZ, ISCII) or with
// characters of more than two bytes (UTF-8): no Windows system reads ANSI
// names in them the way the stub walks a name, and iconv and Windows
// convert them differently, so neither builder takes them.
static bool isStatefulOrWide(unsigned codePage)
{
    // The numbers refused are 65000, 65001, 50220 to 50229, 52936 and 57002 to 57011. Any other
    // number from 1 to 65535 passes.
    return codePage == 65000 || codePage == 65001 || (codePage >= 50220 && codePage <= 50229) ||
           codePage == 52936 || (codePage >= 57002 && codePage <= 57011);
}

static unsigned parseCodePage(const std::string& text)
{
    // Short-circuit order matters: isNumber and the five-digit bound come before stoul, so stoul
    // sees at most 99999 and never throws. Then 0 and anything above 65535 are refused. Example:
    // 1252 passes, 70000 fails on its value and 001252 fails on its length.
    if (!isNumber(text) || text.size() > 5 || std::stoul(text) == 0 || std::stoul(text) > 65535)
        throw BuildError("--codepage wants a Windows code page number such as 1252, not " + text);
    unsigned codePage = unsigned(std::stoul(text));
    if (isStatefulOrWide(codePage))
        throw BuildError("--codepage " + text + " is not an ANSI code page of Windows (UTF-7, UTF-8, ISO-2022, HZ "
                         "and ISCII are not taken): give the single- or double-byte code page of the target "
                         "systems, such as 1252 or 932");
    return codePage;
}

const uint64_t SPAN_SIZE_MAX = 0xFFFFFFFEu;

// "--span", "--span SIZE" or "--span=SIZE": a number after it is the size.
static bool takeSpan(int argc, char** argv, int& i, uint64_t& size)
{
    std::string arg = argv[i];
    std::string value;
    if (arg == "--span") {
        // A following argument is taken as the size only when it is all digits. So --span INPUT
        // leaves INPUT alone, but an INPUT made only of digits right after --span is read as the
        // size.
        if (i + 1 < argc && isNumber(argv[i + 1])) value = argv[++i];
        else value = std::to_string(FLOPPY_DISK_SIZE);
    } else if (arg.compare(0, 7, "--span=") == 0) {
        // "--span=" with nothing, or with a non-number after it, is refused rather than given the
        // default.
        value = arg.substr(7);
        if (!isNumber(value)) throw BuildError("--span needs a size in bytes, not " + value);
    } else {
        // Returning false leaves i and size untouched for the options tested after it.
        return false;
    }
    // Example: --span alone gives FLOPPY_DISK_SIZE, --span 720000 gives 720000, and --span 0 is
    // refused.
    size = std::stoull(value);
    if (size == 0) throw BuildError("--span needs a size above 0");
    // A volume's offsets are 32-bit fields, and FAT32 holds no larger file.
    if (size > SPAN_SIZE_MAX) throw BuildError("--span takes at most " + std::to_string(SPAN_SIZE_MAX) + " bytes per disk");
    return true;
}

// The options of an installer; the programs themselves are checked against
// the archive once it has been read.
static void checkInstallerOptions(BuildOptions& options, bool haveFolder, bool haveRun, bool haveSilentRun,
                                  bool cleanup)
{
    // Presence and content are checked apart: haveRun says the option appeared, so an empty --run
    // "" is refused rather than read as no run.
    if (haveRun && options.runCommand.empty()) throw BuildError("--run needs a PROGRAM");
    if (haveSilentRun && options.silentRunCommand.empty()) throw BuildError("--silent-run needs a PROGRAM");
    // --silent-run and --cleanup depend on --run. --cleanup unzips into a private folder of its
    // own, so it also excludes --folder.
    if (haveSilentRun && !haveRun) throw BuildError("--silent-run works only together with --run");
    if (cleanup && !haveRun) throw BuildError("--cleanup works only together with --run");
    if (cleanup && haveFolder)
        throw BuildError("--cleanup unzips into a private folder of its own; leave out --folder");
    // The run and cleanup bits are set only after every check above has passed.
    if (haveRun) options.flags |= SFX_RUN_PROGRAM;
    if (cleanup) options.flags |= SFX_CLEANUP;
    // The folder's own text decides SFX_EXPAND_FOLDER; no option sets it.
    if (holdsEnvironmentReference(options.settings.folder)) options.flags |= SFX_EXPAND_FOLDER;
}

static bool parseArguments(int argc, char** argv, BuildOptions& options)
{
    // These note which options appeared, because their checks need the whole command line and so
    // run after the loop.
    bool haveCaption = false;
    bool haveStub = false;
    bool zipVolumes = false;
    bool havePassword = false;
    bool wholeImageCrc = false;
    bool haveFolder = false;
    bool haveRun = false;
    bool haveSilentRun = false;
    bool cleanup = false;
    std::string value;
    // Tests run in a fixed order, and the first that takes argv[i] ends the turn. An argument no
    // test takes is an unknown option when it starts with '-', and otherwise the INPUT; a lone "-"
    // counts as an INPUT.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // -h anywhere ends parsing at once, so later arguments go unchecked; arguments before it
        // have already been parsed and may have thrown.
        if (arg == "-h" || arg == "--help") return false;
        // takeSpan comes first, so a size after --span is consumed before it could be read as the
        // INPUT.
        if (takeSpan(argc, argv, i, options.spanSize)) continue;
        if (arg == "--volumes-zip") {
            zipVolumes = true;
            continue;
        }
        if (arg == "--zipcrypto") {
            options.zipCrypto = true;
            continue;
        }
        if (arg == "--crc-whole-image") {
            wholeImageCrc = true;
            continue;
        }
        // What the default now does; scripts written before still name it.
        if (arg == "--crc-after-headers") continue;
        if (arg == "--cleanup") {
            cleanup = true;
            continue;
        }
        // A flag given twice sets its bit again, with no error.
        bool isFlag = false;
        for (const FlagOption& option : FLAG_OPTIONS)
            if (arg == option.name) {
                options.flags |= option.flag;
                isFlag = true;
            }
        if (isFlag) continue;
        // Identity and language options are tried before the value options below; each helper
        // reports whether it took the argument.
        if (takeIdentityOption(argc, argv, i, options.identity)) continue;
        if (takeLanguageOption(argc, argv, i, options.language)) continue;
        // -o and --output are two spellings of the same option.
        if (takeValue(argc, argv, i, "-o", options.output) || takeValue(argc, argv, i, "--output", options.output))
            continue;
        if (takeValue(argc, argv, i, "--stub", options.stubPath)) haveStub = true;
        else if (takeValue(argc, argv, i, "--folder", options.settings.folder)) haveFolder = true;
        else if (takeValue(argc, argv, i, "--run", options.runCommand)) haveRun = true;
        else if (takeValue(argc, argv, i, "--silent-run", options.silentRunCommand)) haveSilentRun = true;
        else if (takeValue(argc, argv, i, "--message", options.settings.message)) {}
        else if (takeValue(argc, argv, i, "--info", options.settings.info)) {}
        else if (takeValue(argc, argv, i, "--password", options.password)) havePassword = true;
        else if (takeValue(argc, argv, i, "--caption", options.settings.caption)) haveCaption = true;
        else if (takeValue(argc, argv, i, "--codepage", value)) {
            // Once given, the code page applies both to the password and to converting names.
            options.codePage = parseCodePage(value);
            options.namesInCodePage = true;
        }
        else if (takeValue(argc, argv, i, "--method", value)) {
            // methodGiven records that --method was named, which the value alone cannot show when
            // it equals the default.
            options.method = parseMethod(value);
            options.methodGiven = true;
        }
        else if (arg.size() > 1 && arg[0] == '-') throw BuildError("unknown option " + arg + " (see mksfx --help)");
        else if (!options.input.empty()) throw BuildError("more than one INPUT: " + options.input + " and " + arg);
        else options.input = arg;
    }
    // Combinations are checked only after the loop, so options may come in any order: --ok-cancel
    // may come before --question.
    if (options.output.empty()) throw BuildError("no output named: use -o OUT.exe (see mksfx --help)");
    if (options.input.empty()) throw BuildError("no INPUT named (see mksfx --help)");
    // --ok-cancel changes the buttons of the start-up question, so without --question it is
    // refused.
    if ((options.flags & SFX_STARTUP_OKCANCEL) && !(options.flags & SFX_STARTUP_QUESTION))
        throw BuildError("--ok-cancel works only together with --question");
    if ((options.flags & SFX_STARTUP_QUESTION) && options.settings.message.empty())
        throw BuildError("--question needs a start-up --message to ask");
    if (zipVolumes && !options.spanSize) throw BuildError("--volumes-zip works only together with --span");
    // A spanned set always gets SFX_SPANNED; it also gets SFX_VOLUMES_EXE unless --volumes-zip put
    // the archive into OUT.ZIP.
    if (options.spanSize) options.flags |= zipVolumes ? SFX_SPANNED : SFX_SPANNED | SFX_VOLUMES_EXE;
    // --caption sets SFX_CUSTOM_CAPTION whenever it was given, even with an empty text.
    if (haveCaption) options.flags |= SFX_CUSTOM_CAPTION;
    // Signing rewrites the PE headers; left out of the checksum, they are
    // protected by the signature instead.
    if (!wholeImageCrc) options.flags |= SFX_CRC_AFTER_HEADERS;
    // --password "" is refused, while leaving out --password leaves the password empty.
    if (havePassword && options.password.empty()) throw BuildError("--password needs a non-empty TEXT");
    if (options.zipCrypto && !havePassword) throw BuildError("--zipcrypto works only together with --password");
    // The stub's prompt gives the typed password in the Windows code page,
    // so the entries are encrypted with those bytes.
    options.password = utf8ToCodePage(options.password, options.codePage, "--password");
    // The limit is checked after conversion, so it counts bytes in the code page. Example: 200
    // accented Latin letters take 400 bytes in UTF-8 but 200 in code page 1252.
    if (options.password.size() > PASSWORD_MAX)
        throw BuildError("--password is " + std::to_string(options.password.size()) + " bytes long in code page " +
                         std::to_string(options.codePage) + "; the stub takes at most " + std::to_string(PASSWORD_MAX));
    // Identity, language and installer options are checked last, once every option is known.
    checkIdentity(options.identity);
    checkLanguageChoice(options.language);
    checkInstallerOptions(options, haveFolder, haveRun, haveSilentRun, cleanup);
    // Without --stub, the path is sfxstub.exe in ownFolder(), whatever the current directory.
    if (!haveStub) options.stubPath = joinPath(ownFolder(), "sfxstub.exe");
    return true;
}

// Returns 0 for help or success and 1 for any failure. Only the usage and the list of spanned
// disks go to out.
int runMksfx(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    try {
        BuildOptions options;
        if (!parseArguments(argc, argv, options)) {
            out << USAGE;
            return 0;
        }
        // Without a span size, one self-extractor is written and nothing is printed.
        if (!options.spanSize) {
            buildSelfExtractor(options);
            return 0;
        }
        std::vector<std::string> disks = buildSpannedSet(options);
        // Disks are numbered from 1 for their labels, so the first path printed is labelled
        // diskLabel(1).
        for (size_t i = 0; i < disks.size(); ++i)
            out << disks[i] << ": label \"" << diskLabel(unsigned(i + 1)) << "\"\n";
        return 0;
    } catch (const std::exception& error) {
        err << "mksfx: " << error.what() << "\n";
    }
    return 1;
}
