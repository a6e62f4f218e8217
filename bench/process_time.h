// The processor time a Win32 benchmark program has used, in units of 100 ns:
// on a busy machine the clock on the wall would count other programs' turns
// too. Windows 95 has no such count; there the performance counter stands in.
#pragma once
#include <windows.h>

typedef BOOL(WINAPI* GetProcessTimesCall)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);

static inline ULONGLONG processTime()
{
    static GetProcessTimesCall getProcessTimes =
        reinterpret_cast<GetProcessTimesCall>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcessTimes")));
    FILETIME created, ended, kernel, user;
    if (getProcessTimes && getProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return (ULONGLONG(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
               (ULONGLONG(user.dwHighDateTime) << 32 | user.dwLowDateTime);
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return ULONGLONG(now.QuadPart) * 10000000 / ULONGLONG(frequency.QuadPart);
}
