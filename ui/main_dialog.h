// The main dialog: folder, Browse, overwrite check box, Unzip and the meter.
#pragma once
#include <windows.h>
#include "../base/boxes.h"  // mainDialog

enum MainDialogControl {
    ID_INTRODUCTION = 101,
    ID_OVERWRITE = 102,
    ID_UNUSED_LABEL = 103,
    ID_HELP = 104,
    ID_FOLDER_LABEL = 105,
    ID_FOLDER = 106,
    ID_STATUS = 109,
    ID_UNUSED_CHECK = 111,
    ID_ABOUT = 112,
    ID_RUN_ARCHIVER = 113,
    ID_BROWSE = 115,
    ID_METER = 201,
};

extern bool meterVisible;  // the meter is showing for the current run
extern UINT_PTR meterTimer;  // the meter timer while it runs, else 0

// An empty unzipFolder becomes a temporary folder (or stays empty when there
// is none); "." becomes the folder that holds the running file, which is the
// current folder until the program ends.
void completeUnzipFolder();
// False, after the failure was reported, when unzipFolder is empty or holds a
// double-byte character with a separator byte.
bool acceptUnzipFolder(HWND owner);

INT_PTR CALLBACK mainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The run's front end while the dialog drives it (dialog_front_end.cpp).
struct FrontEnd;
extern const FrontEnd dialogFrontEnd;
