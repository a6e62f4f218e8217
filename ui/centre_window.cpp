/*
 * Centres a window on the primary screen, keeping its size and activation.
 */
#include "centre_window.h"

void centreOnScreen(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    // A 1024-wide screen and 400-wide frame give x = 312.
    int x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}
