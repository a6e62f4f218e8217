// Wine's own cost of running a program, for the extraction benchmark to set
// beside the stub's time. Built like the stub (no C runtime, same entry point
// and libraries), so both pay the same loading.
//
//   wine-noop.exe           exits at once
//   wine-noop.exe /window   shows a window and closes it, as every run of the
//                           stub shows its dialog and closes it
//   wine-noop.exe /stay     shows a window and keeps it until killed: Wine's
//                           desktop process ends a few seconds after the last
//                           window closes, and the next program to open one
//                           would pay for starting it again
#include <windows.h>

static bool hasSwitch(const char* text, const char* word)
{
    for (; *text; ++text) {
        const char* a = text;
        const char* b = word;
        while (*b && *a == *b) {
            ++a;
            ++b;
        }
        if (!*b) return true;
    }
    return false;
}

static HWND showWindow()
{
    HWND window = CreateWindowExA(0, "STATIC", "wine-noop", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 200, 100, 0, 0, GetModuleHandleA(0), 0);
    if (!window) ExitProcess(1);
    return window;
}

extern "C" void WINAPI entryPoint()
{
    const char* commandLine = GetCommandLineA();
    MSG message;
    if (hasSwitch(commandLine, "/stay")) {
        showWindow();
        while (GetMessageA(&message, 0, 0, 0) > 0) DispatchMessageA(&message);
    } else if (hasSwitch(commandLine, "/window")) {
        HWND window = showWindow();
        while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        DestroyWindow(window);
    }
    ExitProcess(0);
}
