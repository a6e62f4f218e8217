// Stands in for an installer's program in the installer tests. Writes the
// command line it was started with and its working folder, one per line, to
// the file named after -record, and ends with
// the code named after -exit. Built twice: for the GUI and, as
// installer-standin-console (STANDIN_CONSOLE), with int main for the console.
//
//   installer-standin [-record FILE] [-exit N] [-hold COPY FILE MS] [-hold-apart COPY FILE MS]
//                     [-move-folder TO] [-wait-for FILE] [anything...]
//
// -hold COPY FILE MS starts COPY, a copy of this program kept elsewhere, to
// keep FILE open (no one may delete it) for MS milliseconds after this one
// has ended, as a bootstrapper's child goes on; this one ends only once the
// file is open. -hold-apart does the same with a child that leaves this
// one's job (CREATE_BREAKAWAY_FROM_JOB). -move-folder TO tries to move the
// working folder away and ends with 98 if it could. -wait-for FILE waits
// until FILE exists (at most a minute). Where a test cannot choose the
// arguments (a README example), the environment variables
// BRIXEL_STANDIN_RECORD and BRIXEL_STANDIN_EXIT stand for -record and -exit.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

static const char HOLDING_EVENT[] = "BrixelInstallerStandinHolding";

static void record(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char folder[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) folder[0] = 0;
    const char* lines[] = {GetCommandLineA(), "\r\n", folder, "\r\n"};
    for (const char* text : lines) {
        DWORD written = 0;
        WriteFile(file, text, lstrlenA(text), &written, nullptr);
    }
    CloseHandle(file);
}

// The second copy: opens the file, says so, keeps it open, ends.
static int holdOpen(const char* path, DWORD milliseconds)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE opened = OpenEventA(EVENT_MODIFY_STATE, FALSE, HOLDING_EVENT);
    if (opened) SetEvent(opened);
    Sleep(milliseconds);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}

static bool startHolder(const char* self, const char* path, const char* milliseconds, DWORD flags)
{
    // The copy runs elsewhere, so that its current folder holds nothing here.
    char full[MAX_PATH + 1];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return false;
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, HOLDING_EVENT);
    char line[3 * MAX_PATH];
    wsprintfA(line, "\"%s\" -holding \"%s\" %s", self, full, milliseconds);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    if (!CreateProcessA(self, line, nullptr, nullptr, FALSE, flags, nullptr, "C:\\", &startup, &started)) return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    bool held = WaitForSingleObject(opened, 10000) == WAIT_OBJECT_0;
    CloseHandle(opened);
    return held;
}

static bool folderMoves(const char* to)
{
    char folder[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return false;
    SetCurrentDirectoryA("C:\\");
    bool moved = MoveFileA(folder, to);
    SetCurrentDirectoryA(moved ? to : folder);
    return moved;
}

static void waitFor(const char* path)
{
    for (int i = 0; i < 600 && GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
}

static int standIn()
{
    int code = 0;
    if (const char* path = getenv("BRIXEL_STANDIN_RECORD")) record(path);
    if (const char* exitCode = getenv("BRIXEL_STANDIN_EXIT")) code = atoi(exitCode);
    for (int i = 1; i < __argc; ++i) {
        const char* arg = __argv[i];
        if (!strcmp(arg, "-holding") && i + 2 < __argc) return holdOpen(__argv[i + 1], strtoul(__argv[i + 2], nullptr, 10));
        if (!strcmp(arg, "-record") && i + 1 < __argc) record(__argv[++i]);
        else if (!strcmp(arg, "-exit") && i + 1 < __argc) code = atoi(__argv[++i]);
        else if ((!strcmp(arg, "-hold") || !strcmp(arg, "-hold-apart")) && i + 3 < __argc) {
            DWORD flags = strcmp(arg, "-hold") ? CREATE_BREAKAWAY_FROM_JOB : 0;
            if (!startHolder(__argv[i + 1], __argv[i + 2], __argv[i + 3], flags)) return 99;
            i += 3;
        } else if (!strcmp(arg, "-move-folder") && i + 1 < __argc) {
            if (folderMoves(__argv[++i])) return 98;
        } else if (!strcmp(arg, "-wait-for") && i + 1 < __argc)
            waitFor(__argv[++i]);
    }
    return code;
}

#ifdef STANDIN_CONSOLE
int main()
{
    return standIn();
}
#else
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return standIn();
}
#endif
