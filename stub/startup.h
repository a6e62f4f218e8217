// Start-up: the program's spine from the entry point to teardown. The Win32
// handles it prepares for the rest of the program are in program_handles.h.
#pragma once
#include <windows.h>

int WINAPI startUp(HINSTANCE module, HINSTANCE previous, LPSTR arguments, int showState);
