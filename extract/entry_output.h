// The file side of an entry: creating, writing, finishing and checking the
// output file, and the read and write error reports.
#pragma once

// "Unzipping %s" is formatted into buffers of this size, here and in the meter.
const unsigned UNZIPPING_TEXT_SIZE = 100;

// Writes the current entry (LocalEntryHeader, target path in entryName) to
// its file, sets its time, closes it and compares the CRC.
void decodeEntry();
// Reads length bytes of a name into entryName and terminates it; short: read
// error 1. A length above MAX_ENTRY_NAME_LENGTH is refused before anything is
// read ("Zip contains filenames longer than are allowed by ...").
void readEntryName(unsigned length);
// "Error reading %s. ..." with ownPath and " <code>"; unwinds.
[[noreturn]] void readError(int code);
// Returns only when the write was whole and no abort was confirmed.
void checkWrite(int written, unsigned expected);
// "Unzipping %s" with the file-name part of currentName, cut to fit size bytes.
void formatUnzipping(char* destination, unsigned size);
