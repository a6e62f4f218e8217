/*
 * Routes message boxes, failure reports and the process's end through silent mode and an optional
 * log. Until openLog succeeds, logFile stays FILE_FAILED and every log call does nothing.
 * endProgram writes the exit-code line, then closes the log and ends the process.
 */
#include "boxes.h"
#include "program_state.h"
#include "recovery.h"
#include "file_system.h"
#include "window_text.h"
#include "../catalogue/plain_texts.h"

const unsigned LOG_LINE_SIZE = 600;  // the longest message (500 bytes) and its line end
const char LOG_EXIT_PATTERN[] = "exit code %d";

HWND mainDialog;

static FileHandle logFile = FILE_FAILED;

int showBox(HWND owner, const char* text, const char* title, UINT type)
{
    if (!silentMode) return showMessageBox(owner, text, title, type);
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
    case MB_CANCELTRYCONTINUE:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    }
    return IDOK;
}

void reportFailure(HWND owner, const char* text, UINT type)
{
    exitCode = UNWIND_FAIL;
    if (silentMode)
        logLine(text);
    else
        showBox(owner, text, PROGRAM_TITLE, type);
}

bool openLog()
{
    if (!logPath[0]) return true;
    logFile = openFile(logPath, FS_CREATE);
    return logFile != FILE_FAILED;
}

void logLine(const char* text)
{
    if (logFile == FILE_FAILED) return;
    char line[LOG_LINE_SIZE];
    unsigned length = 0;
    // Copies at most 598 bytes, leaving two for CR LF: a 700-byte text is cut to 598 and written
    // as 600 bytes, with no terminator.
    for (; text[length] && length < LOG_LINE_SIZE - 2; ++length)
        line[length] = text[length] == '\n' ? ' ' : text[length];
    line[length++] = '\r';
    line[length++] = '\n';
    writeToFile(logFile, line, length);
}

void endProgram(int code)
{
    if (logFile != FILE_FAILED) {
        // The pattern's 13 bytes plus 16 hold the widest int, 11 characters, in place of the
        // two-character %d.
        char line[sizeof LOG_EXIT_PATTERN + 16];
        wsprintfA(line, LOG_EXIT_PATTERN, code);
        logLine(line);
        closeFile(logFile);
    }
    ExitProcess(static_cast<UINT>(code));
}
