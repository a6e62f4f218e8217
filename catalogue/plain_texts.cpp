/*
 * The plain texts as NUL-terminated arrays, readable before the packed catalogue is unpacked or
 * when memory for it runs out.
 */
#include "plain_texts.h"

const char PROGRAM_TITLE[] = "Brixel Self-Extractor";
const char HEADER_CORRUPT_TEXT[] =
    "Brixel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NO_MEMORY_FOR_RESOURCES_TEXT[] = "no memory for resources";
const char UNSUPPORTED_FOLDER_TEXT[] =
    "The selected folder contains unsupported\ncharacters, please choose a different folder.";
const char ARCHIVER_COMMAND_TOO_LONG_TEXT[] =
    "The command that starts Brixel is too long.\nBrixel was not started.";
const char PROGRAM_START_FAILED_PATTERN[] = "Could not start %s:\n%s";
