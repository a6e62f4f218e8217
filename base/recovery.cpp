#include <windows.h>
#include "recovery.h"
#include "boxes.h"
#include "../catalogue/plain_texts.h"

RecoveryPoint recoveryPoint;

void unwind(int code)
{
    // Not armed: we are inside the main dialog's procedure between runs, under
    // the system's modal loop. End the process with the code.
    if (!recoveryPoint.armed) endProgram(code);
    recoveryPoint.code = code;
    __builtin_longjmp(recoveryPoint.jumpBuffer, 1);
}

void showMessageAndUnwind(const char* text)
{
    reportFailure(mainDialog, text);
    unwind(UNWIND_FAIL);
}

void reportHeaderCorrupt()
{
    showMessageAndUnwind(HEADER_CORRUPT_TEXT);
}
