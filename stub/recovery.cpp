#include <windows.h>
#include "recovery.h"
#include "../catalogue/plain_texts.h"
#include "../ui/main_dialog.h"

RecoveryPoint recoveryPoint;

void unwind(int code)
{
    // Not armed: we are inside the main dialog's procedure between runs, under
    // the system's modal loop. End the process as start-up would.
    if (!recoveryPoint.armed) ExitProcess(0);
    recoveryPoint.code = code;
    __builtin_longjmp(recoveryPoint.jumpBuffer, 1);
}

void showMessageAndUnwind(const char* text)
{
    MessageBoxA(mainDialog, text, PROGRAM_TITLE, MB_ICONERROR);
    unwind(UNWIND_FAIL);
}

void reportHeaderCorrupt()
{
    showMessageAndUnwind(HEADER_CORRUPT_TEXT);
}
