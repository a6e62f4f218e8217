// Every call of the program that names a file or a folder, in one place:
// paths are UTF-8 here and go to the W calls on the NT family, to the A calls
// (with the exactness check of toSystemPath) on Windows 9x. A path that
// cannot be given to the system exactly fails the call as a missing file
// would; nothing is ever made under a name with a '?' in place of a character.
#pragma once
#include <stdint.h>
#include "program_state.h"

// An open file. FILE_FAILED when none could be had, as HFILE_ERROR was.
typedef int FileHandle;
const FileHandle FILE_FAILED = -1;

// A position or a distance in a file, 64 bits wide wherever the program runs:
// SetFilePointer takes the high part on the NT family. Windows 95, 98 and Me
// hold no file of 4 GiB or more (FAT32), and start-up refuses a
// self-extractor that would need one there.
typedef int64_t FilePosition;
const FilePosition SEEK_FAILED = -1;

enum FileAccess {
    FS_READ_DENY_WRITE,  // read; others may read but not write
    FS_READ_SHARED,      // read; others may do anything
    FS_WRITE_EXISTING,   // write an existing file, in place
    FS_CREATE,           // create, or empty an existing file
    FS_CREATE_NEW,       // create; fails where any file of the name is
    FS_CREATE_FRESH,     // the same, others may only read it
    FS_REPLACE_PROBE,    // an existing file, opened as its replacement will need it: for
                         // deletion beside every reader's sharing (for writing on Windows 9x)
    FS_HOLD_ITSELF,      // a file or folder itself, never what a link points at, held so that
                         // nobody can delete or rename it meanwhile
};

enum SeekOrigin { FS_FROM_START = 0, FS_FROM_CURRENT = 1, FS_FROM_END = 2 };

const uint32_t FS_NO_ATTRIBUTES = 0xFFFFFFFF;

FileHandle openFile(const char* path, FileAccess access);
// The bytes read or written, fewer at the file's end; IO_FAILED when the
// call failed.
const int IO_FAILED = -1;
int readFromFile(FileHandle file, void* destination, unsigned count);
int writeToFile(FileHandle file, const void* source, unsigned count);
// The new position from the file's start, or SEEK_FAILED.
FilePosition seekFile(FileHandle file, FilePosition distance, SeekOrigin origin);
void closeFile(FileHandle file);

uint32_t attributesOf(const char* path);
bool setAttributesOf(const char* path, uint32_t attributes);
// security: SECURITY_ATTRIBUTES for the new folder, or null.
bool makeFolder(const char* path, void* security = 0);
bool deleteNamedFile(const char* path);
bool removeNamedFolder(const char* path);
// Renames `from` to `to`, which must not exist (MoveFile).
bool moveNamed(const char* from, const char* to);
// Puts `fresh` in the place of the existing `target` in one step: ReplaceFile
// (Windows 2000 on), which keeps the target's attributes, security and
// streams; where it is missing or fails, MoveFileEx. False on Windows 9x.
bool replaceInOneStep(const char* target, const char* fresh);

// A folder's listing: each name in UTF-8. A name that does not convert, or
// does not fit a path buffer, is passed over.
struct FoundName {
    char name[PATH_BUFFER_SIZE];
};
// Null when nothing matches pattern.
void* findFirstName(const char* pattern, FoundName& found);
bool findNextName(void* search, FoundName& found);
void closeFind(void* search);

unsigned driveTypeOf(const char* root);
bool volumeLabelOf(const char* root, char* label, unsigned size);

// The running program's path; false when it does not fit size bytes.
bool ownModulePath(char* path, unsigned size);
// The program's command line as UTF-8, from a buffer of its own.
char* commandLineText();
// The variable's value; its length in bytes, 0 when there is none, size or
// more when it does not fit.
unsigned readEnvironment(const char* name, char* value, unsigned size);
// %NAME% references expanded; 0 when the call failed, more than size when
// the expansion does not fit.
unsigned expandReferences(const char* text, char* expanded, unsigned size);
unsigned windowsFolder(char* folder, unsigned size);
unsigned currentFolder(char* folder, unsigned size);
bool enterFolder(const char* folder);

// Starts application (a full path) with commandLine, in folder, with the
// CreateProcess flags; 0 and the process and thread handles, or the
// system's error code.
unsigned long startProgram(const char* application, const char* commandLine, const char* folder,
                           unsigned long flags, void** process, void** thread);
// Opens path in the program registered for it, through the shell's
// ShellExecuteEx (loaded at run time: shellExecuteEx); 0 and the process
// handle when there is one, or the system's error code.
unsigned long openWithShell(const char* path, const char* parameters, const char* folder, void** process);
// Runs a command line as WinExec does; false when nothing was started.
bool runCommandLine(const char* commandLine);

// True when path can be given to the system's calls exactly (toSystemPath).
bool isSystemPath(const char* path);

// The default value of a registry key (RegQueryValue) as UTF-8 into size
// bytes, of at most characters - 1 characters as the system counts them:
// ERROR_SUCCESS, ERROR_MORE_DATA when it does not fit, or another of the
// system's error codes. root is an HKEY.
long readRegistryText(void* root, const char* key, char* value, unsigned size, unsigned characters);
// True when path holds at most PATH_CHARACTER_LIMIT characters as the
// system counts them (systemPathLength).
bool withinPathLimit(const char* path);
