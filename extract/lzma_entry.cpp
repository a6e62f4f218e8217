/*
 * Decodes an LZMA entry with a window allocated for that entry alone. The header is read first,
 * then the window is sized from the properties and the uncompressed size, the stream is decoded,
 * and the window is freed whatever the result.
 */
#include <windows.h>
#include "lzma_entry.h"
#include "extract_state.h"
#include "../catalogue/catalogue.h"
#include "../decode/inflate.h"
#include "../decode/lzma.h"
#include "../base/recovery.h"

static_assert(LZMA_DECODE_OK == INFLATE_OK, "decodeEntry reads either decoder's result alike");

void releaseLzmaWindow()
{
    if (lzmaWindow) LocalFree(reinterpret_cast<HLOCAL>(lzmaWindow));
    // Resetting to 0 makes a later call, for example from an unwind, do nothing.
    lzmaWindow = 0;
}

int decodeLzmaEntry()
{
    LzmaProperties properties;
    int result = readLzmaHeader(&properties);
    if (result != LZMA_DECODE_OK) return result;
    uint64_t size = entrySizes.uncompressed;
    // At most the entry's size: a damaged dictionary size asks for no more.
    lzmaWindow = reinterpret_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, lzmaWindowSize(properties, size)));
    // On failed allocation the I/O error message unwinds the run and lzmaWindow stays 0.
    if (!lzmaWindow) showMessageAndUnwind(catalogueEntry(MSG_IO_ERROR));
    result = decodeLzmaStream(properties, size, (localEntryHeader.gpFlags & GP_LZMA_END_MARKER) != 0);
    releaseLzmaWindow();
    return result;
}
