// The command that a self-extractor built as an installer runs once every
// entry is unzipped: PROGRAM, a path below the unzip folder (in double
// quotation marks when it holds a space), then a space and ARGUMENTS. The
// builder checks it with these rules and the stub reads it with them, so
// both agree on what it names.
#pragma once

const unsigned RUN_COMMAND_MAX = 511;  // characters of a stored command
const unsigned RUN_COMMAND_SIZE = RUN_COMMAND_MAX + 1;

// Settings string 2, and the sixth string (empty when the block has none).
extern char runCommand[RUN_COMMAND_SIZE];
extern char silentRunCommand[RUN_COMMAND_SIZE];

struct RunCommand {
    const char* program;     // programLength bytes, not terminated
    unsigned programLength;
    const char* arguments;   // what follows the spaces behind PROGRAM; may be empty
};

// False when the command names no PROGRAM, or a quoted PROGRAM lacks its
// closing quotation mark or runs on into the arguments without a space.
bool splitRunCommand(const char* command, RunCommand& parts);

enum ProgramFault {
    PROGRAM_SAFE = 0,
    PROGRAM_ABSOLUTE,   // starts with a separator
    PROGRAM_DRIVE,      // starts with a drive letter and a colon
    PROGRAM_CLIMBS,     // a ".." component walks out of the unzip folder
    PROGRAM_FOLDER,     // ends in a separator: no file at all
    PROGRAM_BAD_NAME,   // any other name no entry may have (the entry-name rule)
};

// Why PROGRAM cannot name a file inside the unzip folder, or PROGRAM_SAFE.
ProgramFault programFault(const char* program, unsigned length);

// The unzip folder, a separator and PROGRAM, every '/' a '\\'. False when
// the path needs more than size - 1 characters.
bool joinProgramPath(char* path, unsigned size, const char* folder, const RunCommand& command);

// The process's command line: the path in double quotation marks, then a
// space and the arguments when there are any. False when it does not fit.
bool makeProgramCommandLine(char* line, unsigned size, const char* path, const char* arguments);

// True for .exe, .com, .bat and .cmd in any case: started as a process.
// Anything else is a document, opened through the shell.
bool startsAsProcess(const char* path);
