// The name of an installer run's private folder under the temporary folder.
#pragma once

const unsigned PRIVATE_NAME_RANDOM_BYTES = 8;
const char PRIVATE_NAME_PREFIX[] = "brixel-";
// The prefix, two hex digits per random byte, the terminator.
const unsigned PRIVATE_NAME_SIZE = sizeof PRIVATE_NAME_PREFIX + 2 * PRIVATE_NAME_RANDOM_BYTES;

// "brixel-" and the random bytes in lower-case hex: as hard to guess as the
// bytes are.
void formatPrivateFolderName(char* name, const unsigned char* random);
