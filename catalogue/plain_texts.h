// Texts stored plain, outside the packed catalogue: needed before it is
// unpacked, or when there is no memory to use it.
#pragma once

extern const char PROGRAM_TITLE[];          // "Brixel Self-Extractor"
extern const char HEADER_CORRUPT_TEXT[];
extern const char NO_MEMORY_FOR_RESOURCES_TEXT[];
extern const char UNSUPPORTED_FOLDER_TEXT[];
extern const char ARCHIVER_COMMAND_TOO_LONG_TEXT[];
// An installer's program that could not start: its path, the system's reason.
extern const char PROGRAM_START_FAILED_PATTERN[];
