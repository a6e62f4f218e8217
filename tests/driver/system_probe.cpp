// Prints what a Windows program sees of the system, for tests of the
// harness's Windows version and drive settings:
//   system-probe.exe [ROOT [FILE]]
//   windows MAJOR.MINOR platform N
//   volume "LABEL" type N      or  volume none (error N)
//   file FILE N bytes          or  file FILE missing
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    printf("windows %lu.%lu platform %lu\n", version.dwMajorVersion, version.dwMinorVersion, version.dwPlatformId);
    if (argc > 1) {
        char label[MAX_PATH + 1] = "";
        if (GetVolumeInformationA(argv[1], label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
            printf("volume \"%s\" type %u\n", label, GetDriveTypeA(argv[1]));
        else
            printf("volume none (error %lu)\n", GetLastError());
    }
    if (argc > 2) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExA(argv[2], GetFileExInfoStandard, &data))
            printf("file %s %lu bytes\n", argv[2], data.nFileSizeLow);
        else
            printf("file %s missing\n", argv[2]);
    }
    return 0;
}
