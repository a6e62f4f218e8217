/*
 * Packs the self-extractor's settings into the block of NUL-terminated strings the stub reads, and
 * refuses any text too long for the stub. appendString checks each string against its own limit
 * and appends it with its terminator. makeSettingsBlock adds the strings in the stub's fixed order
 * and checks the combined size last.
 */
#include "settings_block.h"
#include "build_error.h"
#include "base/stub_header.h"
#include "ui/run_command.h"

static void appendString(std::vector<uint8_t>& block, const std::string& text, const char* option, size_t longest)
{
    // The limit counts the text without its NUL, so a text of exactly `longest` bytes is accepted
    // and takes longest + 1 bytes in the block.
    if (text.size() > longest)
        throw BuildError(std::string(option) + " is " + std::to_string(text.size()) + " bytes long; at most " +
                         std::to_string(longest) + " fit");
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
}

std::vector<uint8_t> makeSettingsBlock(const SfxSettings& settings)
{
    std::vector<uint8_t> block;
    appendString(block, settings.folder, "--folder", SETTINGS_FOLDER_MAX);
    appendString(block, settings.runCommand, "--run", RUN_COMMAND_MAX);
    appendString(block, settings.message, "--message", SETTINGS_STARTUP_TEXT_MAX);
    appendString(block, settings.caption, "--caption", SETTINGS_CAPTION_MAX);
    appendString(block, settings.info, "--info", SETTINGS_INFO_MAX);
    // An empty silent run command adds no terminator at all, so the block then ends with the info
    // string's NUL.
    if (!settings.silentRunCommand.empty())
        appendString(block, settings.silentRunCommand, "--silent-run", RUN_COMMAND_MAX);
    // Each string may fit its own destination while all of them together
    // still overflow the stub's block buffer.
    if (block.size() > SETTINGS_BLOCK_MAX)
        throw BuildError(std::string(settings.runCommand.empty() ? "--folder, --message, --caption and --info"
                                                                 : "the texts and the run commands") +
                         " take " + std::to_string(block.size()) + " bytes with their terminators; at most " +
                         std::to_string(SETTINGS_BLOCK_MAX) + " fit");
    return block;
}
