/*
 * Storage for the program-wide state; as globals these start zeroed, so flags are false and
 * exitCode 0.
 */
#include "program_state.h"

char ownPath[PATH_BUFFER_SIZE];
char unzipFolder[PATH_BUFFER_SIZE];
char* captionText;
char* infoText;
char* messageBuffer;
char* startupText;

bool spannedArchive;
bool exeVolumes;
bool newShell;
bool overwriteWithoutPrompt;
bool autoUnzip;
bool silentMode;
char logPath[PATH_BUFFER_SIZE];

int exitCode;
