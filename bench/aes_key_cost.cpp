// The AES key derivation's cost per entry under Wine (or Windows): the
// stub's own PBKDF2 code, built with the stub's options, run as the stub
// runs it for one AES-256 and one AES-128 entry, many times over. Prints the
// milliseconds per entry on standard output, and the speed of AES-256
// counter mode with its authentication code over refills of 2048 bytes;
// bench-inflate prints both figures natively.
//
//   bench-aes-key.exe [COUNT]   (default 100 derivations of each strength)
#include <windows.h>
#include "bench/process_time.h"
#include "decode/aes_entry.h"

const unsigned DEFAULT_COUNT = 100;
const unsigned char PASSWORD[] = "bench password";
const unsigned char SALT[AES_MAX_SALT_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

static unsigned countFrom(const char* commandLine)
{
    // The program name, then the first number, if any.
    unsigned count = 0;
    bool quoted = false;
    for (; *commandLine && (quoted || *commandLine != ' '); ++commandLine)
        if (*commandLine == '"') quoted = !quoted;
    for (; *commandLine; ++commandLine)
        if (*commandLine >= '0' && *commandLine <= '9') count = count * 10 + unsigned(*commandLine - '0');
    return count ? count : DEFAULT_COUNT;
}

// Microseconds of processor time per derivation.
static unsigned microsecondsPerEntry(unsigned strength, unsigned count)
{
    unsigned char derived[2 * AES_MAX_KEY_SIZE + AES_VERIFIER_SIZE];
    unsigned keySize = aesKeySize(strength);
    ULONGLONG start = processTime();
    for (unsigned i = 0; i < count; ++i)
        pbkdf2HmacSha1(PASSWORD, sizeof PASSWORD - 1, SALT, aesSaltSize(strength), AES_KEY_ITERATIONS, derived,
                       2 * keySize + AES_VERIFIER_SIZE);
    return unsigned((processTime() - start) / 10 / count);
}

const unsigned REFILL_SIZE = 2048;
const unsigned DECRYPTED_MEGABYTES = 16;

// Kilobytes per second of processor time, decrypting and authenticating
// the same refill buffer over and over.
static unsigned decryptionSpeed()
{
    static unsigned char refill[REFILL_SIZE];
    unsigned char verifier[AES_VERIFIER_SIZE];
    deriveAesKeys(PASSWORD, sizeof PASSWORD - 1, AES_STRENGTH_256, SALT, verifier);
    unsigned refills = DECRYPTED_MEGABYTES * 1000000 / REFILL_SIZE;
    ULONGLONG start = processTime();
    for (unsigned i = 0; i < refills; ++i) aesDecryptBytes(refill, REFILL_SIZE);
    ULONGLONG elapsed = processTime() - start;
    wipeAesEntry();
    return unsigned(ULONGLONG(refills) * REFILL_SIZE * 10000 / (elapsed ? elapsed : 1));
}

extern "C" void WINAPI entryPoint()
{
    unsigned count = countFrom(GetCommandLineA());
    unsigned aes256 = microsecondsPerEntry(AES_STRENGTH_256, count);
    unsigned aes128 = microsecondsPerEntry(AES_STRENGTH_128, count);
    unsigned speed = decryptionSpeed();
    char line[300];
    int length = wsprintfA(line,
                           "AES key derivation per entry (%u runs): AES-256 %u.%02u ms   AES-128 %u.%02u ms\r\n"
                           "AES-256 counter mode + HMAC-SHA-1: %u.%u MB/s\r\n",
                           count, aes256 / 1000, aes256 % 1000 / 10, aes128 / 1000, aes128 % 1000 / 10,
                           speed / 1000, speed % 1000 / 100);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, DWORD(length), &written, 0);
    ExitProcess(0);
}
