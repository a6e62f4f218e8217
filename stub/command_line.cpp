#include "command_line.h"
#include "bytes.h"
#include "program_state.h"
#include "../catalogue/catalogue.h"

static bool startsWith(const char* text, const char* prefix)
{
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

bool hasInfoSwitch(const char* arguments)
{
    for (; *arguments; ++arguments)
        if (startsWith(arguments, "-info")) return true;
    return false;
}

// Takes the folder argument, up to the end of the text or the closing quote,
// into unzipFolder. One longer than the buffer holds is returned instead,
// terminated in place.
static const char* takeFolder(char* folder, char terminator)
{
    unsigned length = 0;
    while (folder[length] && folder[length] != terminator) ++length;
    if (length > PATH_BUFFER_SIZE - 1) {
        folder[length] = 0;
        return folder;
    }
    copyBytes(unzipFolder, folder, length);
    unzipFolder[length] = 0;
    return 0;
}

const char* parseCommandLine(char* arguments)
{
    char* word = arguments;
    while (*word && *word != '-' && *word != '/') ++word;
    if (!*word) return 0;
    ++word;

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
    if (!startsWith(word, autoWord)) return 0;
    autoUnzip = true;

    char* rest = word + autoLength;
    while (*rest == ' ') ++rest;
    if (!*rest) return 0;
    if (*rest == '"') return takeFolder(rest + 1, '"');
    return takeFolder(rest, 0);
}
