/*
 * Formats catalogue texts around an entry name with wsprintfA, cutting the name to the room the
 * format leaves, and shows the result as an error that unwinds the run.
 */
#include <windows.h>
#include "messages.h"
#include "bounded_text.h"
#include "extract_state.h"
#include "../catalogue/catalogue.h"
#include "../base/program_state.h"
#include "../base/recovery.h"

void formatNamed(char* destination, unsigned size, unsigned number, const char* name,
                 uint32_t first, uint32_t second)
{
    const char* format = catalogueEntry(number);
    int room = insertRoom(format, size);
    // Negative room means the format alone does not fit; it is copied cut to size - 1 characters
    // with no name inserted.
    if (room < 0) {
        copyTextCut(destination, format, size - 1);
        return;
    }
    // Names come from buffers of NAME_BUFFER_SIZE; the cut copy is bounded by it too.
    char cut[NAME_BUFFER_SIZE];
    // The room is capped at NAME_BUFFER_SIZE - 1 so that the cut name fits cut.
    copyTextCut(cut, name,
                shownNameLength(name, static_cast<unsigned>(room) < NAME_BUFFER_SIZE - 1 ? room : NAME_BUFFER_SIZE - 1));
    wsprintfA(destination, format, cut, first, second);
}

void reportNamed(unsigned number, const char* name, uint32_t first, uint32_t second)
{
    formatNamed(messageBuffer, MESSAGE_BUFFER_SIZE, number, name, first, second);
    showMessageAndUnwind(messageBuffer);
}
