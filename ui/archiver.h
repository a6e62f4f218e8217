// "Run Brixel": hands the running file to the full archiver, found through
// its open command under HKEY_CLASSES_ROOT.
#pragma once

// 1 when the archiver was started and the dialog should end, else 0 (after
// telling the user why not).
int runArchiver();
