#include "private_folder_name.h"
#include "../base/bytes.h"

void formatPrivateFolderName(char* name, const unsigned char* random)
{
    static const char HEX_DIGITS[] = "0123456789abcdef";
    unsigned at = sizeof PRIVATE_NAME_PREFIX - 1;
    copyBytes(name, PRIVATE_NAME_PREFIX, at);
    for (unsigned i = 0; i < PRIVATE_NAME_RANDOM_BYTES; ++i) {
        name[at++] = HEX_DIGITS[random[i] >> 4];
        name[at++] = HEX_DIGITS[random[i] & 0xF];
    }
    name[at] = 0;
}
