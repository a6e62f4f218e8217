#include <windows.h>
#include "file_position.h"

// The _l* calls hand out the system's own file handles as their HFILEs.
static HANDLE handleOf(int file)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
}

FilePosition seekFile(int file, FilePosition distance, SeekOrigin origin)
{
    LONG high = static_cast<LONG>(distance >> 32);
    // 0xFFFFFFFF is also the low part of a good position: the error code decides.
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(handleOf(file), static_cast<LONG>(distance), &high, origin);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return SEEK_FAILED;
    return static_cast<FilePosition>(static_cast<uint64_t>(static_cast<DWORD>(high)) << 32 | low);
}
