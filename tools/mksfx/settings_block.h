// The settings block: five NUL-terminated strings that follow the stub image.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

struct SfxSettings {
    std::string folder;    // string 1: default unzip folder
    std::string message;   // string 3: start-up message
    std::string caption;   // string 4: caption
    std::string info;      // string 5: text shown by -info
};

// The block in file order; string 2 is unused and stays empty. A string that
// does not fit its destination in the stub, or a block over
// SETTINGS_BLOCK_MAX bytes, is refused with BuildError.
std::vector<uint8_t> makeSettingsBlock(const SfxSettings& settings);
