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

// Copies the folder argument into unzipFolder, up to the terminator (or the
// closing quote); a longer folder is cut at the buffer's 260 characters.
static void takeFolder(const char* folder, char terminator)
{
    unsigned length = 0;
    while (folder[length] && folder[length] != terminator && length < PATH_BUFFER_SIZE - 1) {
        unzipFolder[length] = folder[length];
        ++length;
    }
    unzipFolder[length] = 0;
}

void parseCommandLine(char* arguments)
{
    char* word = arguments;
    while (*word && *word != '-' && *word != '/') ++word;
    if (!*word) return;
    ++word;

    const char* noAuto = catalogueEntry(MSG_KEYWORD_NOAUTO);
    const char* autoWord = catalogueEntry(MSG_KEYWORD_AUTO);
    unsigned noAutoLength = textLength(noAuto);
    unsigned autoLength = textLength(autoWord);
    unsigned shorter = noAutoLength < autoLength ? noAutoLength : autoLength;
    if (textLength(word) < shorter) return;

    // Clearing the 0x20 bit upper-cases letters; other bytes change too.
    for (char* scan = word; *scan && *scan != ' '; ++scan) *scan &= ~0x20;

    if (startsWith(word, noAuto)) {
        autoUnzip = false;
        return;
    }
    if (!startsWith(word, autoWord)) return;
    autoUnzip = true;

    const char* rest = word + autoLength;
    while (*rest == ' ') ++rest;
    if (!*rest) return;
    if (*rest == '"')
        takeFolder(rest + 1, '"');
    else
        takeFolder(rest, 0);
}
