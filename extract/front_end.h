// Whoever drives a run: the engine shows its progress and asks its questions
// only through here. The main dialog with its meter is one front end, the
// silent run the other; start-up picks one before the archive is opened.
#pragma once
#include <stdint.h>

struct FrontEnd {
    // A file entry's bytes start to flow: "Unzipping %s" for currentName.
    void (*showEntryStart)();
    // bytesDone has moved on (or a question is about to go up): show how far
    // the run is against the archive's total.
    void (*showProgress)();
    // Called after every write: keeps the user's window alive. True when the
    // user asked to abort and confirmed it; the run then fails.
    bool (*keepAlive)();
    // "File %s already exists.  Overwrite file?" in messageBuffer's form:
    // IDYES, IDNO, or IDCANCEL to cancel the run.
    int (*askOverwrite)(const char* question);
    // A question about the disk in the drive, with its MB_ buttons; returns
    // the button pressed. May unwind instead where nobody can change a disk.
    int (*askForDisk)(const char* question, unsigned buttons);
    // A file entry is written in full and kept as currentName.
    void (*fileWritten)();
};

extern const FrontEnd* frontEnd;
