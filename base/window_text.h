// Texts the program shows or reads back from a window, all UTF-8 inside the
// program: through the W calls on the NT family, so a name outside the
// system's code page shows as itself, and through the A calls on Windows 9x.
#pragma once
#include <windows.h>

int showMessageBox(HWND owner, const char* text, const char* title, UINT type);
void setShownText(HWND window, const char* text);
void setItemText(HWND dialog, int item, const char* text);
// The item's text as UTF-8 into size bytes; "" when it does not fit or convert.
void readItemText(HWND dialog, int item, char* text, unsigned size);
void drawShownText(HDC context, int x, int y, UINT options, const RECT* clip, const char* text);
// The system's text for an error code, without its line end; "" when it has none.
void systemErrorText(DWORD error, char* text, unsigned size);
// The dialog from a template in memory, its controls wide on the NT family.
INT_PTR runDialog(HINSTANCE instance, const void* dialogTemplate, HWND owner, DLGPROC procedure, LPARAM value);
// The shell's folder browser (loaded at run time); the chosen folder into
// folder (size bytes). False when nothing was chosen.
bool browseForFolder(HWND owner, const char* title, char* folder, unsigned size);
