#include "folder_security.h"
#include "../base/bytes.h"

// The layouts are Windows' own (winnt.h), all numbers little-endian, the
// identifier authority of a SID big-endian.
const unsigned DESCRIPTOR_HEADER_SIZE = 20;
const unsigned CONTROL_AT = 2;
const unsigned SACL_OFFSET_AT = 12;
const unsigned char SE_SACL_PRESENT_BYTE = 0x10;  // low byte of SE_SACL_PRESENT
const unsigned SACL_SIZE = 28;

static const unsigned char FOLDER_SECURITY[FOLDER_SECURITY_SIZE] = {
    // SECURITY_DESCRIPTOR_RELATIVE: revision 1; SE_SELF_RELATIVE | SE_DACL_PROTECTED |
    // SE_SACL_PRESENT | SE_DACL_PRESENT; no owner, no group; the SACL at 20, the DACL at 48.
    1, 0, 0x14, 0x90, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 48, 0, 0, 0,
    // SACL: revision 2, 28 bytes, one entry.
    2, 0, 28, 0, 1, 0, 0, 0,
    // SYSTEM_MANDATORY_LABEL_ACE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, 20 bytes,
    // SYSTEM_MANDATORY_LABEL_NO_WRITE_UP, for S-1-16-12288 (High).
    0x11, 0x03, 20, 0, 0x01, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 16, 0x00, 0x30, 0, 0,
    // DACL: revision 2, 52 bytes, two entries.
    2, 0, 52, 0, 2, 0, 0, 0,
    // ACCESS_ALLOWED_ACE, inherited by files and folders, 20 bytes, FILE_ALL_ACCESS,
    // for S-1-5-18 (SYSTEM).
    0x00, 0x03, 20, 0, 0xFF, 0x01, 0x1F, 0x00, 1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0,
    // The same, 24 bytes, for S-1-5-32-544 (Administrators).
    0x00, 0x03, 24, 0, 0xFF, 0x01, 0x1F, 0x00, 1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0,
};
static_assert(DESCRIPTOR_HEADER_SIZE + SACL_SIZE + 52 == FOLDER_SECURITY_SIZE, "the lists fill the descriptor");

void buildFolderSecurity(unsigned char* descriptor, bool withLabel)
{
    copyBytes(descriptor, FOLDER_SECURITY, FOLDER_SECURITY_SIZE);
    if (!withLabel) {
        // The SACL's bytes stay, unreferenced: a self-relative descriptor may have gaps.
        descriptor[CONTROL_AT] = static_cast<unsigned char>(descriptor[CONTROL_AT] & ~SE_SACL_PRESENT_BYTE);
        fillBytes(descriptor + SACL_OFFSET_AT, 0, 4);
    }
}
