// The private folder of an installer built with SFX_CLEANUP: made fresh
// under the temporary folder for the run, deleted once the program has ended.
#pragma once

// Makes a folder with a name nobody can know in advance under the temporary
// folder and puts its path into folder (PATH_BUFFER_SIZE bytes). A name that
// already exists is never taken. False when no folder could be made. An
// elevated run's folder is for administrators only (folder_security.h); on
// Windows NT the folder is held open, so that nobody can delete, rename or
// replace it, until its removal.
bool makePrivateFolder(char* folder);

// Deletes the folder with everything in it, never following a link, and
// tries again for a while for what is still in use. What stays is named in
// the log in silent mode, else in a box.
void removePrivateFolder(const char* folder);
