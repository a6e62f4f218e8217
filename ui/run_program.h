// The end of an installer's run. A self-extractor built with SFX_RUN_PROGRAM
// starts its program from the unzip folder once a run has written every
// entry, waits for it without a window, and ends with its exit code. With
// SFX_CLEANUP the run goes into a private folder that is deleted at the end,
// whatever became of the run or the program.
#pragma once

// False when the run goes into a private folder of its own: the user does
// not choose the folder then.
bool folderIsChosen();

// Right before the front end's run: with SFX_CLEANUP unzipFolder becomes a
// new private folder. False, after the failure was reported, when none could
// be made; then nothing is to be unzipped.
bool prepareInstallerRun();

// A front end's answer to a file written in full and kept (currentName):
// notes whether it is the program, which is started only then.
void noteWrittenFile();

// Right after the run, with its code: true when the program starts once the
// front end has ended, which then says nothing about the files.
bool programFollowsRun(int code);

// Once the front end has ended: starts the program when one follows, waits
// for it and takes its exit code (2 when it could not start, after saying
// why), then deletes the private folder.
void finishInstallerRun();
