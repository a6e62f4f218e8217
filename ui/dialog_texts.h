// Rules for the names the main dialog puts into its texts. Free of Win32 so
// they are tested natively; the formatting itself is wsprintfA's.
#pragma once

const unsigned INTRODUCTION_NAME_MAX = 24;  // longer file names are not named in the introduction

// The name the introduction line carries: the file's own name when it has at
// most INTRODUCTION_NAME_MAX characters, else the stand-in text.
const char* introductionName(const char* fileName, const char* standIn);

// How many characters of a name fit when pattern is formatted into a buffer
// of size bytes: what is left once the pattern's own characters (its "%s"
// placeholders taken out), otherLength characters of other inserted values
// and the terminator are placed. 0 when nothing is left. Patterns hold no
// placeholders but "%s".
unsigned nameRoom(unsigned size, const char* pattern, unsigned otherLength);
