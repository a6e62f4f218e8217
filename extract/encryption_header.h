// The password check of an encrypted entry, before its file is created.
#pragma once

// The 12 bytes in front of an encrypted entry's data, counted in its
// compressed size; the last one decrypts to the check byte.
const unsigned ENCRYPTION_HEADER_SIZE = 12;

// The password for the whole archive; null until the user has entered one.
extern char* storedPassword;

// 1 when the held password fits the current entry, 0 when none is held (then
// nothing is read) or the check byte differs. Reads the header straight from
// the archive file and takes it off archiveInput.remaining; a header cut
// short, or an entry too small to hold one, is read error 14.
int readEncryptionHeader();

// Sets the keys up from storedPassword and runs them through the header;
// true when its last byte is the check byte of the current local header.
bool checkEncryptionHeader(unsigned char* header);
