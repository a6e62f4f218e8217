// Reads the private folder's security descriptor with Windows' own calls:
// one line per form, "VALID SDDL", the High label's form first. Wine keeps
// no access lists on files, but its advapi32 reads a descriptor as Windows
// does, independently of the unit tests' reader.
#include <windows.h>
#include <sddl.h>
#include <initializer_list>
#include <stdio.h>
#include "ui/folder_security.h"

int main()
{
    const SECURITY_INFORMATION parts = DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION | LABEL_SECURITY_INFORMATION;
    for (bool withLabel : {true, false}) {
        unsigned char descriptor[FOLDER_SECURITY_SIZE];
        buildFolderSecurity(descriptor, withLabel);
        char* text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, parts, &text, nullptr))
            return 1;
        printf("%d %s\n", IsValidSecurityDescriptor(descriptor) ? 1 : 0, text);
        LocalFree(text);
    }
    return 0;
}
