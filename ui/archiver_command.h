// The command line that hands the running file to the full archiver, made
// from the archiver's registered open command.
#pragma once

const unsigned ARCHIVER_COMMAND_SIZE = 264;
const unsigned ARCHIVER_VALUE_SIZE = 261;  // what the registry may fill of it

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
