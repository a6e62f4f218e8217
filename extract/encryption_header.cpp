#include "encryption_header.h"

char* storedPassword;

// No password can be entered yet, so none is ever held and every encrypted
// entry is refused here, before its header is read or its file created.
int readEncryptionHeader()
{
    return 0;
}
