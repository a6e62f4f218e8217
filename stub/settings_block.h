// Splitting the settings block into its destinations.
#pragma once
#include <stdint.h>

// Takes the five strings from block[0..length): folder, run command,
// start-up message, caption, information text; with SFX_RUN_PROGRAM also a
// sixth, the silent run command. A string longer than its destination is cut
// to fit; a block that ends before a terminator leaves the missing strings
// empty. startupDestination (STARTUP_TEXT_SIZE bytes) receives the message;
// the result says whether it was not empty. The caption is taken only when
// flags hold SFX_CUSTOM_CAPTION, the run commands only with SFX_RUN_PROGRAM.
bool splitSettingsBlock(const char* block, unsigned length, uint32_t flags, char* startupDestination);
