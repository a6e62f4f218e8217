#include "command_line.h"
#include "../base/bytes.h"
#include "../base/utf8.h"
#include "../base/program_state.h"
#include "../catalogue/catalogue.h"

// Not in the catalogue: neither is ever shown.
static const char SILENT_KEYWORD[] = "SILENT";
static const char LOG_KEYWORD[] = "LOG";

static bool startsWith(const char* text, const char* prefix)
{
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

// The switch word's comparison: each byte with its 0x20 bit cleared, as the
// word is upper-cased in place.
static bool startsWithUpper(const char* text, const char* keyword)
{
    for (; *keyword; ++text, ++keyword)
        if (!*text || (*text & ~0x20) != *keyword) return false;
    return true;
}

bool hasInfoSwitch(const char* arguments)
{
    for (; *arguments; ++arguments)
        if (startsWith(arguments, "-info")) return true;
    return false;
}

// The word behind the first "-" or "/", or null when there is none.
static char* firstSwitchWord(char* arguments)
{
    while (*arguments && *arguments != '-' && *arguments != '/') ++arguments;
    return *arguments ? arguments + 1 : 0;
}

static char* skipSpaces(char* text)
{
    while (*text == ' ') ++text;
    return text;
}

// "-log" or "/log", in any case, as a word of its own.
static bool isLogSwitch(const char* text)
{
    return (text[0] == '-' || text[0] == '/') && startsWithUpper(text + 1, LOG_KEYWORD) &&
           (text[1 + sizeof LOG_KEYWORD - 1] == ' ' || text[1 + sizeof LOG_KEYWORD - 1] == 0);
}

// An argument: a quoted text up to its closing quote (or the end), else the
// rest of the text, spaces included. With `beforeLog` an unquoted argument
// ends where spaces and a log switch follow.
struct Argument {
    char* start;
    unsigned length;
    char* next;  // behind the argument and its closing quote
};

static Argument takeArgument(char* text, bool beforeLog)
{
    Argument argument = {text, 0, text};
    if (*text == '"') {
        argument.start = ++text;
        while (text[argument.length] && text[argument.length] != '"') ++argument.length;
        argument.next = text + argument.length + (text[argument.length] ? 1 : 0);
        return argument;
    }
    if (beforeLog && isLogSwitch(text)) return argument;
    for (char* scan = text; *scan; ++scan) {
        if (beforeLog && *scan == ' ' && isLogSwitch(skipSpaces(scan))) {
            argument.length = unsigned(scan - text);
            argument.next = scan;
            return argument;
        }
    }
    argument.length = textLength(text);
    argument.next = text + argument.length;
    return argument;
}

// An argument longer than a path may be: more than PATH_CHARACTER_LIMIT
// UTF-16 units (start-up counts a path of Windows 9x in its code page).
static bool overLongPath(Argument argument)
{
    return argument.length > PATH_BUFFER_SIZE - 1 ||
           utf16Length(argument.start, argument.length) > PATH_CHARACTER_LIMIT;
}

// Copies an argument into a path buffer; an over-long one is returned
// instead, terminated in place.
static const char* takePath(Argument argument, char* path)
{
    if (overLongPath(argument)) {
        argument.start[argument.length] = 0;
        return argument.start;
    }
    copyBytes(path, argument.start, argument.length);
    path[argument.length] = 0;
    return 0;
}

bool readSilentSwitch(char* arguments)
{
    char* word = firstSwitchWord(arguments);
    if (!word || !startsWithUpper(word, SILENT_KEYWORD)) return true;
    silentMode = true;
    Argument folder = takeArgument(skipSpaces(word + sizeof SILENT_KEYWORD - 1), true);
    char* rest = skipSpaces(folder.next);
    if (!isLogSwitch(rest)) return true;
    Argument log = takeArgument(skipSpaces(rest + 1 + sizeof LOG_KEYWORD - 1), false);
    if (overLongPath(log)) return false;
    copyBytes(logPath, log.start, log.length);
    logPath[log.length] = 0;
    return true;
}

const char* parseCommandLine(char* arguments)
{
    char* word = firstSwitchWord(arguments);
    if (!word) return 0;

    const char* noAuto = catalogueEntry(MSG_KEYWORD_NOAUTO);
    const char* autoWord = catalogueEntry(MSG_KEYWORD_AUTO);
    unsigned noAutoLength = textLength(noAuto);
    unsigned autoLength = textLength(autoWord);
    unsigned shorter = noAutoLength < autoLength ? noAutoLength : autoLength;
    if (textLength(word) < shorter) return 0;

    // Clearing the 0x20 bit upper-cases letters; other bytes change too.
    for (char* scan = word; *scan && *scan != ' '; ++scan) *scan &= ~0x20;

    if (startsWith(word, noAuto)) {
        autoUnzip = false;
        return 0;
    }
    // SILENT is tried last, so that every line read before it was known
    // reads as it always has.
    char* rest;
    bool silent = false;
    if (startsWith(word, autoWord)) {
        rest = word + autoLength;
    } else if (startsWith(word, SILENT_KEYWORD)) {
        rest = word + sizeof SILENT_KEYWORD - 1;
        silent = true;
    } else {
        return 0;
    }
    autoUnzip = true;

    Argument folder = takeArgument(skipSpaces(rest), silent);
    if (folder.length == 0 && folder.next == folder.start) return 0;
    return takePath(folder, unzipFolder);
}
