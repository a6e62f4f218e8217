"""What the main dialog tests share: control ids, the texts they expect, and
self-extractors made with the builder."""

import os
import subprocess

from wine_harness import BIN_DIR, bin_path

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
