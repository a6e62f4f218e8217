// The security of an elevated installer's private folder: a non-elevated
// process of the same user must not change what the administrator runs or
// deletes. The folder gets its own access list, inherited from nothing:
// full control for SYSTEM and the Administrators only, passed on to all
// that is made inside. Where the system has integrity levels, a High label
// keeps lower processes from writing even where a list would let them.
#pragma once

// A self-relative SECURITY_DESCRIPTOR as CreateDirectoryA takes it (owner
// and group are left to the creator's defaults).
const unsigned FOLDER_SECURITY_SIZE = 100;

// Fills descriptor (FOLDER_SECURITY_SIZE bytes); withLabel adds the High
// integrity label as its system access list.
void buildFolderSecurity(unsigned char* descriptor, bool withLabel);
