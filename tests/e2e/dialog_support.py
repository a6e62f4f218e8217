"""What the main dialog tests share: control ids, the texts they expect, and
self-extractors made with the builder."""

import os
import subprocess

from wine_harness import BIN_DIR, bin_path, run

PROGRAM_TITLE = "Brixel Self-Extractor"
UNZIP, CLOSE = 1, 2
INTRODUCTION, OVERWRITE, FOLDER, STATUS, METER = 101, 102, 106, 109, 201
MESSAGE_TEXT = 0xFFFF
IDOK, IDYES, IDNO = 1, 6, 7

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(ROOT, "tests", "fixtures", "sample")
ARTIFACTS = os.path.join(os.path.dirname(BIN_DIR), "artifacts")


def make_sfx(path, source, *options):
    """A self-extractor at `path` from a zip file or folder, with mksfx options."""
    subprocess.run([bin_path("mksfx"), *options, "-o", path, source], check=True,
                   stdout=subprocess.DEVNULL)
    return path


def main_window(sfx):
    """The driver's selector for the main dialog of the self-extractor `sfx`."""
    return "=%s - %s" % (PROGRAM_TITLE, os.path.basename(sfx))


# A message box carries the program title alone.
BOX = "=" + PROGRAM_TITLE


def close_from_window_manager(title):
    """Sends WM_DELETE_WINDOW to the X window titled `title`, as a window
    manager's close button does; Wine turns it into SC_CLOSE for the window."""
    import ctypes
    import ctypes.util

    from wine_harness import wine_environment

    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    window_list = ctypes.POINTER(ctypes.c_ulong)
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(window_list),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]  # XEvent's size

    display = x11.XOpenDisplay(wine_environment()["DISPLAY"].encode())
    assert display, "no X display"

    def find(window):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, window, ctypes.byref(name)) and name.value == title.encode():
            return window
        root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), window_list(), ctypes.c_uint()
        if x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
            for i in range(count.value):
                found = find(children[i])
                if found:
                    return found
        return 0

    try:
        window = find(x11.XDefaultRootWindow(display))
        assert window, "no X window titled %r" % title
        event = Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


# ---- the dialog at other resolutions ----------------------------------------

def dark(pixel):
    return sum(pixel) < 3 * 96


def text_lines(rows, left, right, top, bottom):
    """Runs of rows that hold dark pixels between columns left and right:
    (first row, height) of each line of text there."""
    lines, start = [], None
    for y in range(top, bottom):
        inked = any(dark(p) for p in rows[y][left:right])
        if inked and start is None:
            start = y
        elif not inked and start is not None:
            lines.append((start, y - start))
            start = None
    if start is not None:
        lines.append((start, bottom - start))
    return lines


def set_resolution(dpi):
    """The dots per inch Wine gives the programs started from now on; None: its default."""
    key = "HKCU\\Control Panel\\Desktop"
    if dpi is None:
        run("reg", "delete", key, "/v", "LogPixels", "/f", timeout=30)
        return
    done = run("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f", timeout=30)
    assert done.code == 0, done
