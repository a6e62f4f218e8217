// Checks of the running file before anything is shown: the stub checksum,
// the settings block, the end record and the image's entry point.
#pragma once
#include <stdint.h>

void openOwnFile();
void verifyStubChecksum(uint32_t length, uint32_t expected);
void readSettingsBlock();
void verifyEndRecord();
bool verifyEntryPoint();
