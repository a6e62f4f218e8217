/*
 * Splits the settings block, a run of zero-terminated strings, into the program's text buffers in
 * the block's fixed order. Each takeString call starts where the one before stopped, so reordering
 * the calls would shift every later string.
 */
#include "settings_block.h"
#include "../base/program_state.h"
#include "../base/stub_header.h"
#include "../ui/run_command.h"

// Copies one string, cut to size - 1 characters, and returns the position
// after its terminator (or the block's end).
static unsigned takeString(const char* block, unsigned length, unsigned position, char* destination,
                           unsigned size)
{
    unsigned copied = 0;
    // A null destination still advances past the string, which skips it.
    for (; position < length && block[position]; ++position)
        if (destination && copied < size - 1) destination[copied++] = block[position];
    if (destination) destination[copied] = 0;
    // For block "ab\0c" (length 4) from position 0, "ab" is copied and 3 returned. At the block's
    // end it returns length, so every later string comes back empty.
    return position < length ? position + 1 : length;
}

bool splitSettingsBlock(const char* block, unsigned length, uint32_t flags, char* startupDestination)
{
    bool runs = (flags & SFX_RUN_PROGRAM) != 0;
    static_assert(SETTINGS_FOLDER_MAX < PATH_BUFFER_SIZE, "the stored folder fits the unzip folder");
    // Size SETTINGS_FOLDER_MAX + 1 keeps at most SETTINGS_FOLDER_MAX characters.
    unsigned position = takeString(block, length, 0, unzipFolder, SETTINGS_FOLDER_MAX + 1);
    position = takeString(block, length, position, runs ? runCommand : 0, RUN_COMMAND_SIZE);
    position = takeString(block, length, position, startupDestination, STARTUP_TEXT_SIZE);
    position = takeString(block, length, position, (flags & SFX_CUSTOM_CAPTION) ? captionText : 0,
                          CAPTION_TEXT_SIZE);
    position = takeString(block, length, position, infoText, INFO_TEXT_SIZE);
    // Only an installer reads past the fifth terminator.
    takeString(block, length, position, runs ? silentRunCommand : 0, RUN_COMMAND_SIZE);
    return startupDestination[0] != 0;
}
