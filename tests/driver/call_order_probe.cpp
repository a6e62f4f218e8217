// Runs a program as its debugger and prints the order in which it first
// calls some kernel32 functions once it has reached its entry point, for
// tests of what a program does before what:
//   call-order-probe.exe "COMMAND LINE" FUNCTION...
//   call FUNCTION        the first call of each FUNCTION, in the order made
//   exit CODE            the program's exit code
// The functions are found in the probe's own kernel32, which Wine maps at
// the same address in every process; the probe checks that the program's
// bytes there are the same before it sets a breakpoint.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

struct Breakpoint {
    const char* name;
    BYTE* address;
    BYTE original;
    bool armed;
};

const BYTE INT3 = 0xCC;

bool writeByte(HANDLE process, BYTE* address, BYTE value)
{
    SIZE_T done = 0;
    return WriteProcessMemory(process, address, &value, 1, &done) && done == 1
        && FlushInstructionCache(process, address, 1);
}

bool readByte(HANDLE process, BYTE* address, BYTE& value)
{
    SIZE_T done = 0;
    return ReadProcessMemory(process, address, &value, 1, &done) && done == 1;
}

// Arms a breakpoint at a function whose first bytes in the program equal the probe's own.
bool arm(HANDLE process, Breakpoint& breakpoint)
{
    BYTE theirs[16];
    SIZE_T done = 0;
    if (!ReadProcessMemory(process, breakpoint.address, theirs, sizeof theirs, &done) || done != sizeof theirs
        || memcmp(theirs, breakpoint.address, sizeof theirs) != 0)
        return false;
    breakpoint.original = theirs[0];
    breakpoint.armed = writeByte(process, breakpoint.address, INT3);
    return breakpoint.armed;
}

// Puts the original byte back and the thread's instruction pointer on it.
bool disarm(HANDLE process, DWORD threadId, Breakpoint& breakpoint)
{
    breakpoint.armed = false;
    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, threadId);
    if (!thread)
        return false;
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    bool ok = GetThreadContext(thread, &context);
    context.Eip = (DWORD)(DWORD_PTR)breakpoint.address;
    ok = ok && SetThreadContext(thread, &context) && writeByte(process, breakpoint.address, breakpoint.original);
    CloseHandle(thread);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: call-order-probe \"COMMAND LINE\" FUNCTION...\n");
        return 2;
    }
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    std::vector<Breakpoint> functions;
    for (int i = 2; i < argc; ++i) {
        BYTE* address = (BYTE*)(void*)GetProcAddress(kernel32, argv[i]);
        if (!address) {
            fprintf(stderr, "no function %s in kernel32\n", argv[i]);
            return 2;
        }
        functions.push_back({argv[i], address, 0, false});
    }

    std::vector<char> commandLine(argv[1], argv[1] + strlen(argv[1]) + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &startup, &started)) {
        fprintf(stderr, "cannot start %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    // The entry point first: the loader calls kernel32 on its own before it.
    Breakpoint entry = {"entry point", nullptr, 0, false};
    for (;;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, INFINITE))
            return 2;
        DWORD status = DBG_CONTINUE;
        if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
            entry.address = (BYTE*)(void*)event.u.CreateProcessInfo.lpStartAddress;
            if (!readByte(started.hProcess, entry.address, entry.original)
                || !writeByte(started.hProcess, entry.address, INT3)) {
                fprintf(stderr, "cannot set a breakpoint at the entry point\n");
                TerminateProcess(started.hProcess, 2);
            }
            entry.armed = true;
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
        } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
        } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
            BYTE* at = (BYTE*)record.ExceptionAddress;
            if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
                status = DBG_EXCEPTION_NOT_HANDLED;
            } else if (entry.armed && at == entry.address) {
                disarm(started.hProcess, event.dwThreadId, entry);
                for (Breakpoint& function : functions) {
                    if (!arm(started.hProcess, function))
                        printf("unarmed %s\n", function.name);
                }
            } else {
                for (Breakpoint& function : functions) {
                    if (function.armed && at == function.address) {
                        printf("call %s\n", function.name);
                        disarm(started.hProcess, event.dwThreadId, function);
                    }
                }
            }
        } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            printf("exit %lu\n", event.u.ExitProcess.dwExitCode);
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            break;
        }
        fflush(stdout);
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
