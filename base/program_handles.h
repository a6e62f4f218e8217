// The Win32 handles start-up prepares for the rest of the program.
#pragma once
#include <windows.h>

extern HINSTANCE instance;
extern HFONT substituteFont;  // null unless the code page needs a substitute dialog font
extern HCURSOR waitCursor;
extern HCURSOR arrowCursor;

// Folder-browser entry points, looked up in Shell32 at run time in the form
// of the calls chosen (system_text.h); each may be null.
typedef LPVOID(WINAPI* BrowseForFolderFunction)(LPVOID browseInfo);
typedef HRESULT(WINAPI* GetMallocFunction)(LPVOID* allocator);
typedef BOOL(WINAPI* GetPathFromIdListFunction)(LPCVOID idList, LPVOID path);
extern BrowseForFolderFunction shBrowseForFolder;
extern GetMallocFunction shGetMalloc;
extern GetPathFromIdListFunction shGetPathFromIdList;
// The shell's way to open a document, looked up there as well; may be null.
typedef BOOL(WINAPI* ShellExecuteExFunction)(LPVOID executeInfo);
extern ShellExecuteExFunction shellExecuteEx;

// Loads the DLL `name` ("Shell32.dll") from the system folder, never one that
// lies beside the self-extractor; null when it cannot be had.
HMODULE loadSystemLibrary(const char* name);
