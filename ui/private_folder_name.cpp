/*
 * Writes the prefix, then each random byte as two lower-case hex digits, high nibble first, then a
 * terminator.
 */
#include "private_folder_name.h"
#include "../base/bytes.h"

static char hexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

void formatPrivateFolderName(char* name, const unsigned char* random)
{
    // The sizeof counts the prefix's terminator, which is not copied.
    unsigned at = sizeof PRIVATE_NAME_PREFIX - 1;
    copyBytes(name, PRIVATE_NAME_PREFIX, at);
    for (unsigned i = 0; i < PRIVATE_NAME_RANDOM_BYTES; ++i) {
        name[at++] = hexDigit(random[i] >> 4);
        name[at++] = hexDigit(random[i] & 0xF);
    }
    name[at] = 0;
}
