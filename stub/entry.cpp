// The program's entry point: no C runtime runs before it.
#include "startup.h"
#include "../base/boxes.h"
#include "../base/file_system.h"
#include "../base/system_text.h"

// Skips the program name: up to the closing quote when it is quoted, else up
// to the first space. The search starts at the second character, and nothing
// after the quote or space is skipped.
static LPSTR argumentText(LPSTR commandLine)
{
    char end = commandLine[0] == '"' ? '"' : ' ';
    LPSTR scan = commandLine[0] ? commandLine + 1 : commandLine;
    while (*scan && *scan != end) ++scan;
    return *scan ? scan + 1 : scan;
}

extern "C" void WINAPI entryPoint()
{
    // Every call that names a file takes the family chosen here.
    chooseSystemCalls(GetVersion());
    endProgram(startUp(GetModuleHandleA(0), 0, argumentText(commandLineText()), 0));
}
