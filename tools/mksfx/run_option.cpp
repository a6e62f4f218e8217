/*
 * Checks the run commands given to the builder against the archive and puts them in the form the
 * stub stores; it also tests folder strings for %NAME% environment references. storedRunCommand
 * splits a command and turns the program's separators into backslashes. It then rejects the
 * program through programFault, looks for it among the archive's file entries with isFileEntry,
 * and finally quotes and length-checks the result.
 */
#include "run_option.h"
#include "build_error.h"
#include "entry_checks.h"
#include "ui/run_command.h"

static std::string withBackslashes(std::string path)
{
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The name as the stub joins it: one leading separator is dropped.
static std::string joinedName(const std::string& name)
{
    std::string joined = withBackslashes(name);
    // This way \bin\a.exe and bin\a.exe compare equal; only one leading separator is removed.
    return !joined.empty() && joined[0] == '\\' ? joined.substr(1) : joined;
}

// Names are compared as the stub joins them, in UTF-8.
static bool isFileEntry(const ZipArchive& archive, const std::string& program)
{
    for (const ZipEntry& entry : archive.entries) {
        // An entry's shownName wins over its raw name when not empty; a name ending in a separator
        // is a folder entry and never matches.
        std::string name = joinedName(entry.shownName.empty() ? entry.name : entry.shownName);
        if (name == program && !name.empty() && name.back() != '\\') return true;
    }
    return false;
}

static const char* faultText(ProgramFault fault)
{
    switch (fault) {
    case PROGRAM_SAFE: return "";
    case PROGRAM_ABSOLUTE: return "is an absolute path; name a file of the archive";
    case PROGRAM_DRIVE: return "names a drive; name a file of the archive";
    case PROGRAM_CLIMBS: return "climbs out of the unzip folder with \"..\"";
    case PROGRAM_FOLDER: return "names a folder, not a program";
    case PROGRAM_BAD_NAME: return "is no name a file of the archive can have";
    }
    // Reached only for a value outside the listed faults.
    return "";
}

std::string storedRunCommand(const std::string& command, const char* option, const ZipArchive& archive)
{
    RunCommand parts;
    if (!splitRunCommand(command.c_str(), parts))
        throw BuildError(std::string(option) + " wants \"PROGRAM [ARGUMENTS]\", PROGRAM in double quotation marks "
                         "when it holds a space; not " + printableName(command));
    std::string program = withBackslashes(std::string(parts.program, parts.programLength));
    std::string shown = printableName(program);
    if (ProgramFault fault = programFault(program.data(), unsigned(program.size())))
        throw BuildError(std::string(option) + ": PROGRAM \"" + shown + "\" " + faultText(fault));
    if (!isFileEntry(archive, program))
        throw BuildError(std::string(option) + ": PROGRAM \"" + shown + "\" is not a file of the archive");
    // For example, program bin/setup app.exe with arguments -q is stored as "bin\setup app.exe"
    // -q.
    std::string stored = program.find(' ') == std::string::npos ? program : "\"" + program + "\"";
    if (*parts.arguments) stored += std::string(" ") + parts.arguments;
    // The limit counts the text alone; the terminator added in the settings block is not counted.
    if (stored.size() > RUN_COMMAND_MAX)
        throw BuildError(std::string(option) + " is " + std::to_string(stored.size()) +
                         " bytes long as the stub stores it; at most " + std::to_string(RUN_COMMAND_MAX) + " fit");
    return stored;
}

bool holdsEnvironmentReference(const std::string& folder)
{
    // Each percent sign is tried as an opening one, so the closing sign of a rejected pair opens
    // the next try: in a%b\c%d% the pair around b\c holds a separator, and the pair around d then
    // matches.
    for (size_t open = folder.find('%'); open != std::string::npos; open = folder.find('%', open + 1)) {
        size_t close = folder.find('%', open + 1);
        // With no closing sign left, no later pair can exist.
        if (close == std::string::npos) return false;
        std::string name = folder.substr(open + 1, close - open - 1);
        if (!name.empty() && name.find_first_of("\\/") == std::string::npos) return true;
    }
    return false;
}
