#include <windows.h>
#include "file_position.h"

// The _l* calls hand out the system's own file handles as their HFILEs.
static HANDLE handleOf(int file)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
}

// A distance the signed 64-bit move could take for a move backwards.
const uint64_t LONGEST_MOVE = uint64_t(1) << 62;

static bool moveFile(int file, uint64_t distance, DWORD method)
{
    if (distance >= LONGEST_MOVE) return false;
    LONG high = static_cast<LONG>(distance >> 32);
    // 0xFFFFFFFF is also the low part of a good position: the error code decides.
    SetLastError(NO_ERROR);
    DWORD low = SetFilePointer(handleOf(file), static_cast<LONG>(distance), &high, method);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

bool seekFile(int file, FilePosition position)
{
    return moveFile(file, position, FILE_BEGIN);
}

void skipFile(int file, uint64_t distance)
{
    if (!moveFile(file, distance, FILE_CURRENT)) moveFile(file, 0, FILE_END);
}

bool fileSize(int file, FilePosition* size)
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(handleOf(file), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    *size = static_cast<FilePosition>(high) << 32 | low;
    return true;
}
