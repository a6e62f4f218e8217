// Zips a folder so that it can be built like any other input zip.
#pragma once
#include "zip_writer.h"
#include <string>

// Writes a zip of everything below folder to zipPath, its files packed by
// method (stored where that would not make one smaller): folder entries
// included, names with '/' separators, in byte order of their UTF-8 names, so
// that the same folder always gives the same archive on every platform. Each
// entry takes the time of its file or folder, or SOURCE_DATE_EPOCH when that
// is set. Links are followed: a link to a file or folder is packed as that
// file or folder under the link's name, with its target's time; a link that
// leads back to a folder above it is refused, and so are links that lead
// nowhere, anything but regular files and folders (devices, pipes) and a
// folder with nothing in it. Every file entry is sealed with the
// encryption and password given (none with ENCRYPTION_NONE).
void zipFolder(const std::string& folder, const std::string& zipPath, EntryEncryption encryption,
               const std::string& password, PackMethod method = PACK_DEFLATE);
