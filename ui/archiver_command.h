// The command line that hands the running file to the full archiver, made
// from the archiver's registered open command.
#pragma once
#include "../base/program_state.h"

// The command line's characters and the registry value's, terminators
// included, as the system counts them; the command is UTF-8 in a buffer
// with room for as many characters.
const unsigned ARCHIVER_COMMAND_CHARACTERS = 264;
const unsigned ARCHIVER_VALUE_CHARACTERS = 261;
const unsigned ARCHIVER_COMMAND_SIZE = UTF8_BYTES_PER_CHARACTER * ARCHIVER_COMMAND_CHARACTERS;

// command holds the registered value (ARCHIVER_COMMAND_SIZE bytes). The
// value is cut after its program, and the path follows in double quotation
// marks: "C:\arch.exe "%1"" becomes C:\arch.exe "PATH". The program ends at
// the first space, or, when the value starts with a double quotation mark,
// at the closing one: "\"C:\Program Files\arch.exe\" \"%1\"" keeps its
// quoted program. A value with nothing after its program stays the bare
// program. With zipVolumes the path's extension becomes
// ".zip", the name of a set's volumes. False, with command untouched, when
// the result would not fit.
bool makeArchiverCommand(char* command, const char* path, bool zipVolumes);
