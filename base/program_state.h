// Program-wide data made by start-up that the pure parts read as well
// (command line, target paths). Win32 handles live in program_handles.h.
#pragma once

const unsigned CAPTION_TEXT_SIZE = 65;
const unsigned INFO_TEXT_SIZE = 512;
const unsigned MESSAGE_BUFFER_SIZE = 500;
const unsigned STARTUP_TEXT_SIZE = 514;
const unsigned PATH_BUFFER_SIZE = 261;  // 260 characters and the terminator

extern char ownPath[PATH_BUFFER_SIZE];      // full path of the running file, long last component
extern char unzipFolder[PATH_BUFFER_SIZE];  // folder to unzip to
extern char* captionText;    // CAPTION_TEXT_SIZE bytes
extern char* infoText;       // INFO_TEXT_SIZE bytes
extern char* messageBuffer;  // MESSAGE_BUFFER_SIZE bytes; variable messages are formatted here
extern char* startupText;    // STARTUP_TEXT_SIZE bytes, or null when there is no start-up message

extern bool spannedArchive;
extern bool exeVolumes;
extern bool newShell;
extern bool overwriteWithoutPrompt;
extern bool autoUnzip;
// Nothing is shown: no dialog, no box, no prompt. Boxes that report a failure
// go to the log (logPath, when one was named), questions count as answered
// Yes or OK, and nobody can type a password or change a disk.
extern bool silentMode;
extern char logPath[PATH_BUFFER_SIZE];

// What the process ends with: 0 (the last run finished, or none was started),
// UNWIND_CANCEL (the user declined) or UNWIND_FAIL (anything failed).
extern int exitCode;
