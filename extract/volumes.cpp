#include <windows.h>
#include "volumes.h"
#include "archive_reads.h"
#include "volume_names.h"
#include "front_end.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../base/boxes.h"
#include "../base/file_system.h"
#include "../base/program_state.h"
#include "../base/recovery.h"

uint16_t currentDisk = 1;

const unsigned LABEL_BUFFER_SIZE = 32;

// "A:" for the messages, "A:\" for the label: GetVolumeInformation wants the
// root directory, and fails on NT for a bare drive.
struct DriveNames {
    char drive[3];
    char root[4];
};

static void nameOwnDrive(DriveNames& names)
{
    names.drive[0] = names.root[0] = ownPath[0];
    names.drive[1] = names.root[1] = ':';
    names.drive[2] = 0;
    names.root[2] = '\\';
    names.root[3] = 0;
}

static uint16_t readDiskNumber(const char* root)
{
    char label[LABEL_BUFFER_SIZE];
    if (!volumeLabelOf(root, label, LABEL_BUFFER_SIZE)) return NO_USABLE_LABEL;
    return diskNumberFromLabel(label);
}

// Every question about the disk in the drive goes through here: catalogue
// entry 1 (wrong disk, OK/Cancel) or 4 (no usable label, Abort/Retry/Ignore).
static int askForDisk(unsigned message, uint16_t disk, const char* drive, UINT buttons)
{
    wsprintfA(messageBuffer, catalogueEntry(message), static_cast<int>(disk), drive);
    return frontEnd->askForDisk(messageBuffer, buttons);
}

// The disk in the drive, once it is the one asked for or the user accepts it.
static uint16_t waitForDisk(uint16_t disk, const DriveNames& names)
{
    for (;;) {
        uint16_t found = readDiskNumber(names.root);
        while (found == NO_USABLE_LABEL) {
            int answer = askForDisk(MSG_WRONG_DISK, disk, names.drive, MB_ICONQUESTION | MB_ABORTRETRYIGNORE);
            if (answer == IDIGNORE) return disk;
            if (answer != IDRETRY) unwind(UNWIND_FAIL);
            found = readDiskNumber(names.root);
        }
        if (found == disk) return found;
        if (askForDisk(MSG_INSERT_DISK, disk, names.drive, MB_OKCANCEL) != IDOK) unwind(UNWIND_FAIL);
    }
}

void switchToDisk(uint16_t disk, bool exeExtension)
{
    dropReadAhead();
    if (archiveInput.file != NO_FILE) {
        closeFile(archiveInput.file);
        archiveInput.file = NO_FILE;
    }
    DriveNames names;
    nameOwnDrive(names);
    currentDisk = waitForDisk(disk, names);
    char path[VOLUME_PATH_SIZE];
    makeVolumePath(path, ownPath, exeExtension);
    archiveInput.file = openFile(path, FS_READ_DENY_WRITE);
    if (archiveInput.file == FILE_FAILED) {
        archiveInput.file = NO_FILE;
        reportHeaderCorrupt();
    }
}
