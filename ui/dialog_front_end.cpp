// The main dialog as the run's front end: the meter or the status line shows
// the progress, the busy pump keeps the dialog alive, and message boxes
// owned by the dialog ask the questions.
#include <windows.h>
#include "main_dialog.h"
#include "busy_pump.h"
#include "meter.h"
#include "run_program.h"
#include "../catalogue/plain_texts.h"
#include "../extract/entry_output.h"
#include "../extract/extract_state.h"
#include "../extract/front_end.h"
#include "../extract/progress.h"
#include "../base/boxes.h"
#include "../base/window_text.h"
#include "../base/stub_header.h"

extern volatile StubHeader stubHeader;

// Finding a dialog item asks the window system for the dialog's children:
// the two items a run updates are looked up once for the dialog they belong to.
static HWND itemsDialog, meterItem, statusItem;

static void findRunItems()
{
    if (itemsDialog == mainDialog) return;
    itemsDialog = mainDialog;
    meterItem = GetDlgItem(mainDialog, ID_METER);
    statusItem = GetDlgItem(mainDialog, ID_STATUS);
}

// The meter repaints itself, at once, whenever the position set changes its
// bar or the name it shows has moved on; a paint that would show the same
// picture again is left out. Without the meter the status line is brought up
// to date instead; with it, whatever else of the dialog needs painting is
// painted by the busy pump's next look at the queue.
static void showMeterProgress()
{
    findRunItems();
    if (meterVisible)
        SendMessageA(meterItem, MM_SETPOS, progressPercent(bytesDone, headerTotal(stubHeader.totalUncompressed, stubHeader.flags)), 0);
    else
        UpdateWindow(mainDialog);
}

static void showUnzipping()
{
    // While the meter shows, it paints this text itself.
    if (meterVisible) return;
    char text[UNZIPPING_TEXT_SIZE];
    formatUnzipping(text, UNZIPPING_TEXT_SIZE);
    findRunItems();
    if (!statusItem) return;
    setShownText(statusItem, text);
    InvalidateRect(statusItem, 0, FALSE);
}

static int askOverwrite(const char* question)
{
    // The meter shows how far the run is while the question is up.
    if (meterVisible) showMeterProgress();
    return showBox(mainDialog, question, PROGRAM_TITLE, MB_YESNOCANCEL);
}

static int askForDisk(const char* question, unsigned buttons)
{
    return showBox(mainDialog, question, PROGRAM_TITLE, buttons);
}

const FrontEnd dialogFrontEnd = {showUnzipping, showMeterProgress, busyPump, askOverwrite, askForDisk,
                                  noteWrittenFile};
