// The argument text after the program name: the "-info" switch and the
// AUTO/NOAUTO switch with its optional folder.
#pragma once

// True when the five bytes "-info" occur anywhere in the text (case matters).
bool hasInfoSwitch(const char* arguments);

// Sets or clears autoUnzip and may replace unzipFolder. Upper-cases the
// switch word in place, as the switch has always been read. Returns null, or
// a folder argument too long for unzipFolder (terminated in place), which
// then leaves unzipFolder as it was.
const char* parseCommandLine(char* arguments);
