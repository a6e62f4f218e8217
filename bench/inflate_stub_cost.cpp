// The decoder as the stub has it: the stub's own inflate and CRC-32 code,
// built with the stub's options (for a 486, tuned for today's processors),
// run under Wine (or Windows) over the streams bench-inflate writes, in
// memory mode as bench-inflate runs ours natively. Prints one line: MB/s of
// output, the best of ROUNDS rounds of processor time. Exit code 1 when a
// stream fails or its CRC differs from the one written beside it.
//
//   bench-inflate-stub.exe STREAMS
// STREAMS: for each stream its size, its CRC-32 and its packed size (three
// little-endian u32), then the packed bytes.
#include <windows.h>
#include "bench/process_time.h"
#include "decode/crc32.h"
#include "decode/inflate.h"
#include "extract/entry_stream.h"

const int ROUNDS = 7;
const ULONGLONG ROUND_TIME = 5000000;  // half a second in 100 ns units
const unsigned STREAM_HEAD = 12;

// Memory mode never refills and never flushes to a file.
uint32_t refillInput()
{
    return 0;
}

void flushOutputToFile() {}

static void say(const char* text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, DWORD(lstrlenA(text)), &written, 0);
}

[[noreturn]] static void fail(const char* why)
{
    say("bench-inflate-stub: ");
    say(why);
    say("\r\n");
    ExitProcess(1);
}

// The first argument, without its quotation marks.
static const char* firstArgument(char* commandLine)
{
    bool quoted = false;
    for (; *commandLine && (quoted || *commandLine != ' '); ++commandLine)
        if (*commandLine == '"') quoted = !quoted;
    while (*commandLine == ' ') ++commandLine;
    if (*commandLine == '"') {
        char* end = ++commandLine;
        while (*end && *end != '"') ++end;
        *end = 0;
    }
    return commandLine;
}

static unsigned long readLittle32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned long>(bytes[3]) << 24;
}

static unsigned char* readWhole(const char* path, DWORD& size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE) fail("cannot open the streams file");
    size = GetFileSize(file, 0);
    unsigned char* bytes = static_cast<unsigned char*>(VirtualAlloc(0, size + 1, MEM_COMMIT, PAGE_READWRITE));
    DWORD got = 0;
    if (!bytes || !ReadFile(file, bytes, size, &got, 0) || got != size) fail("cannot read the streams file");
    CloseHandle(file);
    return bytes;
}

// One pass over every stream; returns the output's size, or fails.
static ULONGLONG decodeAll(const unsigned char* streams, DWORD size, unsigned char* destination)
{
    ULONGLONG total = 0;
    for (DWORD at = 0; at + STREAM_HEAD <= size;) {
        unsigned long length = readLittle32(streams + at);
        unsigned long crc = readLittle32(streams + at + 4);
        unsigned long packed = readLittle32(streams + at + 8);
        at += STREAM_HEAD;
        if (decodeIntoMemory(streams + at, packed, destination, length) != INFLATE_OK) fail("a stream failed");
        entryOutput.crc = 0xFFFFFFFF;
        crcUpdate(destination, length);
        if (~entryOutput.crc != crc) fail("a stream gave other bytes");
        at += packed;
        total += length;
    }
    return total;
}

static unsigned long largestStream(const unsigned char* streams, DWORD size)
{
    unsigned long largest = 0;
    for (DWORD at = 0; at + STREAM_HEAD <= size; at += STREAM_HEAD + readLittle32(streams + at + 8))
        if (readLittle32(streams + at) > largest) largest = readLittle32(streams + at);
    return largest;
}

extern "C" void WINAPI entryPoint()
{
    DWORD size;
    unsigned char* streams = readWhole(firstArgument(GetCommandLineA()), size);
    unsigned char* destination = static_cast<unsigned char*>(
        VirtualAlloc(0, largestStream(streams, size) + 1, MEM_COMMIT, PAGE_READWRITE));
    inflateWindow = static_cast<unsigned char*>(VirtualAlloc(0, WINDOW_ALLOCATION, MEM_COMMIT, PAGE_READWRITE));
    if (!destination || !inflateWindow) fail("no memory");
    buildCrcTable();
    bool folding = useCrcFolding(true);
    // Each round decodes every stream as often as it takes to fill
    // ROUND_TIME, as the system counts processor time in coarse steps.
    unsigned speed = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        ULONGLONG total = 0, start = processTime(), time;
        do {
            total += decodeAll(streams, size, destination);
            time = processTime() - start;
        } while (time < ROUND_TIME);
        // Kilobytes per second: bytes per 100 ns times 10^4.
        unsigned roundSpeed = unsigned(total * 10000 / time);
        if (roundSpeed > speed) speed = roundSpeed;
    }
    char line[200];
    wsprintfA(line, "inflate + crc-32, the stub's build under Wine: ours %u.%u MB/s (crc-32 folding %s)\r\n",
              speed / 1000, speed % 1000 / 100, folding ? "on" : "off");
    say(line);
    ExitProcess(0);
}
