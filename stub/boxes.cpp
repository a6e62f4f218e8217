/*
 * Message boxes and the process's exit go through these wrappers; reportFailure records
 * UNWIND_FAIL in exitCode, then shows its box under PROGRAM_TITLE.
 */
#include "boxes.h"
#include "program_state.h"
#include "recovery.h"
#include "../catalogue/plain_texts.h"

int showBox(HWND owner, const char* text, const char* title, UINT type)
{
    return MessageBoxA(owner, text, title, type);
}

void reportFailure(HWND owner, const char* text, UINT type)
{
    exitCode = UNWIND_FAIL;
    showBox(owner, text, PROGRAM_TITLE, type);
}

void endProgram(int code)
{
    // ExitProcess does not return, which is what lets the header declare endProgram [[noreturn]].
    ExitProcess(static_cast<UINT>(code));
}
