#include "archiver_command.h"
#include "../extract/volume_names.h"
#include "../base/bytes.h"

static const char ZIP_EXTENSION[] = ".zip";
static const unsigned ZIP_EXTENSION_LENGTH = 4;

// Where the program part of the value ends: at the closing quotation mark
// of a quoted program (its path may hold spaces), else at the first space.
// An unclosed quotation runs to the end of the value.
static unsigned programEnd(const char* command)
{
    unsigned end = 0;
    if (command[0] == '"') {
        end = 1;
        while (command[end] && command[end] != '"') ++end;
        return command[end] ? end + 1 : end;
    }
    while (command[end] && command[end] != ' ') ++end;
    return end;
}

bool makeArchiverCommand(char* command, const char* path, bool zipVolumes)
{
    unsigned end = programEnd(command);
    if (!command[end]) return true;
    unsigned nameLength = textLength(path);
    if (zipVolumes) nameLength = extensionStart(path, nameLength);
    unsigned extensionLength = zipVolumes ? ZIP_EXTENSION_LENGTH : 0;
    // The space, two quotation marks and the terminator.
    if (end + nameLength + extensionLength + 4 > ARCHIVER_COMMAND_SIZE) return false;
    char* at = command + end;
    *at++ = ' ';
    *at++ = '"';
    copyBytes(at, path, nameLength);
    at += nameLength;
    copyBytes(at, ZIP_EXTENSION, extensionLength);
    at += extensionLength;
    *at++ = '"';
    *at = 0;
    return true;
}
