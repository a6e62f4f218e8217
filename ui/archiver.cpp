/*
 * Hands this running file to the full archiver: reads the archiver's open command from
 * HKEY_CLASSES_ROOT, has makeArchiverCommand put this file's path behind the program, and runs the
 * result. A value too long for the buffer gets its own message; a missing key or a failed start
 * shows the not-found message.
 */
#include "archiver.h"
#include "archiver_command.h"
#include "main_dialog.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../base/boxes.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/window_text.h"
#include "../base/program_state.h"
#include "../base/stub_header.h"

extern volatile StubHeader stubHeader;

static const char ARCHIVER_KEY[] = "brixel\\shell\\open\\command";

static int reportArchiverNotFound()
{
    showBox(mainDialog, catalogueEntry(MSG_ARCHIVER_NOT_FOUND), PROGRAM_TITLE, MB_OK);
    return 0;
}

int runArchiver()
{
    // Holding Shift shows the message even where the archiver is installed.
    if (GetKeyState(VK_SHIFT) < 0) return reportArchiverNotFound();
    char command[ARCHIVER_COMMAND_SIZE];
    fillBytes(command, 0, ARCHIVER_COMMAND_SIZE);
    LONG size = ARCHIVER_VALUE_SIZE;
    LONG result = readRegistryText(HKEY_CLASSES_ROOT, ARCHIVER_KEY, command, &size);
    uint32_t flags = stubHeader.flags;
    // For a spanned set whose volumes are not .exe files, the path goes over with its extension
    // replaced by ".zip".
    bool zipVolumes = (flags & SFX_SPANNED) && !(flags & SFX_VOLUMES_EXE);
    // ERROR_MORE_DATA means the stored value overflowed size, so it counts as too long, not as
    // missing.
    if (result == ERROR_MORE_DATA ||
        (result == ERROR_SUCCESS && !makeArchiverCommand(command, ownPath, zipVolumes))) {
        reportFailure(mainDialog, ARCHIVER_COMMAND_TOO_LONG_TEXT);
        return 0;
    }
    if (result != ERROR_SUCCESS) return reportArchiverNotFound();
    if (runCommandLine(command)) return 1;
    return reportArchiverNotFound();
}
