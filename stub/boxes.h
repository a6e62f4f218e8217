// Every message box of the program goes through here, and so does the
// process's exit code: a script tells a good run from a failed one by it.
#pragma once
#include <windows.h>

// MessageBoxA; returns the answer.
int showBox(HWND owner, const char* text, const char* title, UINT type);

// A failure the user is told of: the box (an error icon unless `type` says
// otherwise), and the process ends with UNWIND_FAIL unless a later run
// finishes.
void reportFailure(HWND owner, const char* text, UINT type = MB_ICONERROR);

// Ends the process with `code`.
[[noreturn]] void endProgram(int code);
