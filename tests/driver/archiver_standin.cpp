// Stands in for the full archiver in the hand-over tests: writes the command
// line it was started with to a file named like itself with ".log" added,
// then ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    lstrcpyA(path + length, ".log");
    HANDLE log = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return 1;
    const char* command = GetCommandLineA();
    DWORD written = 0;
    WriteFile(log, command, lstrlenA(command), &written, nullptr);
    CloseHandle(log);
    return 0;
}
