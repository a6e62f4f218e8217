#include "boxes.h"
#include "program_state.h"
#include "recovery.h"
#include "../catalogue/plain_texts.h"

const unsigned LOG_LINE_SIZE = 600;  // the longest message (500 bytes) and its line end
const char LOG_EXIT_PATTERN[] = "exit code %d";

HWND mainDialog;

static HFILE logFile = HFILE_ERROR;

int showBox(HWND owner, const char* text, const char* title, UINT type)
{
    if (!silentMode) return MessageBoxA(owner, text, title, type);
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
    logFile = _lcreat(logPath, 0);
    return logFile != HFILE_ERROR;
}

void logLine(const char* text)
{
    if (logFile == HFILE_ERROR) return;
    char line[LOG_LINE_SIZE];
    unsigned length = 0;
    for (; text[length] && length < LOG_LINE_SIZE - 2; ++length)
        line[length] = text[length] == '\n' ? ' ' : text[length];
    line[length++] = '\r';
    line[length++] = '\n';
    _lwrite(logFile, line, length);
}

void endProgram(int code)
{
    if (logFile != HFILE_ERROR) {
        char line[sizeof LOG_EXIT_PATTERN + 16];
        wsprintfA(line, LOG_EXIT_PATTERN, code);
        logLine(line);
        _lclose(logFile);
    }
    ExitProcess(static_cast<UINT>(code));
}
