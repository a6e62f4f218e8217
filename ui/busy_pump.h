// Keeps the dialog alive during a run and turns input into an abort question.
#pragma once

// True when the user confirmed "Abort unzip operation?".
bool busyPump();
