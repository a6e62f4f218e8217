#include <windows.h>
#include "run_program.h"
#include "main_dialog.h"
#include "private_folder.h"
#include "run_command.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../extract/bounded_text.h"
#include "../extract/extract_state.h"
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

// How often the rest of the program's job is asked whether it has ended.
const DWORD JOB_POLL_MS = 100;

static bool programDue;
// True once this run has written the file the command names: only such a
// file is started, never one that was there before and was kept.
static bool programWritten;
static HANDLE programJob;  // null unless the program runs in a job
static char privateFolder[PATH_BUFFER_SIZE];  // empty unless one was made

bool folderIsChosen()
{
    return (stubHeader.flags & (SFX_RUN_PROGRAM | SFX_CLEANUP)) != (SFX_RUN_PROGRAM | SFX_CLEANUP);
}

bool prepareInstallerRun()
{
    programWritten = false;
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

// The program's whole job: a bootstrapper that hands over to a child and
// ends, or a console program with its console host, still works in the unzip
// folder after the program itself has ended. Job objects (Windows 2000 on)
// are looked up at run time; without them only the program is waited for.
struct JobCalls {
    HANDLE(WINAPI* create)(LPSECURITY_ATTRIBUTES attributes, LPCSTR name);
    BOOL(WINAPI* assign)(HANDLE job, HANDLE process);
    BOOL(WINAPI* set)(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID information, DWORD size);
    BOOL(WINAPI* query)(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID information, DWORD size, LPDWORD returned);
};

static bool findJobCalls(JobCalls& calls)
{
    static const char* const NAMES[] = {"CreateJobObjectA", "AssignProcessToJobObject", "SetInformationJobObject",
                                        "QueryInformationJobObject"};
    HMODULE kernel32 = GetModuleHandleA("KERNEL32");
    FARPROC* slots = reinterpret_cast<FARPROC*>(&calls);
    static_assert(sizeof calls == sizeof NAMES / sizeof NAMES[0] * sizeof(FARPROC), "one name per call");
    for (unsigned i = 0; i < sizeof NAMES / sizeof NAMES[0]; ++i)
        if (!(slots[i] = GetProcAddress(kernel32, NAMES[i]))) return false;
    return true;
}

// A job that holds the process, or null. A process that asks to leave the
// job on purpose (CREATE_BREAKAWAY_FROM_JOB) may: it is not waited for.
static HANDLE putIntoJob(HANDLE process)
{
    JobCalls calls;
    if (!findJobCalls(calls)) return 0;
    HANDLE job = calls.create(0, 0);
    if (!job) return 0;
    // The extended form, which every system with jobs takes (Wine only this one).
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    fillBytes(&limits, 0, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    calls.set(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    // A self-extractor that runs in a job of its own before Windows 8 cannot
    // nest another: the program alone is waited for then.
    if (calls.assign(job, process)) return job;
    CloseHandle(job);
    return 0;
}

// Returns once no process of the job is left.
static void waitForJob(HANDLE job)
{
    JobCalls calls;
    if (!findJobCalls(calls)) return;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
    while (calls.query(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, 0) &&
           accounting.ActiveProcesses)
        Sleep(JOB_POLL_MS);
}

// The program itself, never one found on a search path: the process is
// given the full path as the program to run. It starts held, so that it is
// in its job before it can start a child, and with the system's error mode
// rather than the one this program set for itself.
static DWORD startProcess(const char* path, const char* arguments, HANDLE& process)
{
    char line[COMMAND_LINE_SIZE];
    static_assert(COMMAND_LINE_SIZE >= PATH_BUFFER_SIZE + 2 + 1 + RUN_COMMAND_SIZE, "every command line fits");
    if (!makeProgramCommandLine(line, COMMAND_LINE_SIZE, path, arguments)) return ERROR_FILENAME_EXCED_RANGE;
    HANDLE thread;
    DWORD failure = startProgram(path, line, unzipFolder, CREATE_SUSPENDED | CREATE_DEFAULT_ERROR_MODE, &process,
                                 &thread);
    if (failure) return failure;
    programJob = putIntoJob(process);
    ResumeThread(thread);
    CloseHandle(thread);
    return 0;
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
    DWORD failure = openWithShell(path, arguments, unzipFolder, &process);
    if (failure) return failure;
    // What the handler has started by now escapes the job; what it starts later does not.
    if (process) programJob = putIntoJob(process);
    return 0;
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

// The path of the program the command names, below the unzip folder; 0
// when the command names none, else the error that stands for why not.
static DWORD findProgram(const char* command, RunCommand& parts, char* path)
{
    if (!splitRunCommand(command, parts) || programFault(parts.program, parts.programLength) != PROGRAM_SAFE)
        return ERROR_INVALID_NAME;
    if (!joinProgramPath(path, PATH_BUFFER_SIZE, unzipFolder, parts)) return ERROR_FILENAME_EXCED_RANGE;
    return 0;
}

static const char* programCommand()
{
    return silentMode && silentRunCommand[0] ? silentRunCommand : runCommand;
}

void noteWrittenFile()
{
    RunCommand parts;
    char path[PATH_BUFFER_SIZE];
    if (findProgram(programCommand(), parts, path) == 0 && lstrcmpiA(path, currentName) == 0) programWritten = true;
}

// The program's exit code, or UNWIND_FAIL when it could not start or was
// not written by this run. The program is looked for in the unzip folder only.
static int runProgram()
{
    const char* command = programCommand();
    RunCommand parts;
    char path[PATH_BUFFER_SIZE];
    HANDLE process = 0;
    DWORD failure = findProgram(command, parts, path);
    const char* name = failure ? command : path;  // what a failure names
    if (!failure && !programWritten && attributesOf(path) != FS_NO_ATTRIBUTES) {
        // A file kept from before (the user declined to replace it) is not this run's to start.
        formatNamed(messageBuffer, MESSAGE_BUFFER_SIZE, MSG_PROGRAM_NOT_WRITTEN, path);
        reportFailure(0, messageBuffer);
        return UNWIND_FAIL;
    }
    if (!failure) failure = startsAsProcess(path) ? startProcess(path, parts.arguments, process)
                                                  : openDocument(path, parts.arguments, process);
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
    if (programJob) {
        waitForJob(programJob);
        CloseHandle(programJob);
        programJob = 0;
    }
    logProgram(ENDED_PATTERN, path, static_cast<int>(code));
    return static_cast<int>(code);
}

void finishInstallerRun()
{
    if (programDue) exitCode = runProgram();
    programDue = false;
    if (privateFolder[0]) removePrivateFolder(privateFolder);
    privateFolder[0] = 0;
}
