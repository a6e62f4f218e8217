// The file side of an entry: creating, writing, finishing and checking the
// output file, and the read and write error reports.
#pragma once

// "Unzipping %s" is formatted into buffers of this size, here and in the meter.
const unsigned UNZIPPING_TEXT_SIZE = 100;

// Creates the current entry's target (entryName) as a new file and opens it
// as entryOutput.file: true. False when a file or folder of that name is
// there already; any other failure is "Can't create output file: %s".
bool openNewOutputFile();
// Opens a fresh file beside the target in the same folder, which replaces
// it only once the entry has passed its checks: for a target that is there
// and is to be overwritten, and for the empty target openNewOutputFile has
// just made (still open) for an entry that must pass its code first. "Can't
// create output file: %s" when an existing target may not be replaced
// (checkReplaceableTarget) or no fresh file can be made.
void openReplacementFile();
// Writes the current entry (LocalEntryHeader) to its open output file, sets
// its time, closes it and compares the CRC; a fresh file then replaces its
// target, or is deleted (with a target made empty for it) when the entry was
// damaged.
void decodeEntry();
// Called by a run's unwind: closes the entry's output file if one is open,
// and deletes it when it was a fresh file (with a target made empty for it),
// or a new one not yet written to.
void abandonOutputFile();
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
