#include <windows.h>
#include "run_program.h"
#include "folder_removal.h"
#include "main_dialog.h"
#include "private_folder.h"
#include "run_command.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../extract/bounded_text.h"
#include "../extract/messages.h"
#include "../base/boxes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/window_text.h"
#include "../base/program_state.h"
#include "../base/recovery.h"
#include "../base/program_handles.h"
#include "../base/stub_header.h"

extern volatile StubHeader stubHeader;

const unsigned REASON_SIZE = 200;  // the system's text for an error code
// The quoted path, a space and the arguments.
const unsigned COMMAND_LINE_SIZE = PATH_BUFFER_SIZE + 3 + RUN_COMMAND_SIZE;
const char STARTED_PATTERN[] = "started %s";
const char ENDED_PATTERN[] = "%s ended with exit code %d";
// The start failure's pattern is short: the path and the reason leave it
// the rest of the message buffer.
static_assert(PATH_BUFFER_SIZE + REASON_SIZE + 32 <= MESSAGE_BUFFER_SIZE, "a start failure's text fits");
static_assert(sizeof ENDED_PATTERN + PATH_BUFFER_SIZE + 11 <= MESSAGE_BUFFER_SIZE, "a log line fits");

static bool programDue;
static char privateFolder[PATH_BUFFER_SIZE];  // empty unless one was made

bool folderIsChosen()
{
    return (stubHeader.flags & (SFX_RUN_PROGRAM | SFX_CLEANUP)) != (SFX_RUN_PROGRAM | SFX_CLEANUP);
}

bool prepareInstallerRun()
{
    if (folderIsChosen() || privateFolder[0]) return true;
    if (makePrivateFolder(privateFolder)) {
        copyBytes(unzipFolder, privateFolder, textLength(privateFolder) + 1);
        return true;
    }
    formatNamed(messageBuffer, MESSAGE_BUFFER_SIZE, MSG_CANNOT_CREATE_FOLDER, privateFolder);
    privateFolder[0] = 0;
    reportFailure(mainDialog, messageBuffer);
    return false;
}

bool programFollowsRun(int code)
{
    programDue = code == 0 && (stubHeader.flags & SFX_RUN_PROGRAM);
    return programDue;
}

// The program itself, never one found on a search path: the process is
// given the full path as the program to run.
static DWORD startProcess(const char* path, const char* arguments, HANDLE& process)
{
    char line[COMMAND_LINE_SIZE];
    static_assert(COMMAND_LINE_SIZE >= PATH_BUFFER_SIZE + 2 + 1 + RUN_COMMAND_SIZE, "every command line fits");
    if (!makeProgramCommandLine(line, COMMAND_LINE_SIZE, path, arguments)) return ERROR_FILENAME_EXCED_RANGE;
    return startProgram(path, line, unzipFolder, &process);
}

// The shell may hand a document to a handler that lives in COM, so the
// thread joins COM first, as ShellExecuteEx asks. OLE32 is loaded at run
// time from the system folder, like the shell, never from beside the
// self-extractor; its absence only leaves COM out.
static void joinCom()
{
    typedef HRESULT(WINAPI * ComInitializeFunction)(LPVOID reserved);
    HMODULE ole32 = loadSystemLibrary("OLE32.DLL");
    ComInitializeFunction initialize =
        ole32 ? reinterpret_cast<ComInitializeFunction>(reinterpret_cast<void*>(GetProcAddress(ole32, "CoInitialize")))
              : 0;
    if (initialize) initialize(0);
}

// A document opens in the program registered for its kind; when that
// program was running already, no process handle comes back.
static DWORD openDocument(const char* path, const char* arguments, HANDLE& process)
{
    if (!shellExecuteEx) return ERROR_PROC_NOT_FOUND;
    joinCom();
    return openWithShell(path, arguments, unzipFolder, &process);
}

// The box (or log line) that names the program and gives the system's reason.
static void reportStartFailure(const char* name, DWORD error)
{
    char reason[REASON_SIZE];
    systemErrorText(error, reason, REASON_SIZE);
    char shown[PATH_BUFFER_SIZE];
    copyTextCut(shown, name, PATH_BUFFER_SIZE - 1);
    wsprintfA(messageBuffer, PROGRAM_START_FAILED_PATTERN, shown, reason);
    reportFailure(0, messageBuffer);
}

static void logProgram(const char* pattern, const char* path, int code)
{
    wsprintfA(messageBuffer, pattern, path, code);
    logLine(messageBuffer);
}

// The program's exit code, or UNWIND_FAIL when it could not start. The
// program is looked for in the unzip folder only.
static int runProgram()
{
    const char* command = silentMode && silentRunCommand[0] ? silentRunCommand : runCommand;
    RunCommand parts;
    char path[PATH_BUFFER_SIZE];
    const char* name = command;  // what a failure names: the path once there is one
    HANDLE process = 0;
    DWORD failure;
    if (!splitRunCommand(command, parts) || programFault(parts.program, parts.programLength) != PROGRAM_SAFE)
        failure = ERROR_INVALID_NAME;
    else if (!joinProgramPath(path, PATH_BUFFER_SIZE, unzipFolder, parts))
        failure = ERROR_FILENAME_EXCED_RANGE;
    else if (name = path, startsAsProcess(path))
        failure = startProcess(path, parts.arguments, process);
    else
        failure = openDocument(path, parts.arguments, process);
    if (failure) {
        reportStartFailure(name, failure);
        return UNWIND_FAIL;
    }
    logProgram(STARTED_PATTERN, path, 0);
    DWORD code = 0;
    if (process) {
        WaitForSingleObject(process, INFINITE);
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
    }
    logProgram(ENDED_PATTERN, path, static_cast<int>(code));
    return static_cast<int>(code);
}

void finishInstallerRun()
{
    if (programDue) exitCode = runProgram();
    programDue = false;
    if (privateFolder[0]) removeFolderTree(privateFolder);
    privateFolder[0] = 0;
}
