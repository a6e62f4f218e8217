/*
 * Wraps the message box, window text, text drawing, error text, dialog and folder browser calls,
 * so that callers pass and get UTF-8. Each function converts through a SystemText and picks the W
 * or the A call by usesWideCalls, so chooseSystemCalls must have run before any of them. Texts to
 * be shown never fail conversion; texts read back become empty when they do not convert.
 */
#include "window_text.h"
#include <shlobj.h>
#include "system_text.h"
#include "bytes.h"
#include "program_handles.h"

int showMessageBox(HWND owner, const char* text, const char* title, UINT type)
{
    SystemText shown, caption;
    toShownText(text, shown);
    toShownText(title, caption);
    if (usesWideCalls()) return MessageBoxW(owner, shown.wide, caption.wide, type);
    return MessageBoxA(owner, shown.ansi, caption.ansi, type);
}

void setShownText(HWND window, const char* text)
{
    SystemText shown;
    toShownText(text, shown);
    if (usesWideCalls())
        SetWindowTextW(window, shown.wide);
    else
        SetWindowTextA(window, shown.ansi);
}

void setItemText(HWND dialog, int item, const char* text)
{
    setShownText(GetDlgItem(dialog, item), text);
}

void readItemText(HWND dialog, int item, char* text, unsigned size)
{
    SystemText typed;
    if (usesWideCalls())
        GetDlgItemTextW(dialog, item, typed.wide, SYSTEM_TEXT_UNITS);
    else
        GetDlgItemTextA(dialog, item, typed.ansi, sizeof typed.ansi);
    // An item text longer than the buffer comes back cut by GetDlgItemText; only a failed
    // conversion to UTF-8 empties the result.
    if (!fromSystemText(typed, text, size)) text[0] = 0;
}

void drawShownText(HDC context, int x, int y, UINT options, const RECT* clip, const char* text)
{
    SystemText shown;
    toShownText(text, shown);
    if (usesWideCalls())
        ExtTextOutW(context, x, y, options, clip, shown.wide, static_cast<UINT>(lstrlenW(shown.wide)), 0);
    else
        ExtTextOutA(context, x, y, options, clip, shown.ansi, static_cast<UINT>(textLength(shown.ansi)), 0);
}

void systemErrorText(DWORD error, char* text, unsigned size)
{
    const DWORD FLAGS = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    SystemText found;
    DWORD length = usesWideCalls() ? FormatMessageW(FLAGS, 0, error, 0, found.wide, SYSTEM_TEXT_UNITS, 0)
                                   : FormatMessageA(FLAGS, 0, error, 0, found.ansi, sizeof found.ansi, 0);
    if (length == 0 || !fromSystemText(found, text, size)) {
        text[0] = 0;
        return;
    }
    unsigned end = textLength(text);
    while (end && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
    text[end] = 0;
}

INT_PTR runDialog(HINSTANCE instance, const void* dialogTemplate, HWND owner, DLGPROC procedure, LPARAM value)
{
    if (usesWideCalls())
        return DialogBoxIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(dialogTemplate), owner, procedure, value);
    return DialogBoxIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate), owner, procedure, value);
}

bool browseForFolder(HWND owner, const char* title, char* folder, unsigned size)
{
    // A null pointer for any of the three shell functions gives false before the allocator is
    // asked for.
    if (!shGetMalloc || !shBrowseForFolder || !shGetPathFromIdList) return false;
    IMalloc* allocator = 0;
    if (FAILED(shGetMalloc(reinterpret_cast<LPVOID*>(&allocator))) || !allocator) return false;
    SystemText caption, displayName, chosen;
    toShownText(title, caption);
    // The two forms of the structure differ only in the width of their texts.
    BROWSEINFOW browse;
    static_assert(sizeof(BROWSEINFOW) == sizeof(BROWSEINFOA), "one layout for both forms");
    fillBytes(&browse, 0, sizeof browse);
    browse.hwndOwner = owner;
    // Each text field points into a SystemText, whose union lets the same storage hold wide or
    // ANSI text; toShownText has already filled the caption in the chosen family's form.
    browse.pszDisplayName = displayName.wide;
    browse.lpszTitle = caption.wide;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    LPVOID itemList = shBrowseForFolder(&browse);
    bool taken = false;
    if (itemList) {
        taken = shGetPathFromIdList(itemList, chosen.wide) && fromSystemText(chosen, folder, size);
        // The item list is freed through the shell's allocator whether or not the path converted,
        // and the allocator is released on every path once it has been obtained.
        allocator->Free(itemList);
    }
    allocator->Release();
    return taken;
}
