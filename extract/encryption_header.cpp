#include "encryption_header.h"
#include "archive_reads.h"
#include "entry_output.h"
#include "extract_state.h"
#include "aes_field.h"
#include "../decode/aes_entry.h"
#include "../decode/zip_cipher.h"
#include "../base/bytes.h"

char* storedPassword;

const int HEADER_READ_ERROR = 14;

int readEncryptionHeader()
{
    if (!storedPassword) return 0;
    // Without this test the subtraction below would wrap, and the entry's
    // reading would run on into the records behind it.
    if (archiveInput.remaining < ENCRYPTION_HEADER_SIZE) readError(HEADER_READ_ERROR);
    unsigned char header[ENCRYPTION_HEADER_SIZE];
    readArchive(header, ENCRYPTION_HEADER_SIZE, HEADER_READ_ERROR);
    archiveInput.remaining -= ENCRYPTION_HEADER_SIZE;
    return checkEncryptionHeader(header) ? 1 : 0;
}

bool checkEncryptionHeader(unsigned char* header)
{
    initCipherKeys(storedPassword);
    for (unsigned i = 0; i < ENCRYPTION_HEADER_SIZE; ++i) header[i] = decryptByte(header[i]);
    // With a data descriptor the CRC was not known when the header was
    // written, so the writer took the time instead.
    unsigned char expected = entryHasDescriptor ? static_cast<unsigned char>(localEntryHeader.modTime >> 8)
                                                : static_cast<unsigned char>(localEntryHeader.crc32 >> 24);
    return header[ENCRYPTION_HEADER_SIZE - 1] == expected;
}

int readAesHeader()
{
    if (!storedPassword) return 0;
    unsigned saltSize = aesSaltSize(aesField.strength);
    unsigned overhead = saltSize + AES_VERIFIER_SIZE + AES_AUTH_CODE_SIZE;
    if (archiveInput.remaining < overhead) readError(HEADER_READ_ERROR);
    unsigned char header[AES_MAX_SALT_SIZE + AES_VERIFIER_SIZE];
    readArchive(header, saltSize + AES_VERIFIER_SIZE, HEADER_READ_ERROR);
    archiveInput.remaining -= overhead;
    const unsigned char* password = reinterpret_cast<const unsigned char*>(storedPassword);
    return startAesEntry(password, textLength(storedPassword), aesField.strength, header, header + saltSize) ? 1 : 0;
}

bool checkAesAuthCode()
{
    unsigned char code[AES_AUTH_CODE_SIZE];
    readEntryData(code, AES_AUTH_CODE_SIZE);
    return finishAesEntry(code);
}
