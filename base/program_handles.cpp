/*
 * Holds the handles and shell entry points that start-up fills in, null until then, and loads
 * system DLLs by full path.
 */
#include "program_handles.h"
#include "bytes.h"

HINSTANCE instance;
HFONT substituteFont;
HCURSOR waitCursor;
HCURSOR arrowCursor;
BrowseForFolderFunction shBrowseForFolder;
GetMallocFunction shGetMalloc;
GetPathFromIdListFunction shGetPathFromIdList;
ShellExecuteExFunction shellExecuteEx;

HMODULE loadSystemLibrary(const char* name)
{
    const unsigned NAME_ROOM = 16;  // a separator, a name of 8.3 characters and the terminator
    char path[MAX_PATH + NAME_ROOM];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    unsigned nameLength = textLength(name);
    // A name of up to 14 bytes fits the 16 spare with its separator and terminator; a longer name,
    // or a failed or cut folder, gives null.
    if (length == 0 || length >= MAX_PATH || nameLength > NAME_ROOM - 2) return 0;
    path[length] = '\\';
    copyBytes(path + length + 1, name, nameLength + 1);
    return LoadLibraryA(path);
}
