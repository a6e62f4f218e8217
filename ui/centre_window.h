// Dialogs open centred on the screen, not on their owner.
#pragma once
#include <windows.h>

void centreOnScreen(HWND window);
