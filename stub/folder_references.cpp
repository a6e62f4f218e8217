#include <windows.h>
#include "folder_references.h"
#include "../base/bytes.h"
#include "../base/file_system.h"
#include "../base/program_state.h"
#include "../catalogue/catalogue.h"
#include "../extract/messages.h"

// Room to see how long an expansion is; a longer one is named as written.
const unsigned EXPANSION_BUFFER_SIZE = 1024;

void expandFolderReferences()
{
    char expanded[EXPANSION_BUFFER_SIZE];
    unsigned needed = expandReferences(unzipFolder, expanded, EXPANSION_BUFFER_SIZE);
    if (needed == 0) return;
    // A truncated expansion may come back unterminated, and some systems
    // count it short: a result that fills the buffer counts as cut.
    expanded[EXPANSION_BUFFER_SIZE - 1] = 0;
    if (needed >= EXPANSION_BUFFER_SIZE) reportNamed(MSG_PATH_TOO_LONG, unzipFolder);
    unsigned length = textLength(expanded);
    if (length > PATH_BUFFER_SIZE - 1) reportNamed(MSG_PATH_TOO_LONG, expanded);
    copyBytes(unzipFolder, expanded, length + 1);
}
