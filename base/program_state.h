// Program-wide data made by start-up that the pure parts read as well
// (command line, target paths). Win32 handles live in program_handles.h.
#pragma once

const unsigned CAPTION_TEXT_SIZE = 65;
const unsigned INFO_TEXT_SIZE = 512;
const unsigned MESSAGE_BUFFER_SIZE = 1024;  // all that wsprintf writes
const unsigned STARTUP_TEXT_SIZE = 514;
// A path holds at most 260 characters, as the system counts them: UTF-16
// units on the NT family, bytes of the ANSI code page on Windows 9x
// (systemPathLength counts them).
const unsigned PATH_CHARACTER_LIMIT = 260;
// Paths are UTF-8 inside the program. A UTF-16 unit takes at most three
// bytes there (a surrogate pair, two units, takes four), and so does an ANSI
// byte (a double-byte character's two bytes stand for one unit).
const unsigned UTF8_BYTES_PER_CHARACTER = 3;
// Room for any path of PATH_CHARACTER_LIMIT characters and the terminator.
const unsigned PATH_BUFFER_SIZE = UTF8_BYTES_PER_CHARACTER * PATH_CHARACTER_LIMIT + 1;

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
