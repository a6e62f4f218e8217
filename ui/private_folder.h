// The private folder of an installer built with SFX_CLEANUP: made fresh
// under the temporary folder for the run, deleted once the program has ended.
#pragma once

// Makes a folder with a name nobody can know in advance under the temporary
// folder and puts its path into folder (PATH_BUFFER_SIZE bytes). A name that
// already exists is never taken. False when no folder could be made.
bool makePrivateFolder(char* folder);
