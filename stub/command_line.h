// The argument text after the program name: the "-info" switch and the
// AUTO/NOAUTO/SILENT switch with its optional folder. Only the first switch
// is read, and "-log FILE" only right behind a SILENT switch and its folder.
#pragma once

// True when the five bytes "-info" occur anywhere in the text (case matters).
bool hasInfoSwitch(const char* arguments);

// Sets silentMode when the first switch is SILENT, and logPath to the FILE of
// a "-log FILE" behind it. False when FILE is longer than a path may be. Reads
// before anything is shown, so it changes nothing in the text.
bool readSilentSwitch(char* arguments);

// Sets or clears autoUnzip (SILENT sets it, as AUTO does) and may replace unzipFolder. Upper-cases the
// switch word in place, as the switch has always been read. Returns null, or
// a folder argument longer than a path may be (terminated in place), which
// then leaves unzipFolder as it was.
const char* parseCommandLine(char* arguments);
