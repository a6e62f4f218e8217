#include "startup.h"
#include "stub_header.h"
#include "program_state.h"

HINSTANCE instance;
HFONT substituteFont;
HCURSOR waitCursor;
HCURSOR arrowCursor;
BrowseForFolderFunction shBrowseForFolder;
GetMallocFunction shGetMalloc;
GetPathFromIdListFunction shGetPathFromIdList;

extern volatile StubHeader stubHeader;

int WINAPI startUp(HINSTANCE module, HINSTANCE, LPSTR, int)
{
    instance = module;
    // Read from the loaded image: the builder patched these values.
    if (stubHeader.completeMark == 0)
        MessageBoxA(0, "This is an incomplete self-extractor;\nplease re-create the file and try again.",
                    "Brixel Self-Extractor", MB_ICONERROR);
    return 0;
}
