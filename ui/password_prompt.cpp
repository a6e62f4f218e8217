// The template is unpacked from its own packed block each time the prompt is
// shown, and the typed password is kept in a global block for later runs.
#include "password_prompt.h"
#include "centre_window.h"
#include "../catalogue/catalogue.h"
#include "../catalogue/plain_texts.h"
#include "../extract/encryption_header.h"
#include "../extract/entry_stream.h"
#include "../base/bytes.h"
#include "../base/recovery.h"
#include "../base/program_handles.h"
#include "../base/window_text.h"

const int ID_PASSWORD_FIELD = 402;
const unsigned PASSWORD_FIELD_SIZE = 255;  // 254 characters and the terminator

// The old password is wiped before its block goes back to the heap.
static void forgetPassword()
{
    if (!storedPassword) return;
    wipeBytes(storedPassword, textLength(storedPassword));
    HGLOBAL handle = GlobalHandle(storedPassword);
    GlobalUnlock(handle);
    GlobalFree(handle);
    storedPassword = 0;
}

// False when no block could be made: then no password is held at all.
static bool storePassword(const char* text, unsigned length)
{
    forgetPassword();
    HGLOBAL handle = GlobalAlloc(GMEM_ZEROINIT, length + 1);
    if (!handle) return false;
    char* block = static_cast<char*>(GlobalLock(handle));
    if (!block) {
        GlobalFree(handle);
        return false;
    }
    copyBytes(block, text, length);
    storedPassword = block;
    return true;
}

static INT_PTR onInitPrompt(HWND dialog)
{
    if (substituteFont) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(substituteFont), TRUE);
    centreOnScreen(dialog);
    return TRUE;
}

// Only the password field takes the substitute font.
static INT_PTR onPromptSetFont(HWND dialog)
{
    HWND field = GetDlgItem(dialog, ID_PASSWORD_FIELD);
    if (substituteFont && field) SendMessageA(field, WM_SETFONT, reinterpret_cast<WPARAM>(substituteFont), TRUE);
    return FALSE;
}

// An empty field, or no memory for the password, keeps the prompt open.
static INT_PTR onPromptOk(HWND dialog)
{
    char typed[PASSWORD_FIELD_SIZE];
    unsigned length = GetDlgItemTextA(dialog, ID_PASSWORD_FIELD, typed, PASSWORD_FIELD_SIZE);
    if (length == 0) return TRUE;
    bool stored = storePassword(typed, length);
    wipeBytes(typed, PASSWORD_FIELD_SIZE);
    if (stored) EndDialog(dialog, 1);
    return TRUE;
}

INT_PTR CALLBACK passwordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return onInitPrompt(dialog);
    case WM_SETFONT:
        return onPromptSetFont(dialog);
    case WM_COMMAND:
        if (wParam == IDOK) return onPromptOk(dialog);
        if (wParam == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The unpacked template goes into a global block of its own for the dialog
// manager; both blocks are gone again when the prompt has closed.
static INT_PTR showPrompt(HWND owner, const unsigned char* unpacked)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, PASSWORD_TEMPLATE_SIZE);
    void* copy = handle ? GlobalLock(handle) : 0;
    INT_PTR result = 0;
    if (copy) {
        copyBytes(copy, unpacked, PASSWORD_TEMPLATE_SIZE);
        result = runDialog(instance, copy, owner, passwordDialogProc, 0);
        GlobalUnlock(handle);
    }
    if (handle) GlobalFree(handle);
    return result;
}

int askPassword(HWND owner)
{
    if (!entryEncrypted) return 1;
    unsigned char* unpacked = reinterpret_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, PASSWORD_TEMPLATE_SIZE));
    if (!unpacked) showMessageAndUnwind(NO_MEMORY_FOR_RESOURCES_TEXT);
    decodeIntoMemory(passwordTemplateStream, passwordTemplateStreamLength, unpacked, PASSWORD_TEMPLATE_SIZE);
    INT_PTR result = showPrompt(owner, unpacked);
    entryOutput.cursor = 0;
    LocalFree(reinterpret_cast<HLOCAL>(unpacked));
    // A dialog that fails to show gives -1, whose low byte lets the run start.
    return static_cast<unsigned char>(result) ? 1 : 0;
}
