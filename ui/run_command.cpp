/*
 * Splits the run command into PROGRAM and arguments, judges PROGRAM against the unzip folder,
 * joins it to that folder as a path, quotes that path into a process command line, and sorts it by
 * extension into process or document.
 */
#include "run_command.h"
#include "../extract/name_rule.h"
#include "../extract/path_text.h"
#include "../base/bytes.h"

char runCommand[RUN_COMMAND_SIZE];
char silentRunCommand[RUN_COMMAND_SIZE];

bool splitRunCommand(const char* command, RunCommand& parts)
{
    const char* end;
    // A quoted PROGRAM ends at the next quotation mark: "\"a b.exe\" x" gives program "a b.exe",
    // length 7, and arguments "x".
    if (*command == '"') {
        parts.program = command + 1;
        end = parts.program;
        while (*end && *end != '"') ++end;
        if (!*end) return false;
        parts.programLength = static_cast<unsigned>(end - parts.program);
        ++end;
        if (*end && *end != ' ') return false;
    } else {
        parts.program = command;
        end = command;
        while (*end && *end != ' ') ++end;
        parts.programLength = static_cast<unsigned>(end - command);
    }
    while (*end == ' ') ++end;
    parts.arguments = end;
    return parts.programLength != 0;
}

static bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

ProgramFault programFault(const char* program, unsigned length)
{
    if (length == 0) return PROGRAM_BAD_NAME;
    // The separator and drive checks come before the entry-name rule, so those forms report their
    // own fault rather than a bad name.
    if (isPathSeparator(program[0])) return PROGRAM_ABSOLUTE;
    if (length >= 2 && isLetter(program[0]) && program[1] == ':') return PROGRAM_DRIVE;
    if (isPathSeparator(program[length - 1])) return PROGRAM_FOLDER;
    switch (utf8NameFault(program, length)) {
    case NAME_SAFE:
        return PROGRAM_SAFE;
    case NAME_CLIMBS:
        return PROGRAM_CLIMBS;
    default:
        return PROGRAM_BAD_NAME;
    }
}

bool joinProgramPath(char* path, unsigned size, const char* folder, const RunCommand& command)
{
    unsigned length = textLength(folder);
    // A separator is added unless the folder already ends in one; an empty folder gets one too.
    bool separator = length == 0 || !isPathSeparator(folder[length - 1]);
    if (length + separator + command.programLength > size - 1) return false;
    copyBytes(path, folder, length);
    if (separator) path[length++] = '\\';
    for (unsigned i = 0; i < command.programLength; ++i)
        path[length++] = command.program[i] == '/' ? '\\' : command.program[i];
    path[length] = 0;
    return true;
}

bool makeProgramCommandLine(char* line, unsigned size, const char* path, const char* arguments)
{
    unsigned pathLength = textLength(path);
    unsigned argumentsLength = textLength(arguments);
    // Two quotation marks, plus a space before any arguments: path "C:\\a.exe" (8) with arguments
    // "-q" (2) needs 8 + 2 + 3 = 13 characters, so size must be at least 14.
    unsigned needed = pathLength + 2 + (argumentsLength ? argumentsLength + 1 : 0);
    if (needed > size - 1) return false;
    unsigned at = 0;
    line[at++] = '"';
    copyBytes(line + at, path, pathLength);
    at += pathLength;
    line[at++] = '"';
    if (argumentsLength) {
        line[at++] = ' ';
        copyBytes(line + at, arguments, argumentsLength);
        at += argumentsLength;
    }
    line[at] = 0;
    return true;
}

static char lowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsAsProcess(const char* path)
{
    // Four extensions of four characters each, in one text.
    static const char PROCESS_EXTENSIONS[] = ".exe.com.bat.cmd";
    const unsigned EXTENSION_LENGTH = 4;
    unsigned length = textLength(path);
    if (length < EXTENSION_LENGTH) return false;
    const char* extension = path + length - EXTENSION_LENGTH;
    // Each step moves one four-character extension along the list; only the path's last four
    // characters are compared, lower-cased, so "SETUP.EXE" matches ".exe".
    for (const char* known = PROCESS_EXTENSIONS; *known; known += EXTENSION_LENGTH) {
        unsigned i = 0;
        while (i < EXTENSION_LENGTH && lowerCase(extension[i]) == known[i]) ++i;
        if (i == EXTENSION_LENGTH) return true;
    }
    return false;
}
