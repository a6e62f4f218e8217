// The password prompt, shown before a run when the archive needs a password.
#pragma once
#include <windows.h>

// 1 when the run may start: no prompt was needed, or OK stored a password.
// 0 after Cancel, or when the template copy cannot be made.
int askPassword(HWND owner);

INT_PTR CALLBACK passwordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
