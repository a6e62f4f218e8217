// What the decoder needs from the program: table memory from the local heap,
// and a way out when there is none.
#include <windows.h>
#include "../decode/inflate.h"
#include "../catalogue/plain_texts.h"
#include "../base/recovery.h"

void* allocateDecodeTable(unsigned bytes)
{
    return reinterpret_cast<void*>(LocalAlloc(LMEM_ZEROINIT, bytes));
}

void releaseDecodeTable(void* block)
{
    LocalFree(reinterpret_cast<HLOCAL>(block));
}

void reportNoMemory()
{
    showMessageAndUnwind(NOT_ENOUGH_MEMORY_TEXT);
}
