#include "program_handles.h"

HINSTANCE instance;
HFONT substituteFont;
HCURSOR waitCursor;
HCURSOR arrowCursor;
BrowseForFolderFunction shBrowseForFolder;
GetMallocFunction shGetMalloc;
GetPathFromIdListFunction shGetPathFromIdList;
