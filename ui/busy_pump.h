// Keeps the dialog alive during a run and turns input into an abort question.
#pragma once

// Set by the main dialog when it is told to close while a run is in
// progress (system menu, Alt+F4, the window manager): the dialog cannot end
// under a run, so the pump asks whether to abort instead.
extern bool closeRequested;

// True when the user confirmed "Abort unzip operation?". The queue is looked
// at only when 10 ms have passed since the last look; calls in between
// return false at once.
bool busyPump();
