"""Names outside the code page on screen: a Cyrillic name under code page
1251 and a Japanese one under 932 read in the meter as in a font that has
their letters, and the question that names an existing file shows the name
as it is. The screenshots are kept under build/artifacts."""

import os
import shutil
import tempfile
import zipfile

from dialog_support import (ARTIFACTS, BOX, CLOSE, FOLDER, IDYES, MESSAGE_TEXT, METER, UNZIP, main_window,
                            make_sfx)
from screen_text import as_boxes, ink, read_bmp, same_text
from wine_harness import bmp_to_png, code_page_of, driver, run_cases, start, win_path

# The meter's font as the stub asks for it (see dialog_meter.py).
METER_FACE, SHIFTJIS_CHARSET, METER_PIXELS = "MS Sans Serif", 128, 8
IDCANCEL = 2
NAMES = {
    "cyrillic": ("ru_RU.UTF-8", "\u0414\u043c\u0438\u0442\u0440\u0438\u0439.txt"),
    "japanese": ("ja_JP.UTF-8", "\u65e5\u672c\u8a9e.txt"),
}
LINE = b"line %09d of a file long enough to be caught while it is written\n"


def big_archive(path, name):
    """One entry of about 40 MB: the run is still in it at the first look at Close."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        with z.open(name, "w") as entry:
            for block in range(0, 600_000, 50_000):
                entry.write(b"".join(LINE % n for n in range(block, block + 50_000)))
    return path


def artifact(label, what):
    os.makedirs(ARTIFACTS, exist_ok=True)
    return os.path.join(ARTIFACTS, "unicode_%s_%s.bmp" % (label, what))


def meter_shows(sfx, folder, label, name):
    """The run is held at the abort question; the meter is read then."""
    meter, reference, dialog = (artifact(label, what) for what in ("meter", "meter_reference", "dialog"))
    with start(sfx) as program:
        seen = driver("wait-window", main_window(sfx), "type", FOLDER, win_path(os.path.join(folder, "out")),
                      "click", UNZIP, "lclick", CLOSE, "wait-window", BOX, "text", MESSAGE_TEXT,
                      "wait-window", main_window(sfx), "screenshot", win_path(dialog),
                      "screenshot-control", METER, win_path(meter),
                      "render-text", METER_FACE, SHIFTJIS_CHARSET, METER_PIXELS, "Unzipping " + name,
                      win_path(reference), "wait-window", BOX, "click", IDYES, "wait-gone")
        assert seen.code == 0, seen
        assert program.wait(60) == 2
    for bmp in (meter, reference, dialog):
        bmp_to_png(bmp, bmp[:-4] + ".png")
    expected = ink(read_bmp(reference))
    assert not same_text(as_boxes(expected), expected), "the reference font lacks the letters of %s" % name
    assert same_text(ink(read_bmp(meter)), expected), "the meter does not read %r" % name


def question_names(sfx, folder, label, name):
    """A second run into the same folder asks before it overwrites the file."""
    box = artifact(label, "box")
    with start(sfx, "/auto", win_path(os.path.join(folder, "out"))) as program:
        seen = driver("wait-window", BOX, "text", MESSAGE_TEXT, "screenshot", win_path(box), "click", IDCANCEL,
                      "wait-gone")
        assert seen.code == 0, seen
        assert program.wait(60) == 1
    bmp_to_png(box, box[:-4] + ".png")
    out = win_path(os.path.join(folder, "out", name))
    assert seen.texts[MESSAGE_TEXT] == "File %s already exists.  Overwrite file?" % out, seen


def case(label):
    locale, name = NAMES[label]

    def names_on_screen():
        folder = tempfile.mkdtemp(prefix="brixel-unicode-screens-")
        try:
            sfx = make_sfx(os.path.join(folder, label + ".exe"), big_archive(os.path.join(folder, "big.zip"), name))
            with code_page_of(locale):
                meter_shows(sfx, folder, label, name)
                question_names(sfx, folder, label, name)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    names_on_screen.__name__ = "%s_name_in_the_meter_and_a_box" % label
    return names_on_screen


run_cases(case("cyrillic"), case("japanese"))
