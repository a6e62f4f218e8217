#include <windows.h>
#include "../catalogue/catalogue.h"
#include "../extract/entry_stream.h"
#include "../decode/inflate.h"
#include "../base/recovery.h"
#include "../base/bytes.h"

const unsigned char CATALOGUE_GUARD_1 = 0xDE;
const unsigned char CATALOGUE_GUARD_2 = 0xAD;

static HGLOBAL catalogueBlock;

void unpackCatalogue()
{
    unsigned char* work = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, CATALOGUE_BUFFER_SIZE));
    if (!work)
        reportHeaderCorrupt();

    // The two bytes past the limit show whether the catalogue ran beyond
    // what it may hold; the decoder itself stops at the block's end.
    work[CATALOGUE_LIMIT] = CATALOGUE_GUARD_1;
    work[CATALOGUE_LIMIT + 1] = CATALOGUE_GUARD_2;
    int result = decodeIntoMemory(packedCatalogue, packedCatalogueLength, work, CATALOGUE_BUFFER_SIZE);
    if (result != INFLATE_OK || work[CATALOGUE_LIMIT] != CATALOGUE_GUARD_1
        || work[CATALOGUE_LIMIT + 1] != CATALOGUE_GUARD_2) {
        LocalFree(work);
        reportHeaderCorrupt();
    }

    // Only the texts: the template's strings are UTF-16.
    LPSTR texts = reinterpret_cast<LPSTR>(work);
    OemToCharBuffA(texts, texts, catalogueIndex[MSG_MAIN_TEMPLATE]);

    HGLOBAL block = GlobalAlloc(GMEM_ZEROINIT, CATALOGUE_BUFFER_SIZE);
    unsigned char* unpacked = block ? static_cast<unsigned char*>(GlobalLock(block)) : 0;
    if (!unpacked) {
        if (block)
            GlobalFree(block);
        LocalFree(work);
        reportHeaderCorrupt();
    }
    copyBytes(unpacked, work, CATALOGUE_BUFFER_SIZE);
    LocalFree(work);
    catalogueBlock = block;
    catalogue = unpacked;
}

void releaseCatalogue()
{
    if (!catalogueBlock)
        return;
    GlobalUnlock(catalogueBlock);
    GlobalFree(catalogueBlock);
    catalogueBlock = 0;
    catalogue = 0;
}
