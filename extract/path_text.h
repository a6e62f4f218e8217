// Path text rules that need no system call: file-name part,
// trailing separators and the joined target path.
// Both '\\' and '/' count as separators wherever a path is scanned.
#pragma once

inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

// The position just after the last separator, the first character not
// counting; the whole path when there is none.
const char* fileNamePart(const char* path);
// Appends "\\" unless the path ends in a separator; "" becomes "\\". The path
// buffer holds size bytes; nothing is appended when there is no room.
void addTrailingSeparator(char* path, unsigned size);
// Removes a final '\\' when the path is longer than 2 characters and the
// character before it is neither '\\' nor ':' (so "C:\\" and "\\\\" stay).
void stripTrailingSeparator(char* path);

// The target path of a file entry: folder, a separator unless the folder
// ends in one, and the name without one leading separator; every '/' becomes
// '\\'. An empty folder leaves the name as it is. False, with target set to
// "", when the result would need more than size - 1 characters.
bool joinEntryPath(char* target, unsigned size, const char* folder, const char* name);

// True when folder is known itself or a folder above it: known begins with
// folder, followed by its end or a '\\'. The texts are compared byte for
// byte, so a folder written differently from known is not taken for it.
bool isFolderAtOrAbove(const char* folder, const char* known);
