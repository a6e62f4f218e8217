#include "meter.h"
#include "meter_rules.h"
#include "../extract/entry_output.h"
#include "../base/bytes.h"
#include "../base/window_text.h"

// Range and position live in the window's extra bytes as two 16-bit words.
const int METER_RANGE_OFFSET = 0;
const int METER_POSITION_OFFSET = 2;
const int METER_EXTRA_BYTES = 4;
const unsigned METER_TEXT_SIZE = 100;
const char METER_CLASS_NAME[] = "Meter";
const char METER_FACE_NAME[] = "MS Sans Serif";

// What the meter's last paint of its whole area showed. A new range or
// position that leaves the picture as it is costs no paint.
struct MeterPicture {
    HWND meter;
    WORD range;
    WORD position;
    char text[METER_TEXT_SIZE];
};
static MeterPicture painted;

// Made at the first paint that can make it and kept for the program's life:
// asking the screen for its resolution is a round trip to the window system,
// and the answer does not change while the program runs.
static HFONT meterFont;

static HFONT makeMeterFont()
{
    HDC screen = CreateDCA("DISPLAY", 0, 0, 0);
    LOGFONTA description;
    fillBytes(&description, 0, sizeof description);
    copyBytes(description.lfFaceName, METER_FACE_NAME, sizeof METER_FACE_NAME);
    description.lfCharSet = SHIFTJIS_CHARSET;
    description.lfHeight = meterFontHeight(screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0);
    HFONT font = CreateFontIndirectA(&description);
    if (screen) DeleteDC(screen);
    return font;
}

// Selects the meter font into context and returns the font it replaced, or
// null when no font could be made.
static HFONT selectMeterFont(HDC context)
{
    if (!meterFont) meterFont = makeMeterFont();
    if (!meterFont) return 0;
    return static_cast<HFONT>(SelectObject(context, meterFont));
}

// One half of the bar: its rectangle filled with the background colour and
// the text drawn clipped to it, so that both halves read as one line.
static void paintPart(HDC context, const RECT& part, int background, int foreground, POINT at,
                      const char* text)
{
    SetBkColor(context, GetSysColor(background));
    SetTextColor(context, GetSysColor(foreground));
    drawShownText(context, at.x, at.y, ETO_OPAQUE | ETO_CLIPPED, &part, text);
}

static void takePicture(HWND meter, MeterPicture* picture)
{
    picture->meter = meter;
    picture->range = static_cast<WORD>(SendMessageA(meter, MM_GETRANGE, 0, 0));
    picture->position = static_cast<WORD>(SendMessageA(meter, MM_GETPOS, 0, 0));
    formatUnzipping(picture->text, METER_TEXT_SIZE);
}

static bool showsPicture(const MeterPicture& picture)
{
    return painted.meter == picture.meter && painted.range == picture.range &&
           painted.position == picture.position && lstrcmpA(painted.text, picture.text) == 0;
}

// Draws the whole bar and its text into context, clipped as context is.
static void drawMeter(HDC context, const MeterPicture& picture, const RECT& client)
{
    HFONT earlier = selectMeterFont(context);
    SetTextAlign(context, TA_CENTER | TA_TOP);
    int split = meterSplitPoint(client.right, picture.position, picture.range);
    RECT done = {0, 0, split, client.bottom};
    RECT rest = {split, 0, client.right, client.bottom};

    // Without a measured text height the done part is left out and the rest
    // places its text as for a text of no height.
    SIZE extent = {0, 0};
    bool measured = GetTextExtentPoint32A(context, "X", 1, &extent);
    POINT at = {client.right / 2, meterTextTop(client.bottom, measured ? extent.cy : 0)};
    if (measured) paintPart(context, done, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, at, picture.text);
    paintPart(context, rest, COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT, at, picture.text);
    if (earlier) SelectObject(context, earlier);
}

static void paintMeter(HWND meter)
{
    MeterPicture picture;
    takePicture(meter, &picture);
    PAINTSTRUCT paint;
    HDC context = BeginPaint(meter, &paint);
    RECT client;
    GetClientRect(meter, &client);
    drawMeter(context, picture, client);
    EndPaint(meter, &paint);
    // A paint of part of the area leaves the rest as it was: the screen then
    // shows one picture only when the rest already showed this one.
    bool whole = paint.rcPaint.left <= 0 && paint.rcPaint.top <= 0 && paint.rcPaint.right >= client.right &&
                 paint.rcPaint.bottom >= client.bottom;
    if (whole || showsPicture(picture)) painted = picture;
    else painted.meter = 0;
}

// Only the low 16 bits are kept. The control repaints at once when that
// changes what it shows: its bar or its text, whose name may have moved on
// since the last paint even when the value has not. A shown meter draws the
// new picture straight onto the screen, clipped to what of it is visible
// just as a paint would be: invalidating and then painting would add a
// handful of round trips to the window system (the update region, the caret
// hidden and shown again) for the same pixels.
static void storeWord(HWND meter, int offset, WPARAM value)
{
    if (static_cast<WORD>(GetWindowWord(meter, offset)) != static_cast<WORD>(value))
        SetWindowWord(meter, offset, static_cast<WORD>(value));
    MeterPicture now;
    takePicture(meter, &now);
    if (showsPicture(now)) return;
    HDC context = IsWindowVisible(meter) ? GetDC(meter) : 0;
    if (!context) {
        InvalidateRect(meter, 0, FALSE);
        UpdateWindow(meter);
        return;
    }
    RECT client;
    GetClientRect(meter, &client);
    drawMeter(context, now, client);
    ReleaseDC(meter, context);
    painted = now;
}

static LRESULT CALLBACK meterWndProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MM_SETRANGE:
        storeWord(meter, METER_RANGE_OFFSET, wParam);
        return 0;
    case MM_GETRANGE:
        return static_cast<WORD>(GetWindowWord(meter, METER_RANGE_OFFSET));
    case MM_SETPOS:
        storeWord(meter, METER_POSITION_OFFSET, wParam);
        return 0;
    case MM_GETPOS:
        return static_cast<WORD>(GetWindowWord(meter, METER_POSITION_OFFSET));
    case WM_CREATE:
        // A fresh meter shows half done until its owner sets it.
        SendMessageA(meter, MM_SETRANGE, METER_DEFAULT_RANGE, 0);
        SendMessageA(meter, MM_SETPOS, METER_DEFAULT_RANGE / 2, 0);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_PAINT:
        paintMeter(meter);
        return 0;
    }
    return DefWindowProcA(meter, message, wParam, lParam);
}

void registerMeterClass(HINSTANCE module)
{
    // No background brush: the two halves paint the whole client area opaquely.
    WNDCLASSA meterClass;
    fillBytes(&meterClass, 0, sizeof meterClass);
    meterClass.style = CS_VREDRAW | CS_HREDRAW;
    meterClass.lpfnWndProc = meterWndProc;
    meterClass.cbWndExtra = METER_EXTRA_BYTES;
    meterClass.hInstance = module;
    meterClass.hCursor = LoadCursorA(0, IDC_ARROW);
    meterClass.lpszClassName = METER_CLASS_NAME;
    RegisterClassA(&meterClass);
}
