// The floor of the extraction benchmark: a Win32 program that does only what
// every extractor must do for each file, and nothing else. It maps a pack the
// benchmark made from the set's zip archive (the same entries in the same
// order, their data already plain) and, for each entry, creates the folder or
// creates, writes, dates and closes the file. No decoding, no CRC, no window.
// Built like the stub (no C runtime, same entry point and libraries), so both
// pay the same loading.
//
//   bare-extract.exe PACK FOLDER
//
// The pack is a row of records, little-endian:
//   'D' u16 length, name                               a folder to create
//   'F' u16 length, name, u16 time, u16 date, u32 size, data   a file
// Names are relative, with backslashes. Exit code 0, or 1 at the first
// failure.
#include <windows.h>

const unsigned PATH_SIZE = 1024;

static void fail()
{
    ExitProcess(1);
}

// The next argument of the command line, unquoted, into word; returns the
// text behind it.
static const char* takeArgument(const char* text, char* word, unsigned size)
{
    while (*text == ' ') ++text;
    char end = ' ';
    if (*text == '"') {
        end = '"';
        ++text;
    }
    unsigned length = 0;
    while (*text && *text != end) {
        if (length + 1 >= size) fail();
        word[length++] = *text++;
    }
    word[length] = 0;
    if (*text == end) ++text;
    return text;
}

static const unsigned char* mapPack(const char* path, DWORD* size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE) fail();
    *size = GetFileSize(file, 0);
    HANDLE mapping = CreateFileMappingA(file, 0, PAGE_READONLY, 0, 0, 0);
    if (!mapping) fail();
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) fail();
    return static_cast<const unsigned char*>(view);
}

static unsigned little16(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8;
}

static DWORD little32(const unsigned char* bytes)
{
    return little16(bytes) | static_cast<DWORD>(little16(bytes + 2)) << 16;
}

static void writeFile(const char* path, const unsigned char* data, DWORD size, WORD time, WORD date)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) fail();
    DWORD written = 0;
    if (size > 0 && (!WriteFile(file, data, size, &written, 0) || written != size)) fail();
    FILETIME local, universal;
    if (DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &universal))
        SetFileTime(file, &universal, &universal, &universal);
    CloseHandle(file);
}

extern "C" void WINAPI entryPoint()
{
    char packPath[PATH_SIZE];
    char path[PATH_SIZE];
    const char* arguments = GetCommandLineA();
    arguments = takeArgument(arguments, path, PATH_SIZE);  // the program's own name
    arguments = takeArgument(arguments, packPath, PATH_SIZE);
    takeArgument(arguments, path, PATH_SIZE);
    unsigned folderLength = lstrlenA(path);
    if (folderLength == 0 || folderLength + 2 >= PATH_SIZE) fail();
    path[folderLength++] = '\\';

    DWORD size;
    const unsigned char* pack = mapPack(packPath, &size);
    const unsigned char* end = pack + size;
    while (pack < end) {
        if (end - pack < 3) fail();
        unsigned kind = pack[0];
        unsigned nameLength = little16(pack + 1);
        pack += 3;
        if (static_cast<unsigned>(end - pack) < nameLength || folderLength + nameLength >= PATH_SIZE) fail();
        for (unsigned i = 0; i < nameLength; ++i) path[folderLength + i] = static_cast<char>(pack[i]);
        path[folderLength + nameLength] = 0;
        pack += nameLength;
        if (kind == 'D') {
            if (!CreateDirectoryA(path, 0)) fail();
        } else if (kind == 'F') {
            if (end - pack < 8) fail();
            WORD time = static_cast<WORD>(little16(pack));
            WORD date = static_cast<WORD>(little16(pack + 2));
            DWORD dataSize = little32(pack + 4);
            pack += 8;
            if (static_cast<DWORD>(end - pack) < dataSize) fail();
            writeFile(path, pack, dataSize, time, date);
            pack += dataSize;
        } else {
            fail();
        }
    }
    ExitProcess(0);
}
