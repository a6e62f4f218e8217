#include "archiver_command.h"
#include "../extract/volume_names.h"
#include "../base/bytes.h"

static const char ZIP_EXTENSION[] = ".zip";
static const unsigned ZIP_EXTENSION_LENGTH = 4;

bool makeArchiverCommand(char* command, const char* path, bool zipVolumes)
{
    unsigned space = 0;
    while (command[space] && command[space] != ' ') ++space;
    if (!command[space]) return true;
    unsigned nameLength = textLength(path);
    if (zipVolumes) nameLength = extensionStart(path, nameLength);
    unsigned extensionLength = zipVolumes ? ZIP_EXTENSION_LENGTH : 0;
    // The space, two quotation marks and the terminator.
    if (space + nameLength + extensionLength + 4 > ARCHIVER_COMMAND_SIZE) return false;
    char* at = command + space + 1;
    *at++ = '"';
    copyBytes(at, path, nameLength);
    at += nameLength;
    copyBytes(at, ZIP_EXTENSION, extensionLength);
    at += extensionLength;
    *at++ = '"';
    *at = 0;
    return true;
}
