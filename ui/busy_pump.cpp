#include "busy_pump.h"
#include <windows.h>
#include "main_dialog.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../base/boxes.h"
#include "../base/program_handles.h"

bool closeRequested;

// Looking at the queue is a round trip to the window system; between two
// looks at least this long passes, still short enough that a click or key
// is answered at once.
const DWORD PUMP_INTERVAL_MS = 10;
static DWORD lastPump;

static bool isDialogInput(HWND window)
{
    return window == mainDialog || GetParent(window) == mainDialog;
}

static bool abortConfirmed()
{
    return showBox(mainDialog, catalogueEntry(MSG_ABORT_QUESTION), PROGRAM_TITLE,
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool busyPump()
{
    // GetTickCount reads a counter and costs nothing; it wraps after 49 days,
    // which the unsigned difference rides over.
    DWORD now = GetTickCount();
    if (now - lastPump < PUMP_INTERVAL_MS) return false;
    lastPump = now;
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        switch (message.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            SetCursor(waitCursor);
            continue;
        case WM_CHAR:
            // A character counts as input only when its transition bit is set.
            if (!(message.lParam & 0x80000000)) continue;
            break;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            break;
        default:
            TranslateMessage(&message);
            DispatchMessageA(&message);
            if (!closeRequested) continue;
            closeRequested = false;
            return abortConfirmed();
        }
        // Input is never dispatched, so a click or key cannot act on a button
        // while a run is in progress. Input for other windows is dropped; on
        // the dialog it asks, and the rest of the queue waits for the next call.
        if (isDialogInput(message.hwnd)) return abortConfirmed();
    }
    return false;
}
