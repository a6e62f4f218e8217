// The Win32 handles start-up prepares for the rest of the program.
#pragma once
#include <windows.h>

extern HINSTANCE instance;
extern HFONT substituteFont;  // null unless the code page needs a substitute dialog font
extern HCURSOR waitCursor;
extern HCURSOR arrowCursor;

// Folder-browser entry points, looked up in Shell32 at run time; each may be null.
typedef LPVOID(WINAPI* BrowseForFolderFunction)(LPVOID browseInfo);
typedef HRESULT(WINAPI* GetMallocFunction)(LPVOID* allocator);
typedef BOOL(WINAPI* GetPathFromIdListFunction)(LPCVOID idList, LPSTR path);
extern BrowseForFolderFunction shBrowseForFolder;
extern GetMallocFunction shGetMalloc;
extern GetPathFromIdListFunction shGetPathFromIdList;
