// The "Meter" control: a two-tone bar with a centred "Unzipping %s" line.
#pragma once
#include <windows.h>

const UINT MM_SETRANGE = WM_USER;
const UINT MM_GETRANGE = WM_USER + 1;
const UINT MM_SETPOS = WM_USER + 2;
const UINT MM_GETPOS = WM_USER + 3;

void registerMeterClass(HINSTANCE module);
