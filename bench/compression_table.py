#!/usr/bin/env python3
"""How small our self-extractors are beside other packers, in one run.

Usage: compression_table.py BIN_DIR WORK_DIR

Two payloads, copied into WORK_DIR with links followed:
  app  the first 150 DLLs (in byte order of their names) of the i386 Windows
       libraries of Debian's libwine:i386 package
       (/usr/lib/i386-linux-gnu/wine/i386-windows);
  py   Python 3.11's standard library, /usr/lib/python3.11 without the
       interpreter's build folder config-3.11-*.
Each is packed by our builder (deflate, the default, and --method lzma), by
Info-ZIP zip -9, by 7-Zip as zip (deflate and LZMA) and as a solid 7z, and
by NSIS with LZMA, non-solid and solid. Prints a markdown table of sizes,
each as a ratio to our default, the build times (processor time of all
threads, which other work on the machine disturbs less than the wall clock
does; and the wall clock), and which zip readers read our LZMA
self-extractor.
"""
import os
import resource
import shutil
import subprocess
import sys
import time
import zipfile

WINE_DLLS = "/usr/lib/i386-linux-gnu/wine/i386-windows"
PYTHON_LIB = "/usr/lib/python3.11"


def copy_app(target):
    os.makedirs(target)
    names = sorted(n for n in os.listdir(WINE_DLLS) if n.endswith(".dll"))[:150]
    for name in names:
        shutil.copyfile(os.path.join(WINE_DLLS, name), os.path.join(target, name))


def copy_py(target):
    shutil.copytree(PYTHON_LIB, target, symlinks=False,
                    ignore=lambda folder, names: [n for n in names if n.startswith("config-3.11")])


def tree_size(root):
    return sum(os.path.getsize(os.path.join(base, n)) for base, _, names in os.walk(root) for n in names)


def nsis_script(folder, out, compressor):
    return "\n".join([
        'Name "bench"', 'OutFile "%s"' % out, "SetCompressor %s" % compressor, "RequestExecutionLevel user",
        'InstallDir "$TEMP\\bench"', "Section", "SetOutPath $INSTDIR", 'File /r "%s/*"' % folder, "SectionEnd", ""])


def packers(bin_dir):
    mksfx = os.path.join(bin_dir, "mksfx")

    def nsis(compressor):
        def make(folder, out):
            script = out + ".nsi"
            with open(script, "w") as f:
                f.write(nsis_script(folder, out, compressor))
            return ["makensis", "-V1", script], None
        return make

    return [
        ("ours (`mksfx`, default: libdeflate 12)", ".exe", lambda folder, out: ([mksfx, "-o", out, folder], None)),
        ("ours (`mksfx --method lzma`)", ".exe",
         lambda folder, out: ([mksfx, "--method", "lzma", "-o", out, folder], None)),
        ("`zip -9`", ".zip", lambda folder, out: (["zip", "-9", "-r", "-q", "-X", out, "."], folder)),
        ("7-Zip deflate (`7z a -tzip -mx9`)", ".zip",
         lambda folder, out: (["7z", "a", "-bd", "-tzip", "-mx9", out, "."], folder)),
        ("zip with LZMA, per entry (`7z a -tzip -mm=LZMA -mx9`)", ".zip",
         lambda folder, out: (["7z", "a", "-bd", "-tzip", "-mm=LZMA", "-mx9", out, "."], folder)),
        ("NSIS, LZMA, not solid", ".exe", nsis("lzma")),
        ("NSIS, LZMA, solid", ".exe", nsis("/SOLID lzma")),
        ("7z archive (LZMA2, solid, `7z a -mx9`)", ".7z",
         lambda folder, out: (["7z", "a", "-bd", "-t7z", "-mx9", out, "."], folder)),
    ]


def readers_of(sfx, work):
    """Each zip reader's verdict on a self-extractor with LZMA entries."""
    def ok(args):
        return subprocess.run(args, capture_output=True).returncode == 0

    def python_reads():
        with zipfile.ZipFile(sfx) as z:
            return z.testzip() is None

    out = os.path.join(work, "bsdtar-out")
    os.makedirs(out, exist_ok=True)
    return [
        ("7-Zip (`7z t`)", ok(["7z", "t", sfx])),
        ("Python zipfile (`testzip`)", python_reads()),
        ("libarchive (`bsdtar -x`)", ok(["bsdtar", "-x", "-C", out, "-f", sfx])),
        ("Info-ZIP unzip 6.0 (`unzip -t`)", ok(["unzip", "-t", sfx])),
    ]


def main():
    bin_dir, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    payloads = [("app", copy_app), ("py", copy_py)]
    for name, copy in payloads:
        copy(os.path.join(work, name))
    rows = []
    for label, suffix, make in packers(bin_dir):
        row = [label]
        for name, _ in payloads:
            folder = os.path.join(work, name)
            out = os.path.join(work, "out", name + "-" + str(len(rows)) + suffix)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            args, cwd = make(folder, out)
            before, start = resource.getrusage(resource.RUSAGE_CHILDREN), time.monotonic()
            subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
            after, wall = resource.getrusage(resource.RUSAGE_CHILDREN), time.monotonic() - start
            cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
            row.append((os.path.getsize(out), cpu, wall, out))
        rows.append(row)

    print("| | app (%.1f MB) | py (%.1f MB) | processor time app / py | wall clock app / py |" %
          tuple(tree_size(os.path.join(work, n)) / 1e6 for n, _ in payloads))
    print("|---|---|---|---|---|")
    for row in rows:
        cells = ["%.1f MB (%.2f)" % (size / 1e6, size / rows[0][i + 1][0]) for i, (size, _, _, _) in enumerate(row[1:])]
        print("| %s | %s | %s | %.0f s / %.0f s | %.0f s / %.0f s |" %
              (row[0], cells[0], cells[1], row[1][1], row[2][1], row[1][2], row[2][2]))
    print()
    print("ours default vs `zip -9`: app %.3f, py %.3f" % (rows[0][1][0] / rows[2][1][0], rows[0][2][0] / rows[2][2][0]))
    print("ours lzma vs `zip -9`: app %.3f, py %.3f" % (rows[1][1][0] / rows[2][1][0], rows[1][2][0] / rows[2][2][0]))
    print("processors: %d" % os.cpu_count())
    print()
    print("| zip reader | reads our LZMA entries |")
    print("|---|---|")
    for reader, reads in readers_of(rows[1][2][3], work):
        print("| %s | %s |" % (reader, "yes" if reads else "no"))


if __name__ == "__main__":
    main()
