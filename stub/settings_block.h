// Splitting the settings block into its destinations.
#pragma once
#include <stdint.h>

// Takes the five strings from block[0..length): folder, unused, start-up
// message, caption, information text. A string longer than its destination
// is cut to fit; a block that ends before its fifth terminator leaves the
// missing strings empty. startupDestination (STARTUP_TEXT_SIZE bytes) receives
// the message; the result says whether it was not empty. The caption is taken
// only when flags hold SFX_CUSTOM_CAPTION.
bool splitSettingsBlock(const char* block, unsigned length, uint32_t flags, char* startupDestination);
