// Where an entry lands: joining the unzip folder with the entry name,
// creating missing folders, asking before overwriting, and the path helpers.
#pragma once
#include "path_text.h"

// Called when a run starts: what earlier runs found out about drives and
// folders is checked again.
void forgetTargetFolders();
void joinTargetPath();
void createTargetFolders();
// Asked once the target is found to exist: true to overwrite it, false to
// skip the entry; Cancel unwinds.
bool confirmOverwrite();
bool isValidDrive(const char* path);
bool pathExists(const char* path, bool* isFolder);
bool createFolder(const char* path);
bool chooseTempFolder(char* folder);  // folder: PATH_BUFFER_SIZE bytes
