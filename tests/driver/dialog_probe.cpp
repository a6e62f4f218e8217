// A dialog that reports what reached it in its status line (109), so a test
// can tell that the driver's typing, clicks, key presses and mouse clicks
// arrive: Copy (1) shows the folder field (106) and the check box (102);
// a key press or left click on the dialog itself shows its key or point.
// Close (2) ends the program with exit code 2.
#include <windows.h>

#include <cstdio>

namespace {

const int PROBE_TEXT_SIZE = 512;    // the status line
const int PROBE_FOLDER_SIZE = 261;  // the folder field: 260 characters and the terminator

void showStatus(HWND dialog, const char* text)
{
    SetDlgItemTextA(dialog, 109, text);
}

INT_PTR CALLBACK probeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    char status[PROBE_TEXT_SIZE];
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, 106, "C:\\start");
        return TRUE;
    case WM_COMMAND:
        if (wParam == 1) {
            char folder[PROBE_FOLDER_SIZE];
            GetDlgItemTextA(dialog, 106, folder, PROBE_FOLDER_SIZE);
            snprintf(status, PROBE_TEXT_SIZE, "copied %s%s", folder,
                IsDlgButtonChecked(dialog, 102) == BST_CHECKED ? " overwrite" : "");
            showStatus(dialog, status);
        } else if (wParam == 2) {
            EndDialog(dialog, 2);
        }
        return TRUE;
    case WM_KEYDOWN:
        snprintf(status, PROBE_TEXT_SIZE, "key %u", (unsigned)wParam);
        showStatus(dialog, status);
        return TRUE;
    case WM_LBUTTONDOWN:
        snprintf(status, PROBE_TEXT_SIZE, "click %d,%d", (int)(short)LOWORD(lParam), (int)(short)HIWORD(lParam));
        showStatus(dialog, status);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return (int)DialogBoxParamA(instance, MAKEINTRESOURCEA(1), nullptr, probeDialogProc, 0);
}
