// The catalogue's source files, built into the builder by catpack --embed:
// the English messages and dialogs, and each shipped language's texts.
#pragma once
#include <string>

struct EmbeddedSource {
    const char* name;   // "messages.txt", "main_dialog.txt", "password_dialog.txt", "languages/de.txt" ...
    unsigned size;
    const char* contents;
};

extern const EmbeddedSource EMBEDDED_SOURCES[];
extern const unsigned EMBEDDED_SOURCE_COUNT;
