// The password check of an encrypted entry, before its file is created:
// traditional zip encryption, or AES (method 99 with its 0x9901 field), whose
// authentication code behind the data is checked after it.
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

// The AES form of readEncryptionHeader, for an entry whose aesField is
// usable: reads the salt and the password check value, takes them and the
// authentication code behind the data off archiveInput.remaining, and
// derives the entry's keys. 1 when the password fits, 0 when none is held
// (then nothing is read) or the check value differs. An entry too small to
// hold salt, check value and code, or cut short, is read error 14.
int readAesHeader();

// After the entry's data: reads the authentication code (across a volume
// change, as the data is read) and compares it with the code computed over
// the data. The keys are wiped either way.
bool checkAesAuthCode();
