// Zips a folder so that it can be built like any other input zip.
#pragma once
#include "zip_writer.h"
#include <string>

// Writes a zip of everything below folder to zipPath, its files packed by
// method (stored where that would not make one smaller): folder entries
// included, names with '/' separators, in byte order of their UTF-8 names, so
// that the same folder always gives the same archive on every platform. Each
// entry takes the time of its file or folder, or SOURCE_DATE_EPOCH when that
// is set. Anything but regular files and folders (links, devices) is refused,
// and so is a folder with nothing in it. Every file entry is sealed with the
// encryption and password given (none with ENCRYPTION_NONE).
void zipFolder(const std::string& folder, const std::string& zipPath, EntryEncryption encryption,
               const std::string& password, PackMethod method = PACK_DEFLATE);
