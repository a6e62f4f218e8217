#include "main_dialog.h"
#include <shlobj.h>
#include "archiver.h"
#include "busy_pump.h"
#include "centre_window.h"
#include "dialog_texts.h"
#include "meter.h"
#include "meter_rules.h"
#include "password_prompt.h"
#include "run_program.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../extract/bounded_text.h"
#include "../extract/messages.h"
#include "../extract/target_paths.h"
#include "../extract/walker.h"
#include "../base/boxes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/window_text.h"
#include "../base/program_state.h"
#include "../extract/extract_state.h"
#include "../base/recovery.h"
#include "../base/program_handles.h"
#include "../base/stub_header.h"
#include "../extract/progress.h"

extern volatile StubHeader stubHeader;

bool meterVisible;
UINT_PTR meterTimer;

const UINT_PTR METER_TIMER_ID = 69;
const UINT METER_TIMER_PERIOD = 500;  // milliseconds
// Introduction line, title, result line: the title holds a file name of up
// to 260 characters in UTF-8.
const unsigned LINE_BUFFER_SIZE = PATH_BUFFER_SIZE + 64;
const unsigned HELP_BUFFER_SIZE = 500;
const unsigned FOLDER_FIELD_LIMIT = PATH_CHARACTER_LIMIT;  // as the control counts: units or ANSI bytes
const char TITLE_PATTERN[] = "%s - %s";
const unsigned TITLE_SEPARATOR_LENGTH = 3;  // " - "

static void setStatus(HWND dialog, const char* text)
{
    setItemText(dialog, ID_STATUS, text);
}

// The meter takes the status line's place for the rest of the run.
static void showMeter(HWND dialog, HWND meter)
{
    ShowWindow(GetDlgItem(dialog, ID_STATUS), SW_HIDE);
    meterVisible = true;
    ShowWindow(meter, SW_SHOW);
    InvalidateRect(meter, 0, FALSE);
}

static void repaintDialog()
{
    InvalidateRect(mainDialog, 0, FALSE);
    UpdateWindow(mainDialog);
}

static void setIntroduction(HWND dialog)
{
    char line[LINE_BUFFER_SIZE];
    formatNamed(line, LINE_BUFFER_SIZE, MSG_INTRODUCTION,
                introductionName(fileNamePart(ownPath), catalogueEntry(MSG_THIS_FILE)));
    setItemText(dialog, ID_INTRODUCTION, line);
}

static void setTitle(HWND dialog)
{
    if (stubHeader.flags & SFX_CAPTION_TITLE) {
        setShownText(dialog, captionText[0] ? captionText : catalogueEntry(MSG_SETUP));
        return;
    }
    // The full name always fits (260 characters at most); the cut only keeps
    // the bound visible.
    char name[PATH_BUFFER_SIZE];
    unsigned room = LINE_BUFFER_SIZE - 1 - TITLE_SEPARATOR_LENGTH - lstrlenA(PROGRAM_TITLE);
    copyTextCut(name, fileNamePart(ownPath), room < PATH_BUFFER_SIZE - 1 ? room : PATH_BUFFER_SIZE - 1);
    char title[LINE_BUFFER_SIZE];
    wsprintfA(title, TITLE_PATTERN, PROGRAM_TITLE, name);
    setShownText(dialog, title);
}

void completeUnzipFolder()
{
    if (!unzipFolder[0]) {
        chooseTempFolder(unzipFolder);
    } else if (unzipFolder[0] == '.' && !unzipFolder[1]) {
        char current[PATH_BUFFER_SIZE];
        unsigned length = currentFolder(current, PATH_BUFFER_SIZE);
        if (length) copyBytes(unzipFolder, current, length + 1);
    }
}

static void fillDefaultFolder(HWND dialog)
{
    completeUnzipFolder();
    setItemText(dialog, ID_FOLDER, unzipFolder);
}

static INT_PTR onInitDialog(HWND dialog)
{
    if (substituteFont) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(substituteFont), TRUE);
    centreOnScreen(dialog);
    if (!shBrowseForFolder || !shGetMalloc || !shGetPathFromIdList || !newShell || !folderIsChosen())
        DestroyWindow(GetDlgItem(dialog, ID_BROWSE));
    // A private folder is made for the run: the field only shows where.
    if (!folderIsChosen()) EnableWindow(GetDlgItem(dialog, ID_FOLDER), FALSE);
    SendDlgItemMessageA(dialog, ID_OVERWRITE, BM_SETCHECK, overwriteWithoutPrompt, 0);
    HWND meter = GetDlgItem(dialog, ID_METER);
    if (meter) ShowWindow(meter, SW_HIDE);
    runActive = false;
    setIntroduction(dialog);
    setTitle(dialog);
    SendDlgItemMessageA(dialog, ID_FOLDER, EM_LIMITTEXT, FOLDER_FIELD_LIMIT, 0);
    fillDefaultFolder(dialog);
    mainDialog = dialog;
    ShowWindow(GetDlgItem(dialog, ID_UNUSED_CHECK), SW_HIDE);
    setStatus(dialog, "");
    if (autoUnzip) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    SetForegroundWindow(dialog);
    SetActiveWindow(dialog);
    return TRUE;
}

// The substitute font goes to the two static lines only; the other
// controls keep the template's font.
static INT_PTR onSetFont(HWND dialog)
{
    if (substituteFont) {
        const int lines[] = {ID_INTRODUCTION, ID_STATUS};
        for (int id : lines) {
            HWND line = GetDlgItem(dialog, id);
            if (line) SendMessageA(line, WM_SETFONT, reinterpret_cast<WPARAM>(substituteFont), TRUE);
        }
    }
    return FALSE;
}

// Small archives get a grace period: the timer shows the meter only for a
// run still under a third done. Large and spanned ones show it at once, as
// does a timer that could not be set.
static void prepareMeter(HWND dialog)
{
    meterVisible = false;
    HWND meter = GetDlgItem(dialog, ID_METER);
    if (!meter) return;
    SendMessageA(meter, MM_SETPOS, 0, 0);
    SendMessageA(meter, MM_SETRANGE, METER_DEFAULT_RANGE, 0);
    meterTimer = 0;
    if (meterWaitsForTimer(stubHeader.endRecordOffset, stubHeader.flags))
        meterTimer = SetTimer(dialog, METER_TIMER_ID, METER_TIMER_PERIOD, 0);
    if (!meterTimer) showMeter(dialog, meter);
}

static void stopMeterTimer(HWND dialog)
{
    if (!meterTimer) return;
    KillTimer(dialog, METER_TIMER_ID);
    meterTimer = 0;
}

static void finishMeter(HWND dialog)
{
    stopMeterTimer(dialog);
    HWND meter = GetDlgItem(dialog, ID_METER);
    if (meter) SendMessageA(meter, MM_SETPOS, METER_DEFAULT_RANGE, 0);
    repaintDialog();
    if (meter && meterVisible) ShowWindow(meter, SW_HIDE);
    repaintDialog();
}

static void reportSuccess(HWND dialog)
{
    char line[LINE_BUFFER_SIZE];
    wsprintfA(line, catalogueEntry(MSG_FILES_UNZIPPED), static_cast<int>(filesDone));
    setStatus(dialog, line);
    if (autoUnzip)
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    else
        showBox(mainDialog, line, PROGRAM_TITLE, MB_OK);
}

bool acceptUnzipFolder(HWND owner)
{
    if (!unzipFolder[0]) {
        reportFailure(owner, catalogueEntry(MSG_NO_FOLDER));
        return false;
    }
    if (!isSystemPath(unzipFolder)) {
        reportFailure(owner, UNSUPPORTED_FOLDER_TEXT);
        return false;
    }
    return true;
}

// Reads the folder and the check box, refuses an unusable folder, then runs
// the extraction inside this handler; the busy pump keeps the dialog alive.
static void runUnzip(HWND dialog)
{
    overwriteWithoutPrompt = SendDlgItemMessageA(dialog, ID_OVERWRITE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    readItemText(dialog, ID_FOLDER, unzipFolder, PATH_BUFFER_SIZE);
    if (!acceptUnzipFolder(dialog)) return;
    if (!askPassword(dialog)) {
        // Cancel at the prompt of an automatic run is the user's answer to it.
        if (autoUnzip) exitCode = UNWIND_CANCEL;
        return;
    }
    if (!prepareInstallerRun()) {
        EndDialog(dialog, 1);
        return;
    }
    setStatus(dialog, "");
    prepareMeter(dialog);
    closeRequested = false;
    int code = runExtraction();
    exitCode = code;
    finishMeter(dialog);
    setStatus(dialog, "");
    if (code) {
        // The failing step has already said why; the program ends with the dialog.
        setStatus(dialog, catalogueEntry(MSG_UNZIP_ABORTED));
        EndDialog(dialog, 1);
        return;
    }
    // The installer's program takes over from the dialog.
    if (programFollowsRun(code)) {
        EndDialog(dialog, 1);
        return;
    }
    reportSuccess(dialog);
}

static INT_PTR onUnzip(HWND dialog)
{
    // The disabled button keeps clicks out; a posted command must not start
    // a second run inside the first either.
    if (runActive) return FALSE;
    // Close stays the default button from the first run on.
    SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
    SendDlgItemMessageA(dialog, IDOK, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    // Disabled, the button keeps a second run from starting inside this one.
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    runUnzip(dialog);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    return FALSE;
}

// A name too long for the buffer is cut: the help text names it as far as it fits.
static INT_PTR onHelp()
{
    char help[HELP_BUFFER_SIZE];
    formatNamed(help, HELP_BUFFER_SIZE, MSG_HELP, fileNamePart(ownPath));
    showBox(mainDialog, help, PROGRAM_TITLE, MB_OK);
    return FALSE;
}

static INT_PTR onAbout(HWND dialog)
{
    showBox(dialog, catalogueEntry(MSG_ABOUT), PROGRAM_TITLE, MB_OK);
    return FALSE;
}

// The dialog ends only when the archiver was started.
static INT_PTR onRunArchiver(HWND dialog)
{
    if (runArchiver()) EndDialog(dialog, 1);
    return FALSE;
}

// The shell's folder browser (window_text.h).
static INT_PTR onBrowse(HWND dialog)
{
    if (browseForFolder(dialog, catalogueEntry(MSG_BROWSE_TITLE), unzipFolder, PATH_BUFFER_SIZE))
        setItemText(dialog, ID_FOLDER, unzipFolder);
    return FALSE;
}

// During a run the command can only come from the system (Alt+F4, the
// system menu, the window manager): ending the dialog then would hide it and
// leave the run writing unseen, so the busy pump asks whether to abort.
static INT_PTR onClose(HWND dialog)
{
    if (runActive)
        closeRequested = true;
    else
        EndDialog(dialog, 1);
    return TRUE;
}

// Only clicks (notification code 0) and the commands the dialog posts to
// itself act: the whole wParam is the command.
static INT_PTR onCommand(HWND dialog, WPARAM command)
{
    switch (command) {
    case IDOK:
        return onUnzip(dialog);
    case IDCANCEL:
        return onClose(dialog);
    case ID_HELP:
        return onHelp();
    case ID_ABOUT:
        return onAbout(dialog);
    case ID_RUN_ARCHIVER:
        return onRunArchiver(dialog);
    case ID_BROWSE:
        return onBrowse(dialog);
    }
    return FALSE;
}

// One tick decides whether a small archive's run shows the meter. A tick
// while a box owned by the dialog is open is left to the next one.
static INT_PTR onTimer(HWND dialog, WPARAM id)
{
    if (id != METER_TIMER_ID || GetLastActivePopup(dialog) != dialog) return FALSE;
    stopMeterTimer(dialog);
    HWND meter = GetDlgItem(dialog, ID_METER);
    if (meter && runActive && meterShowsAfterGrace(bytesDone, headerTotal(stubHeader.totalUncompressed, stubHeader.flags)))
        showMeter(dialog, meter);
    return FALSE;
}

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return onInitDialog(dialog);
    case WM_SETFONT:
        return onSetFont(dialog);
    case WM_COMMAND:
        return onCommand(dialog, wParam);
    case WM_TIMER:
        return onTimer(dialog, wParam);
    }
    return FALSE;
}
