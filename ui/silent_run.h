// The run of silent mode: no window at all, the outcome in exitCode.
#pragma once

// Takes the folder as the main dialog would, refuses an archive that asks
// for a password, overwrites every existing file and runs the extraction once.
void runSilently();

// The run's front end in silent mode: nothing shown, the fixed answers.
struct FrontEnd;
extern const FrontEnd silentFrontEnd;
