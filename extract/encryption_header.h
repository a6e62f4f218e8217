// The password check of an encrypted entry, before its file is created.
#pragma once

// The password for the whole archive; null until the user has entered one.
extern char* storedPassword;

// 1 when the held password fits the current entry, 0 when none is held.
int readEncryptionHeader();
