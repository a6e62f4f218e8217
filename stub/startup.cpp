#include "startup.h"
#include "../base/program_handles.h"
#include "../base/stub_header.h"
#include "../base/program_state.h"
#include "../base/recovery.h"
#include "container.h"
#include "command_line.h"
#include "folder_references.h"
#include "../base/boxes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/system_text.h"
#include "../base/window_text.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../decode/inflate.h"
#include "../decode/crc32.h"
#include "../extract/messages.h"
#include "../extract/signatures.h"
#include "../extract/volumes.h"
#include "../extract/extract_state.h"
#include "../extract/front_end.h"
#include "../ui/main_dialog.h"
#include "../ui/meter.h"
#include "../ui/silent_run.h"
#include "../ui/run_program.h"

extern volatile StubHeader stubHeader;

static HMODULE shell32;
static DWORD windowsVersion;
const DWORD WINDOWS_9X_BIT = 0x80000000;  // set by GetVersion on Windows 95, 98 and Me

// A self-extractor usually runs from a downloads folder, where a planted DLL
// can sit beside it. Where the system offers it, DLLs are searched for in the
// system folder only; older systems lack both calls and go on as before.
static void restrictDllSearch()
{
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    typedef BOOL(WINAPI * SetDllDirectoryFunction)(LPCSTR);
    const DWORD LOAD_FROM_SYSTEM32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    HMODULE kernel32 = GetModuleHandleA("KERNEL32");
    if (!kernel32) return;
    SetDefaultDllDirectoriesFunction setDefault = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (setDefault) setDefault(LOAD_FROM_SYSTEM32);
    SetDllDirectoryFunction setDirectory = reinterpret_cast<SetDllDirectoryFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDllDirectoryA")));
    if (setDirectory) setDirectory("");
}

// Whether the system saves the XMM registers across task switches, which the
// CRC's folding needs: Windows 95 and NT 4 do not, and lack the question
// (IsProcessorFeaturePresent, or its SSE2 flag) as well.
static bool systemSavesXmmRegisters()
{
    typedef BOOL(WINAPI * FeatureFunction)(DWORD);
    const DWORD SSE2_AVAILABLE = 10;  // PF_XMMI64_INSTRUCTIONS_AVAILABLE
    HMODULE kernel32 = GetModuleHandleA("KERNEL32");
    if (!kernel32) return false;
    FeatureFunction featurePresent = reinterpret_cast<FeatureFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "IsProcessorFeaturePresent")));
    return featurePresent && featurePresent(SSE2_AVAILABLE);
}

static void createSubstituteFont()
{
    UINT codePage = GetACP();
    if (codePage != 874 && codePage != 932 && codePage != 936 && codePage != 949 && codePage != 950) return;
    LOGFONTA font;
    fillBytes(&font, 0, sizeof font);
    font.lfHeight = 14;
    font.lfCharSet = 128;
    font.lfClipPrecision = 0x12;
    font.lfQuality = 2;
    font.lfPitchAndFamily = 2;
    copyBytes(font.lfFaceName, "Helv", 5);
    substituteFont = CreateFontIndirectA(&font);
}

// Relative folders, "." included, are relative to the self-extractor's folder.
static void enterOwnFolder()
{
    char path[3 * MAX_PATH];
    if (!ownModulePath(path, sizeof path)) return;
    char* lastSeparator = 0;
    for (char* scan = path; *scan; ++scan)
        if (*scan == '\\') lastSeparator = scan;
    if (!lastSeparator) return;
    *lastSeparator = 0;
    enterFolder(path);
}

static void loadShell()
{
    shell32 = loadSystemLibrary("Shell32.dll");
    if (!shell32) return;
    bool wide = usesWideCalls();
    shBrowseForFolder = reinterpret_cast<BrowseForFolderFunction>(
        reinterpret_cast<void*>(GetProcAddress(shell32, wide ? "SHBrowseForFolderW" : "SHBrowseForFolder")));
    shGetMalloc = reinterpret_cast<GetMallocFunction>(reinterpret_cast<void*>(GetProcAddress(shell32, "SHGetMalloc")));
    shGetPathFromIdList = reinterpret_cast<GetPathFromIdListFunction>(
        reinterpret_cast<void*>(GetProcAddress(shell32, wide ? "SHGetPathFromIDListW" : "SHGetPathFromIDList")));
    shellExecuteEx = reinterpret_cast<ShellExecuteExFunction>(
        reinterpret_cast<void*>(GetProcAddress(shell32, wide ? "ShellExecuteExW" : "ShellExecuteExA")));
}

static char* allocateText(unsigned size)
{
    HGLOBAL handle = GlobalAlloc(GMEM_ZEROINIT, size);
    return handle ? static_cast<char*>(GlobalLock(handle)) : 0;
}

static void releaseText(char* text)
{
    if (!text) return;
    HGLOBAL handle = GlobalHandle(text);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// ownPath with its last component in long form, as a search reports it.
static void findOwnPath()
{
    if (!ownModulePath(ownPath, PATH_BUFFER_SIZE)) ownPath[0] = 0;
    FoundName found;
    void* search = findFirstName(ownPath, found);
    if (!search) return;
    closeFind(search);
    unsigned nameStart = 0;
    for (unsigned i = 0; ownPath[i]; ++i)
        if (ownPath[i] == '\\' || ownPath[i] == '/') nameStart = i + 1;
    unsigned i = 0;
    for (; found.name[i] && nameStart + i < PATH_BUFFER_SIZE - 1; ++i) ownPath[nameStart + i] = found.name[i];
    ownPath[nameStart + i] = 0;
}

static void allocateExtractionBuffers()
{
    inflateWindow = reinterpret_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, WINDOW_ALLOCATION));
    archiveInput.buffer = reinterpret_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_ALLOCATION));
    entryOutput.buffer = reinterpret_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, IO_BUFFER_ALLOCATION));
    if (!inflateWindow || !archiveInput.buffer || !entryOutput.buffer) reportHeaderCorrupt();
}

static void setUpArchive()
{
    buildSignatures();
    buildCrcTable();
    useCrcFolding(systemSavesXmmRegisters());
    openOwnFile();
    if (stubHeader.stubCrc != 0) verifyStubChecksum(stubHeader.archiveOffset, stubHeader.stubCrc);
    spannedArchive = (stubHeader.flags & SFX_SPANNED) != 0;
    exeVolumes = (stubHeader.flags & SFX_VOLUMES_EXE) != 0;
    allocateExtractionBuffers();
    unpackCatalogue();
    // Its prompts need the catalogue's texts.
    if (spannedArchive) switchToDisk(1, true);
    readSettingsBlock();
    // Windows 95, 98 and Me address no file past 4 GiB - 1: refused before
    // anything is written, where the records past 4 GiB could not be read.
    if ((windowsVersion & WINDOWS_9X_BIT) && needsNtFamily(stubHeader.flags))
        showMessageAndUnwind(catalogueEntry(MSG_NEEDS_NT_FAMILY));
    if (spannedArchive) return;
    if (stubHeader.endRecordOffset != 0) verifyEndRecord();
}

// False when the system is too old to run us; sets newShell.
static bool checkWindowsVersion()
{
    unsigned major = windowsVersion & 0xFF;
    if (windowsVersion & WINDOWS_9X_BIT) {
        if (major < 4) {
            reportFailure(0, catalogueEntry(MSG_WINDOWS_TOO_OLD), MB_OK);
            return false;
        }
        newShell = true;
    } else {
        newShell = major >= 4;
    }
    return true;
}

// False when the user declined to go on.
static bool showStartupMessage()
{
    if (!startupText) return true;
    uint32_t flags = stubHeader.flags;
    const char* title = (flags & SFX_CUSTOM_CAPTION) && captionText[0] ? captionText : PROGRAM_TITLE;
    UINT buttons = MB_OK;
    if (flags & SFX_STARTUP_QUESTION) buttons = (flags & SFX_STARTUP_OKCANCEL) ? MB_OKCANCEL : MB_YESNO;
    int answer = showBox(0, startupText, title, MB_TASKMODAL | buttons);
    if (answer == IDNO || answer == IDCANCEL) return false;
    LocalFree(reinterpret_cast<HLOCAL>(startupText));
    startupText = 0;
    return true;
}

static void runMainDialog()
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MAIN_TEMPLATE_COPY_SIZE);
    // Without the dialog nothing can be unzipped: that is a failure, though
    // there is no text to show.
    if (!handle) {
        exitCode = UNWIND_FAIL;
        return;
    }
    // The template's offset in the catalogue is not a multiple of 4; the block's start is.
    void* block = GlobalLock(handle);
    if (block) {
        copyBytes(block, catalogueEntry(MSG_MAIN_TEMPLATE), MAIN_TEMPLATE_COPY_SIZE);
        // The modal loop belongs to the system: no unwind may jump across it.
        disarmRecoveryPoint();
        runDialog(instance, block, 0, mainDialogProc, 0);
        GlobalUnlock(handle);
    } else {
        exitCode = UNWIND_FAIL;
    }
    GlobalFree(handle);
}

static void closeFiles()
{
    if (archiveInput.file != NO_FILE) closeFile(archiveInput.file);
    if (entryOutput.file != NO_FILE) closeFile(entryOutput.file);
    archiveInput.file = entryOutput.file = NO_FILE;
}

static void tearDown()
{
    if (inflateWindow) LocalFree(reinterpret_cast<HLOCAL>(inflateWindow));
    if (archiveInput.buffer) LocalFree(reinterpret_cast<HLOCAL>(archiveInput.buffer));
    if (entryOutput.buffer) LocalFree(reinterpret_cast<HLOCAL>(entryOutput.buffer));
    inflateWindow = archiveInput.buffer = entryOutput.buffer = 0;
    closeFiles();
    releaseText(captionText);
    releaseText(infoText);
    releaseText(messageBuffer);
    captionText = infoText = messageBuffer = 0;
    releaseCatalogue();
    if (shell32) FreeLibrary(shell32);
    shell32 = 0;
}

int WINAPI startUp(HINSTANCE module, HINSTANCE, LPSTR arguments, int)
{
    // Silent mode is known before anything could be shown. A log that cannot
    // be had fails the run before anything is unzipped; a relative name is
    // taken, like a relative folder, from the self-extractor's folder.
    // The command line counts a path in UTF-16 units; Windows 9x counts bytes of its code page.
    bool logFits = readSilentSwitch(arguments) && withinPathLimit(logPath);
    frontEnd = silentMode ? &silentFrontEnd : &dialogFrontEnd;
    // Before any file is opened, the log included: a log on an empty
    // removable drive must fail quietly, not raise Windows' own box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    restrictDllSearch();
    createSubstituteFont();
    waitCursor = LoadCursorA(0, IDC_WAIT);
    arrowCursor = LoadCursorA(0, IDC_ARROW);
    enterOwnFolder();
    if (!logFits || !openLog()) return UNWIND_FAIL;
    instance = module;
    windowsVersion = GetVersion();
    loadShell();
    captionText = allocateText(CAPTION_TEXT_SIZE);
    infoText = allocateText(INFO_TEXT_SIZE);
    messageBuffer = allocateText(MESSAGE_BUFFER_SIZE);
    // Nothing can be reported through the catalogue yet, and nothing is armed.
    if (!captionText || !infoText || !messageBuffer) {
        reportFailure(0, HEADER_CORRUPT_TEXT);
        return exitCode;
    }
    findOwnPath();

    // An unwind lands here after its message: the process ends with its code.
    if (int code = armRecoveryPoint()) return code;
    setUpArchive();
    if (!verifyEntryPoint()) {
        reportFailure(0, catalogueEntry(MSG_DAMAGED));
        return exitCode;
    }
    // In silent mode the first switch is the silent one: "-info" inside its
    // folder or log name must not end the run unseen.
    if (!silentMode && hasInfoSwitch(arguments)) {
        showBox(0, infoText, PROGRAM_TITLE, MB_OK);
        return 0;
    }
    if (!checkWindowsVersion()) return exitCode;
    if (stubHeader.completeMark == 0) {
        reportFailure(0, catalogueEntry(MSG_INCOMPLETE));
        return exitCode;
    }
    if (stubHeader.flags & SFX_EXPAND_FOLDER) expandFolderReferences();
    overwriteWithoutPrompt = (stubHeader.flags & SFX_OVERWRITE) != 0;
    entryEncrypted = (stubHeader.flags & SFX_ASK_PASSWORD) != 0;
    registerMeterClass(instance);
    if (!showStartupMessage()) return UNWIND_CANCEL;
    autoUnzip = (stubHeader.flags & SFX_AUTO_UNZIP) != 0;
    // A folder cut to fit would be a different folder: refused instead (on
    // Windows 9x one too long in bytes of its code page, too).
    const char* overLong = parseCommandLine(arguments);
    if (!overLong && !withinPathLimit(unzipFolder)) overLong = unzipFolder;
    if (overLong) reportNamed(MSG_PATH_TOO_LONG, overLong);
    if (silentMode)
        runSilently();
    else
        runMainDialog();
    // An installer's program may replace or remove this very file, or ask
    // for the disk it is on.
    closeFiles();
    finishInstallerRun();
    tearDown();
    return exitCode;
}
