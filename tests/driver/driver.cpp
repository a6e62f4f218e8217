// Win32 test driver: finds a window of the program under test, reads and
// works its controls, and prints what it saw as lines a test asserts on.
// It runs beside the program in the same Wine prefix and never blocks on it:
// every read is a SendMessageTimeout, every action is posted, every wait ends.
//
//   driver.exe [--timeout SECONDS] STEP...
//
// Steps run in order; each is a word followed by a fixed number of arguments.
// ID is a control id in decimal or 0x hex, compared as 16 bits (the text of a
// message box is 65535 = 0xFFFF); ID 0 means the current window itself.
//
//   wait-window SELECTOR  wait for a visible top-level window of any process and
//                         make it the current window; prints its `window` line.
//                         SELECTOR: TEXT (title contains TEXT), =TEXT (title is
//                         TEXT) or class:NAME (window class is NAME). When several
//                         match, the topmost wins.
//   wait-gone             wait until the current window is destroyed or hidden;
//                         prints `gone`
//   dump                  prints the `window` line and one `control` line for
//                         each child control, in the window's child order
//   control ID            prints the `control` line of one control
//   text ID               prints `text ID "TEXT"`
//   wait-text ID TEXT     wait until control ID exists and its text contains
//                         TEXT; prints its `text` line
//   type ID TEXT          replaces the text of control ID (WM_SETTEXT)
//   click ID              posts BM_CLICK to a visible, enabled button
//   key ID VK             posts WM_KEYDOWN and WM_KEYUP with the virtual key VK
//                         (a number, or return, escape, space, tab, shift)
//   lclick ID             posts WM_LBUTTONDOWN and WM_LBUTTONUP at the centre
//   press VK              presses key VK as the keyboard does (SendInput), for
//                         the foreground window; it stays down until `release`
//   release VK            lets key VK go again
//   screenshot FILE       saves the current window's screen area as a 24-bit
//                         BMP; prints `screenshot FILE WxH`
//   screenshot-control ID FILE  the same for the client area of control ID
//   render-text FACE CHARSET PIXELS TEXT FILE  draws TEXT in black on white in
//                         the font a LOGFONT asks for with face FACE, character
//                         set CHARSET and height -PIXELS (all else 0), with a
//                         4-pixel margin, into a BMP; prints `rendered FILE WxH`
//   answer-boxes SECONDS  for SECONDS, answers every box of any other process as
//                         it appears: a message box (a dialog with a 0xFFFF
//                         text) or a dialog with an owner. Prints a `box` line
//                         for each, then clicks Cancel, else No, else OK, else
//                         its first button; a prompt with a text field gets
//                         "answer" typed into it and OK
//   sleep MS              waits MS milliseconds
//   timeout SECONDS       changes the limit of the following waits
//   run-windowless COMMAND  starts COMMAND (a whole command line) and waits
//                         for it to end; fails, and ends the program, as soon
//                         as any window of it is visible. Prints `exit CODE`
//   hold FILE SHARING     opens FILE for reading and keeps it open until the
//                         driver ends, allowing others SHARING: read,
//                         read-write or all (read, write and delete)
//   drive LETTER PATH TYPE  makes drive LETTER: show the Unix folder PATH, or
//                         removes the drive when PATH is -. TYPE is fixed,
//                         removable, cdrom or remote. Wine's mount manager reads
//                         the drive's type and volume label (the file
//                         .windows-label in PATH) only here, so a relabelled or
//                         swapped disk is shown to programs by mapping it again.
//
// Lines printed (UTF-8; TEXT is quoted with \" \\ \n \r \t \xHH escapes):
//
//   window CLASS "TITLE" visible|hidden enabled|disabled X,Y WxH
//   control ID CLASS "TEXT" visible|hidden enabled|disabled [checked|unchecked|indeterminate] [default]
//   text ID "TEXT"
//   box "TITLE" "TEXT" icon|no-icon BUTTON-ID... answered ID
//   gone
//   screenshot FILE WxH
//   rendered FILE WxH
//   exit CODE
//   error STEP: WHAT
//
// Exit code: 0 when every step succeeded, 1 when a step failed (after its
// `error` line; later steps do not run), 2 for a malformed command line.
// The default limit of a wait is 20 seconds.
#include <windows.h>
#include <shellapi.h>
#include <winioctl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const DWORD DRIVER_POLL_MS = 50;
const DWORD DRIVER_WATCH_POLL_MS = 5;  // a window that flashes up must still be seen
const UINT DRIVER_SEND_MS = 3000;  // a program that answers no message in 3 s is hung
const int DRIVER_FORMAT_SIZE = 64;       // one formatted number or escape
const int DRIVER_CLASS_NAME_SIZE = 256;  // window class names are at most 256 characters
const int EXIT_STEP_FAILED = 1;
const int EXIT_USAGE = 2;

DWORD waitLimitMs = 20000;
HWND currentWindow = nullptr;

void emit(const std::wstring& line)
{
    std::wstring withEnd = line + L"\n";
    int size = WideCharToMultiByte(CP_UTF8, 0, withEnd.c_str(), (int)withEnd.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, withEnd.c_str(), (int)withEnd.size(), &bytes[0], size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), (DWORD)bytes.size(), &written, nullptr);
}

std::wstring quoted(const std::wstring& text)
{
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        switch (c) {
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        case L'\n': out += L"\\n"; break;
        case L'\r': out += L"\\r"; break;
        case L'\t': out += L"\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                wchar_t hex[DRIVER_FORMAT_SIZE];
                swprintf(hex, DRIVER_FORMAT_SIZE, L"\\x%02X", (unsigned)c);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + L"\"";
}

// A failed step reports itself and ends the run.
[[noreturn]] void fail(const std::wstring& step, const std::wstring& what)
{
    emit(L"error " + step + L": " + what);
    ExitProcess(EXIT_STEP_FAILED);
}

[[noreturn]] void usage(const std::wstring& what)
{
    emit(L"error usage: " + what);
    ExitProcess(EXIT_USAGE);
}

std::wstring seconds(DWORD ms)
{
    wchar_t buffer[DRIVER_FORMAT_SIZE];
    swprintf(buffer, DRIVER_FORMAT_SIZE, L"%.1f s", ms / 1000.0);
    return buffer;
}

std::wstring className(HWND window)
{
    wchar_t buffer[DRIVER_CLASS_NAME_SIZE];
    int length = GetClassNameW(window, buffer, DRIVER_CLASS_NAME_SIZE);
    return std::wstring(buffer, length > 0 ? length : 0);
}

// Titles of other processes' windows come from the window manager's copy,
// which needs no answer from the program.
std::wstring windowTitle(HWND window)
{
    int length = GetWindowTextLengthW(window);
    std::vector<wchar_t> buffer(length + 2);
    int got = GetWindowTextW(window, buffer.data(), length + 1);
    return std::wstring(buffer.data(), got > 0 ? got : 0);
}

// A control's text lives in the control (an edit keeps its own), so it is
// asked for; a program that does not answer in time fails the step.
bool controlText(HWND control, std::wstring& text)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, DRIVER_SEND_MS, &length))
        return false;
    std::vector<wchar_t> buffer(length + 2);
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, length + 1, (LPARAM)buffer.data(), SMTO_NORMAL, DRIVER_SEND_MS, &got))
        return false;
    text.assign(buffer.data(), got <= length ? got : length);
    return true;
}

unsigned parseNumber(const std::wstring& text, const std::wstring& step)
{
    wchar_t* end = nullptr;
    unsigned long value = wcstoul(text.c_str(), &end, 0);
    if (text.empty() || *end != L'\0')
        usage(step + L" needs a number, not " + quoted(text));
    return (unsigned)value;
}

struct Selector {
    enum Kind { TITLE_CONTAINS, TITLE_IS, CLASS_IS } kind;
    std::wstring text;
};

Selector parseSelector(const std::wstring& argument)
{
    if (argument.compare(0, 6, L"class:") == 0)
        return {Selector::CLASS_IS, argument.substr(6)};
    if (!argument.empty() && argument[0] == L'=')
        return {Selector::TITLE_IS, argument.substr(1)};
    return {Selector::TITLE_CONTAINS, argument};
}

bool matches(HWND window, const Selector& selector)
{
    switch (selector.kind) {
    case Selector::TITLE_CONTAINS: return windowTitle(window).find(selector.text) != std::wstring::npos;
    case Selector::TITLE_IS: return windowTitle(window) == selector.text;
    case Selector::CLASS_IS: return className(window) == selector.text;
    }
    return false;
}

struct Search {
    const Selector* selector;
    HWND found;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM context)
{
    Search* search = (Search*)context;
    if (!IsWindowVisible(window) || !matches(window, *search->selector))
        return TRUE;
    search->found = window;
    return FALSE;
}

HWND findWindow(const Selector& selector)
{
    Search search = {&selector, nullptr};
    EnumWindows(considerWindow, (LPARAM)&search);
    return search.found;
}

// Direct children only, matched on the low 16 bits of the id: dialog
// templates store ids as WORDs, so -1 and 0xFFFF are the same control.
HWND findControl(unsigned id)
{
    if (id == 0)
        return currentWindow;
    for (HWND child = GetWindow(currentWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (((unsigned)GetWindowLongPtrW(child, GWLP_ID) & 0xFFFF) == (id & 0xFFFF))
            return child;
    }
    return nullptr;
}

void needWindow(const std::wstring& step)
{
    if (!currentWindow)
        fail(step, L"no current window (wait-window comes first)");
    if (!IsWindow(currentWindow))
        fail(step, L"the window is gone");
}

HWND needControl(const std::wstring& step, unsigned id)
{
    needWindow(step);
    HWND control = findControl(id);
    if (!control)
        fail(step, L"no control " + std::to_wstring(id));
    return control;
}

std::wstring stateWords(HWND window)
{
    std::wstring words = IsWindowVisible(window) ? L"visible" : L"hidden";
    words += IsWindowEnabled(window) ? L" enabled" : L" disabled";
    return words;
}

std::wstring windowLine(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    wchar_t geometry[DRIVER_FORMAT_SIZE];
    swprintf(geometry, DRIVER_FORMAT_SIZE, L" %ld,%ld %ldx%ld", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return L"window " + className(window) + L" " + quoted(windowTitle(window)) + L" " + stateWords(window) + geometry;
}

// Buttons add their check state (check boxes and radio buttons) or whether
// they are the default push button.
std::wstring buttonWords(HWND control)
{
    if (lstrcmpiW(className(control).c_str(), L"Button") != 0)
        return L"";
    LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    switch (type) {
    case BS_DEFPUSHBUTTON:
        return L" default";
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON:
    case BS_3STATE: case BS_AUTO3STATE: case BS_AUTORADIOBUTTON: {
        DWORD_PTR check = 0;
        if (!SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_NORMAL, DRIVER_SEND_MS, &check))
            return L" check-unknown";
        return check == BST_CHECKED ? L" checked" : check == BST_INDETERMINATE ? L" indeterminate" : L" unchecked";
    }
    default:
        return L"";
    }
}

[[noreturn]] void failUnanswered(const std::wstring& step, HWND control, const wchar_t* message)
{
    if (!IsWindow(control))
        fail(step, L"the window is gone");
    fail(step, std::wstring(L"the program does not answer (") + message + L")");
}

std::wstring controlLine(const std::wstring& step, HWND control)
{
    std::wstring text;
    if (!controlText(control, text))
        failUnanswered(step, control, L"WM_GETTEXT");
    unsigned id = (unsigned)GetWindowLongPtrW(control, GWLP_ID) & 0xFFFF;
    return L"control " + std::to_wstring(id) + L" " + className(control) + L" " + quoted(text) + L" "
        + stateWords(control) + buttonWords(control);
}

void stepWaitWindow(const std::wstring& step, const std::wstring& argument)
{
    Selector selector = parseSelector(argument);
    DWORD start = GetTickCount();
    for (;;) {
        HWND window = findWindow(selector);
        if (window) {
            currentWindow = window;
            emit(windowLine(window));
            return;
        }
        if (GetTickCount() - start >= waitLimitMs)
            fail(step + L" " + quoted(argument), L"no such window after " + seconds(waitLimitMs));
        Sleep(DRIVER_POLL_MS);
    }
}

void stepWaitGone(const std::wstring& step)
{
    if (!currentWindow)
        fail(step, L"no current window (wait-window comes first)");
    DWORD start = GetTickCount();
    while (IsWindow(currentWindow) && IsWindowVisible(currentWindow)) {
        if (GetTickCount() - start >= waitLimitMs)
            fail(step, L"the window is still there after " + seconds(waitLimitMs));
        Sleep(DRIVER_POLL_MS);
    }
    currentWindow = nullptr;
    emit(L"gone");
}

void stepDump(const std::wstring& step)
{
    needWindow(step);
    emit(windowLine(currentWindow));
    for (HWND child = GetWindow(currentWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        emit(controlLine(step, child));
}

void stepText(const std::wstring& step, unsigned id)
{
    HWND control = needControl(step, id);
    std::wstring text;
    if (!controlText(control, text))
        failUnanswered(step, control, L"WM_GETTEXT");
    emit(L"text " + std::to_wstring(id) + L" " + quoted(text));
}

void stepWaitText(const std::wstring& step, unsigned id, const std::wstring& wanted)
{
    needWindow(step);
    DWORD start = GetTickCount();
    std::wstring text;
    bool seen = false;
    for (;;) {
        HWND control = findControl(id);
        if (control && controlText(control, text)) {
            seen = true;
            if (text.find(wanted) != std::wstring::npos) {
                emit(L"text " + std::to_wstring(id) + L" " + quoted(text));
                return;
            }
        }
        if (GetTickCount() - start >= waitLimitMs)
            fail(step, L"no " + quoted(wanted) + L" after " + seconds(waitLimitMs)
                + (seen ? L"; text is " + quoted(text) : std::wstring(L"; control not found")));
        if (!IsWindow(currentWindow))
            fail(step, L"the window is gone");
        Sleep(DRIVER_POLL_MS);
    }
}

void stepType(const std::wstring& step, unsigned id, const std::wstring& text)
{
    HWND control = needControl(step, id);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(control, WM_SETTEXT, 0, (LPARAM)text.c_str(), SMTO_NORMAL, DRIVER_SEND_MS, &result))
        failUnanswered(step, control, L"WM_SETTEXT");
}

// Posted, not sent: a click that opens a modal box would otherwise hold the
// driver until the box is answered.
void stepClick(const std::wstring& step, unsigned id)
{
    HWND control = needControl(step, id);
    if (!IsWindowVisible(control))
        fail(step, L"control " + std::to_wstring(id) + L" is hidden");
    if (!IsWindowEnabled(control))
        fail(step, L"control " + std::to_wstring(id) + L" is disabled");
    PostMessageW(control, BM_CLICK, 0, 0);
}

unsigned parseKey(const std::wstring& text, const std::wstring& step)
{
    static const struct { const wchar_t* name; unsigned vk; } names[] = {
        {L"return", VK_RETURN}, {L"escape", VK_ESCAPE}, {L"space", VK_SPACE}, {L"tab", VK_TAB},
        {L"shift", VK_SHIFT},
    };
    for (const auto& entry : names) {
        if (text == entry.name)
            return entry.vk;
    }
    return parseNumber(text, step);
}

void stepKey(const std::wstring& step, unsigned id, unsigned vk)
{
    HWND control = needControl(step, id);
    LPARAM scan = (LPARAM)MapVirtualKeyW(vk, 0) << 16;
    PostMessageW(control, WM_KEYDOWN, vk, scan | 1);
    PostMessageW(control, WM_KEYUP, vk, scan | 1 | (1u << 30) | (1u << 31));
}

const DWORD DRIVER_FOREGROUND_MS = 5000;
const DWORD DRIVER_FOCUS_SETTLE_MS = 300;

// Input of the keyboard itself, so that GetKeyState in the program under
// test sees the key down once its thread has taken the input. Keyboard input
// goes to the foreground window's thread, and with no window manager nothing
// makes the current window the foreground one: the driver does.
void stepKeyboard(const std::wstring& step, unsigned vk, bool down)
{
    if (down && currentWindow) {
        DWORD start = GetTickCount();
        while (GetForegroundWindow() != currentWindow) {
            if (GetTickCount() - start > DRIVER_FOREGROUND_MS)
                fail(step, L"the window does not come to the foreground");
            SetForegroundWindow(currentWindow);
            Sleep(DRIVER_POLL_MS);
        }
        // Wine takes the keyboard state afresh from the display when a
        // window gains the focus; a key pressed before that would be lost.
        Sleep(DRIVER_FOCUS_SETTLE_MS);
    }
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = (WORD)vk;
    input.ki.wScan = (WORD)MapVirtualKeyW(vk, 0);
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    if (SendInput(1, &input, sizeof input) != 1)
        fail(step, L"SendInput failed");
}

void stepLeftClick(const std::wstring& step, unsigned id)
{
    HWND control = needControl(step, id);
    RECT client;
    GetClientRect(control, &client);
    LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageW(control, WM_LBUTTONUP, 0, centre);
}

const unsigned MSGBOX_TEXT_ID = 0xFFFF;
const DWORD BOX_REANSWER_MS = 2000;  // a box still up this long after its click is answered again
const wchar_t PROMPT_ANSWER[] = L"answer";  // what answer-boxes types into a prompt's field

// A message box, or a dialog some window owns (a prompt): never a program's
// own main window.
bool isBox(HWND window)
{
    if (className(window) != L"#32770")
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId())
        return false;
    currentWindow = window;
    return findControl(MSGBOX_TEXT_ID) || GetWindow(window, GW_OWNER);
}

BOOL CALLBACK collectBox(HWND window, LPARAM context)
{
    if (IsWindowVisible(window) && isBox(window))
        ((std::vector<HWND>*)context)->push_back(window);
    return TRUE;
}

// Whether a static child shows an icon: message boxes without one keep an
// empty icon control.
bool showsIcon(HWND window)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(className(child).c_str(), L"Static") != 0 || (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        DWORD_PTR icon = 0;
        if (SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_NORMAL, DRIVER_SEND_MS, &icon) && icon)
            return true;
    }
    return false;
}

void answerBox(HWND box)
{
    currentWindow = box;
    std::wstring text;
    HWND textControl = findControl(MSGBOX_TEXT_ID);
    if (textControl && !controlText(textControl, text))
        return;
    std::wstring buttons;
    std::vector<unsigned> ids;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(className(child).c_str(), L"Button") != 0 || !IsWindowVisible(child))
            continue;
        unsigned id = (unsigned)GetWindowLongPtrW(child, GWLP_ID) & 0xFFFF;
        ids.push_back(id);
        buttons += L" " + std::to_wstring(id);
    }
    if (ids.empty())
        return;
    // A prompt that asks for text gets some and OK: cancelled, it would leave
    // its program waiting for the user. Any other box gets the answer that
    // ends things soonest: Cancel, else No, else OK.
    HWND field = FindWindowExW(box, nullptr, L"Edit", nullptr);
    if (field)
        SendMessageTimeoutW(field, WM_SETTEXT, 0, (LPARAM)PROMPT_ANSWER, SMTO_NORMAL, DRIVER_SEND_MS, nullptr);
    unsigned answer = 0;
    for (unsigned preferred : {field ? IDOK : IDCANCEL, IDCANCEL, IDNO, IDOK}) {
        for (unsigned id : ids) {
            if (id == preferred && !answer)
                answer = id;
        }
    }
    if (!answer)
        answer = ids[0];
    emit(L"box " + quoted(windowTitle(box)) + L" " + quoted(text) + (showsIcon(box) ? L" icon" : L" no-icon")
        + buttons + L" answered " + std::to_wstring(answer));
    PostMessageW(findControl(answer), BM_CLICK, 0, 0);
}

void stepAnswerBoxes(DWORD limitMs)
{
    struct Answered { HWND box; DWORD at; };
    std::vector<Answered> answered;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < limitMs) {
        std::vector<HWND> boxes;
        EnumWindows(collectBox, (LPARAM)&boxes);
        for (HWND box : boxes) {
            bool recent = false;
            for (const Answered& earlier : answered) {
                if (earlier.box == box && GetTickCount() - earlier.at < BOX_REANSWER_MS)
                    recent = true;
            }
            if (recent)
                continue;
            answerBox(box);
            answered.push_back({box, GetTickCount()});
        }
        std::vector<Answered> kept;
        for (const Answered& earlier : answered) {
            if (IsWindow(earlier.box))
                kept.push_back(earlier);
        }
        answered.swap(kept);
        Sleep(DRIVER_POLL_MS);
    }
    currentWindow = nullptr;
}

const DWORD SCREENSHOT_SETTLE_MS = 500;

// The window's area of the screen, as the user would see it.
// Saves the bitmap (selected into no DC) as a 24-bit BMP file.
void saveBitmap(const std::wstring& step, HDC memory, HBITMAP bitmap, int width, int height,
                const std::wstring& path)
{
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up, as BMP files store rows
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    DWORD rowBytes = ((DWORD)width * 3 + 3) & ~3u;
    info.biSizeImage = rowBytes * height;
    std::vector<BYTE> pixels(info.biSizeImage);
    int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(), (BITMAPINFO*)&info, DIB_RGB_COLORS);
    if (rows != height)
        fail(step, L"could not read the picture");

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        fail(step, L"cannot create " + quoted(path));
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) && written == sizeof file
        && WriteFile(out, &info, sizeof info, &written, nullptr) && written == sizeof info
        && WriteFile(out, pixels.data(), info.biSizeImage, &written, nullptr) && written == info.biSizeImage;
    CloseHandle(out);
    if (!ok)
        fail(step, L"cannot write " + quoted(path));
}

// Saves the screen's pixels in rect (screen coordinates) after the current
// window has repainted.
void saveScreenArea(const std::wstring& step, const RECT& rect, const std::wstring& path)
{
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        fail(step, L"the window has no area");

    // A window that has only just appeared may not have painted yet: ask for
    // a full repaint and give its thread time to do it.
    RedrawWindow(currentWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR ignored;
    SendMessageTimeoutW(currentWindow, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 3000, &ignored);
    Sleep(SCREENSHOT_SETTLE_MS);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);
    saveBitmap(step, memory, bitmap, width, height, path);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    emit(L"screenshot " + path + L" " + std::to_wstring(width) + L"x" + std::to_wstring(height));
}

void stepScreenshot(const std::wstring& step, const std::wstring& path)
{
    needWindow(step);
    RECT rect;
    GetWindowRect(currentWindow, &rect);
    saveScreenArea(step, rect, path);
}

void stepScreenshotControl(const std::wstring& step, unsigned id, const std::wstring& path)
{
    HWND control = needControl(step, id);
    RECT rect;
    GetClientRect(control, &rect);
    MapWindowPoints(control, nullptr, (POINT*)&rect, 2);
    saveScreenArea(step, rect, path);
}

// TEXT in black on white, in the font a LOGFONT of FACE, CHARSET and HEIGHT
// (every other field 0) gives, with a margin of 4 pixels.
void stepRenderText(const std::wstring& step, const std::wstring& face, unsigned charset, int height,
                    const std::wstring& text, const std::wstring& path)
{
    LOGFONTW description = {};
    description.lfHeight = height;
    description.lfCharSet = (BYTE)charset;
    lstrcpynW(description.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&description);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ earlierFont = SelectObject(memory, font);
    SIZE extent = {};
    GetTextExtentPoint32W(memory, text.c_str(), (int)text.size(), &extent);
    const int margin = 4;
    int width = extent.cx + 2 * margin, rows = extent.cy + 2 * margin;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, rows);
    HGDIOBJ earlierBitmap = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, rows};
    SetBkColor(memory, RGB(255, 255, 255));
    SetTextColor(memory, RGB(0, 0, 0));
    ExtTextOutW(memory, margin, margin, ETO_OPAQUE, &all, text.c_str(), (UINT)text.size(), nullptr);
    SelectObject(memory, earlierBitmap);
    SelectObject(memory, earlierFont);
    saveBitmap(step, memory, bitmap, width, rows, path);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    emit(L"rendered " + path + L" " + std::to_wstring(width) + L"x" + std::to_wstring(rows));
}

// Wine's own request to its mount manager (include/ddk/mountmgr.h of Wine 8):
// the same one its configuration tool uses to add and remove drives.
const DWORD DRIVER_IOCTL_DEFINE_UNIX_DRIVE = CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

struct WineUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};

void stepDrive(const std::wstring& step, const std::wstring& letter, const std::wstring& path, const std::wstring& type)
{
    static const struct { const wchar_t* name; ULONG type; } types[] = {
        {L"fixed", DRIVE_FIXED}, {L"removable", DRIVE_REMOVABLE}, {L"cdrom", DRIVE_CDROM}, {L"remote", DRIVE_REMOTE},
    };
    WineUnixDrive drive = {};
    drive.type = DRIVE_UNKNOWN;
    for (const auto& entry : types) {
        if (type == entry.name)
            drive.type = entry.type;
    }
    if (drive.type == DRIVE_UNKNOWN)
        usage(step + L" needs a type fixed, removable, cdrom or remote, not " + quoted(type));
    wchar_t lower = letter.size() == 1 ? (wchar_t)(letter[0] | 0x20) : 0;
    if (lower < L'a' || lower > L'z')
        usage(step + L" needs a drive letter, not " + quoted(letter));
    drive.letter = lower;

    // The request carries the Unix path as bytes right behind the record.
    std::string request((const char*)&drive, sizeof drive);
    if (path != L"-") {
        int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(size, '\0');
        WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &bytes[0], size, nullptr, nullptr);
        WineUnixDrive* header = (WineUnixDrive*)&request[0];
        header->mountPointOffset = sizeof drive;
        request += bytes;
    }
    ((WineUnixDrive*)&request[0])->size = (ULONG)request.size();

    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE)
        fail(step, L"cannot reach Wine's mount manager");
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(manager, DRIVER_IOCTL_DEFINE_UNIX_DRIVE, &request[0], (DWORD)request.size(),
        nullptr, 0, &returned, nullptr);
    DWORD error = GetLastError();
    CloseHandle(manager);
    if (!ok)
        fail(step, L"the mount manager refused (error " + std::to_wstring(error) + L")");
}

struct WindowOfProcess {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK considerWindowOfProcess(HWND window, LPARAM context)
{
    WindowOfProcess* search = (WindowOfProcess*)context;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

// The handle stays open until the process ends.
void stepHold(const std::wstring& step, const std::wstring& path, const std::wstring& sharing)
{
    DWORD share = FILE_SHARE_READ;
    if (sharing == L"read-write")
        share |= FILE_SHARE_WRITE;
    else if (sharing == L"all")
        share |= FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    else if (sharing != L"read")
        usage(L"hold needs read, read-write or all, not " + quoted(sharing));
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail(step, L"cannot open " + quoted(path) + L" (error " + std::to_wstring(GetLastError()) + L")");
}

void stepRunWindowless(const std::wstring& step, const std::wstring& command)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        fail(step, L"cannot start " + quoted(command) + L" (error " + std::to_wstring(GetLastError()) + L")");
    CloseHandle(process.hThread);
    DWORD start = GetTickCount();
    for (;;) {
        WindowOfProcess search = {process.dwProcessId, nullptr};
        EnumWindows(considerWindowOfProcess, (LPARAM)&search);
        if (search.found) {
            emit(windowLine(search.found));
            TerminateProcess(process.hProcess, EXIT_STEP_FAILED);
            fail(step, L"a window appeared");
        }
        if (WaitForSingleObject(process.hProcess, DRIVER_WATCH_POLL_MS) == WAIT_OBJECT_0)
            break;
        if (GetTickCount() - start >= waitLimitMs) {
            TerminateProcess(process.hProcess, EXIT_STEP_FAILED);
            fail(step, L"still running after " + seconds(waitLimitMs));
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    emit(L"exit " + std::to_wstring(code));
}

struct StepShape {
    const wchar_t* word;
    int arguments;
};

const StepShape STEP_SHAPES[] = {
    {L"wait-window", 1}, {L"wait-gone", 0}, {L"dump", 0}, {L"control", 1}, {L"text", 1},
    {L"wait-text", 2}, {L"type", 2}, {L"click", 1}, {L"key", 2}, {L"lclick", 1},
    {L"screenshot", 1}, {L"answer-boxes", 1}, {L"sleep", 1}, {L"timeout", 1}, {L"drive", 3},
    {L"run-windowless", 1}, {L"hold", 2}, {L"press", 1}, {L"release", 1}, {L"screenshot-control", 2}, {L"render-text", 5},
};

DWORD parseSeconds(const std::wstring& text, const std::wstring& step)
{
    wchar_t* end = nullptr;
    double value = wcstod(text.c_str(), &end);
    if (text.empty() || *end != L'\0' || value < 0 || value > 3600)
        usage(step + L" needs seconds (0 to 3600), not " + quoted(text));
    return (DWORD)(value * 1000);
}

// Checks the whole command line before the first step acts, so a typo in a
// late step cannot leave the program under test half driven.
void checkSteps(const std::vector<std::wstring>& args)
{
    for (size_t i = 0; i < args.size();) {
        const StepShape* shape = nullptr;
        for (const auto& candidate : STEP_SHAPES) {
            if (args[i] == candidate.word)
                shape = &candidate;
        }
        if (!shape)
            usage(L"unknown step " + quoted(args[i]));
        if (i + shape->arguments >= args.size())
            usage(args[i] + L" needs " + std::to_wstring(shape->arguments) + L" argument(s)");
        i += 1 + shape->arguments;
    }
}

void runStep(const std::vector<std::wstring>& args, size_t& i)
{
    const std::wstring& word = args[i];
    auto arg = [&](int n) -> const std::wstring& { return args[i + n]; };
    std::wstring step = word;
    if (word == L"wait-window") {
        stepWaitWindow(step, arg(1));
    } else if (word == L"wait-gone") {
        stepWaitGone(step);
    } else if (word == L"dump") {
        stepDump(step);
    } else if (word == L"control") {
        step += L" " + arg(1);
        emit(controlLine(step, needControl(step, parseNumber(arg(1), word))));
    } else if (word == L"text") {
        step += L" " + arg(1);
        stepText(step, parseNumber(arg(1), word));
    } else if (word == L"wait-text") {
        step += L" " + arg(1);
        stepWaitText(step, parseNumber(arg(1), word), arg(2));
    } else if (word == L"type") {
        step += L" " + arg(1);
        stepType(step, parseNumber(arg(1), word), arg(2));
    } else if (word == L"click") {
        step += L" " + arg(1);
        stepClick(step, parseNumber(arg(1), word));
    } else if (word == L"key") {
        step += L" " + arg(1);
        stepKey(step, parseNumber(arg(1), word), parseKey(arg(2), word));
    } else if (word == L"press" || word == L"release") {
        step += L" " + arg(1);
        stepKeyboard(step, parseKey(arg(1), word), word == L"press");
    } else if (word == L"lclick") {
        step += L" " + arg(1);
        stepLeftClick(step, parseNumber(arg(1), word));
    } else if (word == L"screenshot") {
        stepScreenshot(step, arg(1));
    } else if (word == L"screenshot-control") {
        step += L" " + arg(1);
        stepScreenshotControl(step, parseNumber(arg(1), word), arg(2));
    } else if (word == L"render-text") {
        stepRenderText(step, arg(1), parseNumber(arg(2), word), -(int)parseNumber(arg(3), word), arg(4), arg(5));
    } else if (word == L"answer-boxes") {
        stepAnswerBoxes(parseSeconds(arg(1), word));
    } else if (word == L"sleep") {
        Sleep(parseNumber(arg(1), word));
    } else if (word == L"timeout") {
        waitLimitMs = parseSeconds(arg(1), word);
    } else if (word == L"run-windowless") {
        stepRunWindowless(step, arg(1));
    } else if (word == L"hold") {
        stepHold(step, arg(1), arg(2));
    } else if (word == L"drive") {
        step += L" " + arg(1);
        stepDrive(step, arg(1), arg(2), arg(3));
    }
    for (const auto& shape : STEP_SHAPES) {
        if (word == shape.word)
            i += 1 + shape.arguments;
    }
}

}  // namespace

int main()
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv)
        usage(L"cannot read the command line");
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);

    if (args.size() >= 2 && args[0] == L"--timeout") {
        waitLimitMs = parseSeconds(args[1], L"--timeout");
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        usage(L"no steps (see the comment at the top of driver.cpp)");
    checkSteps(args);
    for (size_t i = 0; i < args.size();)
        runStep(args, i);
    return 0;
}
