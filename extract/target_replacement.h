// Replacing an existing target (entryName) only once its successor is
// whole: the check that it may be replaced, made before anything is decoded;
// a fresh file beside it; and the step that puts the fresh file in its place.
#pragma once
#include "../base/file_system.h"

// Refuses, with "Can't create output file: %s", a target that is a folder,
// read-only, hidden or system (which _lcreat refused as well), or that
// another program holds open in a way that keeps it from being replaced.
// Notes the target's attributes for replaceTarget.
void checkReplaceableTarget();
// The target is a file this run has just created, empty: nothing to keep.
void takeOwnTarget();
// Creates an empty file of an unused name in entryName's folder, its path
// in path (NAME_BUFFER_SIZE bytes); FILE_FAILED when none can be made.
FileHandle createFreshFile(char* path);
// Puts the closed file at fresh in the target's place, with the target's
// attributes. True when it is there; false leaves the target as it was.
bool replaceTarget(const char* fresh);
