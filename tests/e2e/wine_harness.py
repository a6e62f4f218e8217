"""Helpers for end-to-end tests that run Windows programs under Wine.

The prefix and display are made once per test run by scripts/wine-env.sh
(ctest's `wine` fixture); this module finds them through BRIXEL_WINE_DIR and
the built programs through BRIXEL_BIN_DIR. Every call into Wine has a time
limit, so a hung program fails its test instead of hanging the run.

    run(program, *args, timeout=60) -> Finished(code, output)
    start(program, *args) -> Program       .wait(timeout) -> code, .kill(), with-block kills
    driver(*steps, timeout=20) -> Driven   driver.exe output, parsed
    win_path(path)                          Unix path -> Windows path on Z:
    map_drive(letter, folder, kind="fixed"), unmap_drive(letter)
    labelled_drive(letter, folder, label, kind="removable")
    map_unc(server, share, folder)
    set_windows_version(version)            "win95", "win98", "nt40", "nt351", "win7", ...
    with code_page_of("ru_RU.UTF-8"):       programs started inside run under code page 1251
    drive_files() / tree_listing(root) / changed_files(before, after)
    compare_trees(left, right, mtimes=False) -> list of differences
    bmp_to_png(bmp_path, png_path)
    run_cases(*functions)                   runs test functions, exits 1 if any failed
"""

import contextlib
import os
import shlex
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_DIR = os.environ.get("BRIXEL_WINE_DIR", os.path.join(ROOT, "build", "wine"))
BIN_DIR = os.environ.get("BRIXEL_BIN_DIR", os.path.join(ROOT, "build", "bin"))

# Wine's own start-up costs a second or two; the driver's waits have their own
# limit, this one only catches a driver that cannot even start.
DRIVER_START_SECONDS = 30

FOLDER = "folder"  # what drive_files() and tree_listing() hold for a folder


class WineTimeout(AssertionError):
    pass


def wine_environment():
    """The process environment plus the prefix's variables from the env file."""
    path = os.path.join(WINE_DIR, "env")
    if not os.path.exists(path):
        raise RuntimeError("no Wine environment at %s: run scripts/wine-env.sh start" % path)
    env = dict(os.environ)
    with open(path) as lines:
        for line in lines:
            words = shlex.split(line)
            if len(words) == 2 and words[0] == "export" and "=" in words[1]:
                name, value = words[1].split("=", 1)
                env[name] = value
    return env


@contextlib.contextmanager
def code_page_of(locale):
    """Every Wine program started inside runs under the ANSI code page of the
    glibc locale (en_US.UTF-8: 1252, ru_RU.UTF-8: 1251, ja_JP.UTF-8: 932):
    Wine takes it from each program's LANG, whatever the prefix was made under."""
    saved = {name: os.environ.get(name) for name in ("LANG", "LC_ALL")}
    os.environ["LANG"] = os.environ["LC_ALL"] = locale
    try:
        yield
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value


def prefix():
    return wine_environment()["WINEPREFIX"]


def bin_path(name):
    return os.path.join(BIN_DIR, name)


def win_path(path):
    """A Unix path as Windows programs see it through drive Z: (the Unix root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Finished:
    def __init__(self, code, output):
        self.code = code
        self.output = output

    def __repr__(self):
        return "Finished(code=%r, output=%r)" % (self.code, self.output)


class Program:
    """A Windows program running under Wine in the background.

    Its output goes to a file, never a pipe: Wine's helper processes may
    inherit the handle and keep a pipe open long after the program ended."""

    def __init__(self, program, args, cwd=None):
        self.name = os.path.basename(program)
        self._log = tempfile.TemporaryFile()
        self._process = subprocess.Popen(
            ["wine", program] + [str(a) for a in args],
            env=wine_environment(), cwd=cwd, stdin=subprocess.DEVNULL,
            stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)

    def wait(self, timeout=60):
        """Exit code; a program still running after `timeout` is killed and fails the test."""
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise WineTimeout("%s still running after %s s" % (self.name, timeout))

    def running(self):
        return self._process.poll() is None

    def kill(self):
        if self._process.poll() is None:
            try:
                os.killpg(self._process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._process.wait()

    def output(self):
        self._log.seek(0)
        return self._log.read().decode("utf-8", "replace")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        self._log.close()


def start(program, *args, cwd=None):
    """Starts `program` (a path, a name in BIN_DIR, or one of Wine's own
    programs) under Wine without waiting."""
    return Program(_program_path(program), list(args), cwd)


def run(program, *args, timeout=60, cwd=None):
    """Runs `program` under Wine to its end; Finished(code, output)."""
    with start(program, *args, cwd=cwd) as running:
        code = running.wait(timeout)
        return Finished(code, running.output())


def _program_path(program):
    """A path as given; a bare name is a built program when BIN_DIR has it,
    else a program of Wine's own (reg, cmd, ...)."""
    if os.path.sep in program or not os.path.exists(bin_path(program)):
        return program
    return bin_path(program)


# ---- the driver -------------------------------------------------------------

def unquote(text):
    """Undoes the driver's quoting: \\" \\\\ \\n \\r \\t \\xHH."""
    out = []
    i = 0
    escapes = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                out.append(chr(int(text[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(escapes.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def split_line(line):
    """A driver line as words; a quoted text is one word, unquoted."""
    words = []
    i = 0
    while i < len(line):
        if line[i] == " ":
            i += 1
        elif line[i] == '"':
            j = i + 1
            while j < len(line) and line[j] != '"':
                j += 2 if line[j] == "\\" else 1
            words.append(unquote(line[i + 1:j]))
            i = j + 1
        else:
            j = line.find(" ", i)
            j = len(line) if j < 0 else j
            words.append(line[i:j])
            i = j
    return words


class Control:
    """One `control` (or `window`) line: id, cls, text, visible, enabled, check, default."""

    def __init__(self, words):
        if words[0] == "window":
            self.id = 0
            words = words[1:]
        else:
            self.id = int(words[1])
            words = words[2:]
        self.cls, self.text = words[0], words[1]
        flags = set(words[2:])
        self.visible = "visible" in flags
        self.enabled = "enabled" in flags
        self.default = "default" in flags
        self.check = next((f for f in ("checked", "unchecked", "indeterminate") if f in flags), None)
        self.words = words

    def __repr__(self):
        return "Control(%d %s %r %s)" % (self.id, self.cls, self.text, " ".join(self.words[2:]))


class Driven:
    """What one driver run printed.

    code      exit code (0 all steps done, 1 a step failed, 2 bad command line)
    lines     every output line
    windows   Control for each `window` line, in order
    controls  id -> Control, from the last `dump`/`control` lines seen for each id
    texts     id -> text, from the last `text` line for each id
    errors    the `error` lines
    exit      the code of the `exit` line (run-windowless), else None"""

    def __init__(self, code, output):
        self.code = code
        self.output = output
        self.lines = [l.rstrip("\r") for l in output.splitlines()]
        self.windows = []
        self.controls = {}
        self.texts = {}
        self.errors = []
        self.exit = None
        for line in self.lines:
            words = split_line(line)
            if not words:
                continue
            if words[0] == "window":
                self.windows.append(Control(words))
            elif words[0] == "control":
                control = Control(words)
                self.controls[control.id] = control
            elif words[0] == "text":
                self.texts[int(words[1])] = words[2]
            elif words[0] == "exit":
                self.exit = int(words[1])
            elif words[0] == "error":
                self.errors.append(line)

    def __repr__(self):
        return "Driven(code=%r)\n%s" % (self.code, self.output)


def driver(*steps, timeout=20, limit=None):
    """Runs driver.exe with `steps` (strings or numbers); `timeout` is the
    limit of each wait inside the driver, `limit` that of the whole run."""
    args = ["--timeout", str(timeout)] + [str(s) for s in steps]
    if limit is None:
        limit = DRIVER_START_SECONDS + timeout * max(1, sum(1 for s in steps if str(s).startswith(("wait-", "run-"))))
    with start(bin_path("driver.exe"), *args) as running:
        code = running.wait(limit)
        output = running.output()
    # Wine itself may add diagnostic lines; only the driver's own words count.
    return Driven(code, output)


# ---- drives -----------------------------------------------------------------

def map_drive(letter, folder, kind="fixed"):
    """Drive `letter`: shows `folder` (kind: fixed, removable, cdrom, remote).
    Wine reads the drive's label when it is mapped: label first, then map."""
    result = driver("drive", letter, os.path.abspath(folder), kind, timeout=5)
    if result.code != 0:
        raise RuntimeError("mapping %s: failed: %s" % (letter, result.output))


def unmap_drive(letter):
    result = driver("drive", letter, "-", "fixed", timeout=5)
    if result.code != 0:
        raise RuntimeError("unmapping %s: failed: %s" % (letter, result.output))


def set_label(folder, label):
    """The volume label of a drive whose root is `folder` (read when it is mapped)."""
    with open(os.path.join(folder, ".windows-label"), "w") as out:
        out.write(label)


def labelled_drive(letter, folder, label, kind="removable"):
    """A disk with a volume label in drive `letter`: (re)maps it, so a swapped
    or relabelled disk is what the next GetVolumeInformation sees."""
    os.makedirs(folder, exist_ok=True)
    set_label(folder, label)
    map_drive(letter, folder, kind)


def map_unc(server, share, folder):
    """\\\\server\\share shows `folder`."""
    parent = os.path.join(prefix(), "dosdevices", "unc", server)
    os.makedirs(parent, exist_ok=True)
    link = os.path.join(parent, share)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.path.abspath(folder), link)


def set_windows_version(version):
    """Wine reports another Windows: win95, win98, nt40, nt351 (or winxp,
    win7, win10); None goes back to Wine's default. The prefix is shared by
    the whole run, so a test that changes it changes it back."""
    if version is None:
        # Fails only when the value is absent, which is the wanted state.
        run("reg", "delete", "HKCU\\Software\\Wine", "/v", "Version", "/f", timeout=30)
        return
    done = run("reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d", version, "/f", timeout=30)
    if done.code != 0:
        raise RuntimeError("setting the Windows version to %s failed: %s" % (version, done.output))


def drive_files():
    """Every file and folder under every drive of the prefix except Z: (the
    Unix root): {path: (size, mtime_ns)} for a file, {path: FOLDER} for a
    folder. Compare two with changed_files()."""
    devices = os.path.join(prefix(), "dosdevices")
    files = {}
    for name in sorted(os.listdir(devices)):
        if len(name) != 2 or name[1] != ":" or name == "z:":
            continue
        root = os.path.realpath(os.path.join(devices, name))
        if not os.path.isdir(root):
            continue
        files.update(tree_listing(root))
    return files


def tree_listing(root):
    """{path: (size, mtime_ns)} of every file below root and {path: FOLDER}
    of every folder; a folder's time changes with its contents, so only its
    presence counts."""
    listing = {}
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for d in dirs:
            listing[os.path.join(folder, d)] = FOLDER
        for n in names:
            path = os.path.join(folder, n)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            listing[path] = (st.st_size, st.st_mtime_ns)
    return listing


def changed_files(before, after):
    """Paths added, removed or changed between two drive_files() or
    tree_listing() results."""
    return sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))


# ---- files ------------------------------------------------------------------

def compare_trees(left, right, mtimes=False):
    """Differences between two folder trees (names, kinds, bytes, and with
    `mtimes` the modification times within 2 s, the resolution of DOS times).
    An empty list means the trees are the same."""

    def listing(root):
        entries = {}
        for folder, dirs, names in os.walk(root):
            for n in dirs:
                entries[os.path.relpath(os.path.join(folder, n), root)] = "dir"
            for n in names:
                entries[os.path.relpath(os.path.join(folder, n), root)] = "file"
        return entries

    a, b = listing(left), listing(right)
    differences = []
    for name in sorted(set(a) | set(b)):
        if name not in a:
            differences.append("only in %s: %s" % (right, name))
        elif name not in b:
            differences.append("only in %s: %s" % (left, name))
        elif a[name] != b[name]:
            differences.append("%s: %s here, %s there" % (name, a[name], b[name]))
        else:
            pa, pb = os.path.join(left, name), os.path.join(right, name)
            if a[name] == "file":
                with open(pa, "rb") as fa, open(pb, "rb") as fb:
                    if fa.read() != fb.read():
                        differences.append("%s: contents differ" % name)
            if mtimes and abs(os.stat(pa).st_mtime - os.stat(pb).st_mtime) > 2:
                differences.append("%s: modified %s vs %s" % (
                    name, time.ctime(os.stat(pa).st_mtime), time.ctime(os.stat(pb).st_mtime)))
    return differences


def bmp_to_png(bmp_path, png_path):
    """Converts an uncompressed 24- or 32-bit BMP (the driver's screenshots) to PNG."""
    with open(bmp_path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError("%s is not a BMP file" % bmp_path)
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        raise ValueError("%s: only uncompressed 24/32-bit BMP is supported" % bmp_path)
    pixel = bits // 8
    stride = (width * pixel + 3) & ~3
    rows = range(abs(height) - 1, -1, -1) if height > 0 else range(abs(height))
    raw = bytearray()
    for y in rows:
        row = data[offset + y * stride: offset + y * stride + width * pixel]
        raw.append(0)  # PNG filter: none
        for x in range(0, width * pixel, pixel):
            raw += bytes((row[x + 2], row[x + 1], row[x]))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(png_path, "wb") as out:
        out.write(png)


# ---- running a test file ----------------------------------------------------

def run_cases(*cases):
    """Runs each test function in turn; prints PASS/FAIL lines and exits with
    1 when any failed, so one ctest test can hold a small table of cases."""
    failed = 0
    for case in cases:
        began = time.monotonic()
        try:
            case()
        except Exception:
            failed += 1
            print("FAIL %s (%.1f s)" % (case.__name__, time.monotonic() - began))
            traceback.print_exc(file=sys.stdout)
        else:
            print("PASS %s (%.1f s)" % (case.__name__, time.monotonic() - began))
        sys.stdout.flush()
    sys.exit(1 if failed else 0)
