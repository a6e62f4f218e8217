// The settings block: five NUL-terminated strings that follow the stub image.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct SfxSettings {
    std::string folder;      // string 1: default unzip folder
    std::string runCommand;  // string 2: the installer's program and arguments, or empty
    std::string message;     // string 3: start-up message
    std::string caption;     // string 4: caption
    std::string info;        // string 5: text shown by -info
    std::string silentRunCommand;  // string 6, only when not empty: the program of a silent run
};

// The block in file order; without a run command string 2 stays empty, and
// without a silent one the block ends after string 5. A string that does not
// fit its destination in the stub, or a block over SETTINGS_BLOCK_MAX bytes,
// is refused with BuildError.
std::vector<uint8_t> makeSettingsBlock(const SfxSettings& settings);
