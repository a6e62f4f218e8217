// Every message box of the program goes through here, and so does the
// process's exit code: a script tells a good run from a failed one by it.
// In silent mode no box is shown: failures are written to the log instead,
// one line each, beside a line for every file written and a last line with
// the exit code. The log is UTF-8, as every text inside the program.
#pragma once
#include <windows.h>

// The main dialog, null until it initialises: the owner of the boxes shown
// while it exists.
extern HWND mainDialog;

// The message box, its texts UTF-8 (window_text.h); returns the answer. In silent mode nothing is shown and the
// answer is the one that goes on (Yes, else OK), or gives up where there is
// none (Cancel at a retry, Abort): nobody can change a disk.
int showBox(HWND owner, const char* text, const char* title, UINT type);

// A failure the user is told of: the box (an error icon unless `type` says
// otherwise) or, in silent mode, a log line. The process ends with
// UNWIND_FAIL unless a later run finishes.
void reportFailure(HWND owner, const char* text, UINT type = MB_ICONERROR);

// Creates the log named by logPath, if any. False when it cannot be created.
bool openLog();
// One line of the log, when there is one; line feeds in the text become spaces.
void logLine(const char* text);

// Ends the process with `code`, after the log's last line.
[[noreturn]] void endProgram(int code);
