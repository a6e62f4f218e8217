#!/usr/bin/env python3
"""Extraction benchmark: the stub under Wine against Info-ZIP unzip.

Both unzip the same two archives, made by `zip -r -q` from the sets of
make_extract_corpus.py: 100 MB of mixed files, and 5,000 small files. The
stub runs as a self-extractor made by mksfx, `wine OUT.exe /auto FOLDER`,
with its real dialog, timed from start until the process exits; unzip runs
natively as `unzip -q -o ARCHIVE -d FOLDER`. Each is timed ROUNDS times, each
time into a fresh empty folder whose files must then equal the set's (names,
sizes, SHA-256), so a broken run cannot pass for a fast one. The best time
counts, and the highest peak memory: the VmHWM of the process, polled while
it runs.

Wine's own share is measured with wine-noop.exe, built like the stub: its
bare start-up, and its start-up with one window shown and closed as the
stub's dialog is. The last line is "extract time vs unzip: R", R being the
stub's time over unzip's for the mixed archive.

Usage: bench-extract [WORK_DIR]   (default: in the build tree; the sets and
archives are made once and kept there)"""
import hashlib
import os
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time

SOURCE_DIR = "@CMAKE_SOURCE_DIR@"
DEFAULT_WORK_DIR = "@CMAKE_BINARY_DIR@/bench-extract"
BIN_DIR = os.path.dirname(os.path.abspath(__file__))

ROUNDS = 3
SETS = ["mixed", "small"]
RUN_TIMEOUT = 300  # seconds; a run still going then is hung (a message box), not slow
POLL_SECONDS = 0.005
MIB = 1 << 20


class BenchError(Exception):
    pass


class Run:
    def __init__(self, seconds, peak):
        self.seconds = seconds
        self.peak = peak  # bytes


def say(text):
    print(text, flush=True)


def check_tools():
    for tool in ("zip", "unzip", "wine"):
        if not shutil.which(tool):
            raise BenchError("%s not found (scripts/setup.sh installs it)" % tool)
    for name in ("mksfx", "sfxstub.exe", "wine-noop.exe"):
        if not os.path.exists(os.path.join(BIN_DIR, name)):
            raise BenchError("%s not found in %s (build first)" % (name, BIN_DIR))


def make_inputs(work):
    """The file sets, their zip archives and the self-extractors. Sets and
    archives are kept between runs; the self-extractors are made each time,
    so they carry the stub just built."""
    corpus = os.path.join(work, "corpus")
    subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "bench", "make_extract_corpus.py"),
                    corpus], check=True)
    stamp_time = os.path.getmtime(os.path.join(corpus, "COMPLETE"))
    for name in SETS:
        archive = os.path.join(work, name + ".zip")
        if not os.path.exists(archive) or os.path.getmtime(archive) < stamp_time:
            partial = os.path.join(work, name + ".part.zip")
            if os.path.exists(partial):
                os.remove(partial)
            subprocess.run(["zip", "-r", "-q", partial, "."], cwd=os.path.join(corpus, name),
                           check=True)
            os.replace(partial, archive)
        subprocess.run([os.path.join(BIN_DIR, "mksfx"), "--auto", "-o",
                        os.path.join(work, name + ".exe"), archive], check=True)
    return corpus


def manifest(root):
    """Relative path -> (size, SHA-256) of every file under root."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            digest = hashlib.sha256()
            with open(path, "rb") as source:
                while chunk := source.read(MIB):
                    digest.update(chunk)
            files[os.path.relpath(path, root)] = (os.path.getsize(path), digest.hexdigest())
    return files


def check_output(expected, folder, who):
    found = manifest(folder)
    if found == expected:
        return
    missing = sorted(set(expected) - set(found))
    extra = sorted(set(found) - set(expected))
    wrong = sorted(path for path in set(expected) & set(found) if expected[path] != found[path])
    raise BenchError("%s wrote a different tree: %d missing (%s), %d extra (%s), %d differ (%s)"
                     % (who, len(missing), missing[:3], len(extra), extra[:3], len(wrong), wrong[:3]))


def high_water(status_path):
    try:
        with open(status_path) as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass  # not started yet, or already gone
    return 0


def measure(command, env, log):
    """Runs command to its end: its time from start to exit and its peak RSS.
    A thread waits for the exit so that the end is taken at once, not at the
    next poll; the process is the same one from `wine` to the Windows program,
    as Wine's launcher execs the loader, which execs the program."""
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT, start_new_session=True)
    began = time.monotonic()
    ended = {}

    def wait():
        _, status = os.waitpid(process.pid, 0)
        ended["time"] = time.monotonic()
        ended["code"] = os.waitstatus_to_exitcode(status)

    waiter = threading.Thread(target=wait)
    waiter.start()
    status_path = "/proc/%d/status" % process.pid
    peak = 0
    try:
        while waiter.is_alive():
            peak = max(peak, high_water(status_path))
            if time.monotonic() - began > RUN_TIMEOUT:
                raise BenchError("%s still running after %d s" % (shlex.join(command), RUN_TIMEOUT))
            time.sleep(POLL_SECONDS)
    except BaseException:
        if waiter.is_alive():
            os.killpg(process.pid, signal.SIGKILL)
        raise
    finally:
        waiter.join()
    process.returncode = ended["code"]  # reaped by the thread, not by Popen
    if ended["code"] != 0:
        raise BenchError("%s exited with %d" % (shlex.join(command), ended["code"]))
    return Run(ended["time"] - began, peak)


def fresh_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def win_path(path):
    return "Z:" + path.replace("/", "\\")


class Wine:
    """One prefix and display for the whole run, from scripts/wine-env.sh.
    A window of wine-noop.exe stays open throughout: without it Wine's desktop
    process ends a few seconds after each run, and the next run would pay
    for starting it again, which a real desktop never charges."""

    def __init__(self, work):
        self.state = os.path.join(work, "wine")
        self.script = os.path.join(SOURCE_DIR, "scripts", "wine-env.sh")
        self.log = open(os.path.join(work, "wine-programs.log"), "wb")
        self.keeper = None

    def start(self):
        subprocess.run(["bash", self.script, "-d", self.state, "start"], check=True,
                       stdout=subprocess.DEVNULL)
        self.env = dict(os.environ)
        with open(os.path.join(self.state, "env")) as lines:
            for line in lines:
                words = shlex.split(line)
                if len(words) == 2 and words[0] == "export":
                    name, value = words[1].split("=", 1)
                    self.env[name] = value
        self.keeper = subprocess.Popen(["wine", os.path.join(BIN_DIR, "wine-noop.exe"), "/stay"],
                                       env=self.env, stdin=subprocess.DEVNULL, stdout=self.log,
                                       stderr=subprocess.STDOUT, start_new_session=True)
        # The first window of a fresh prefix costs seconds of set-up; not ours to count.
        self.run(os.path.join(BIN_DIR, "wine-noop.exe"), "/window")

    def run(self, program, *args):
        return measure(["wine", program] + list(args), self.env, self.log)

    def stop(self):
        if self.keeper and self.keeper.poll() is None:
            os.killpg(self.keeper.pid, signal.SIGKILL)
            self.keeper.wait()
        subprocess.run(["bash", self.script, "-d", self.state, "stop"])
        # Hundreds of MB, and the next start makes a fresh prefix anyway.
        shutil.rmtree(self.state, ignore_errors=True)
        self.log.close()


def best(runs):
    """The shortest time, and the highest peak of any run."""
    return Run(min(run.seconds for run in runs), max(run.peak for run in runs))


def bench_set(name, work, corpus, wine):
    expected = manifest(os.path.join(corpus, name))
    archive = os.path.join(work, name + ".zip")
    program = os.path.join(work, name + ".exe")
    folder = os.path.join(work, "out")
    ours, theirs = [], []
    for round_number in range(1, ROUNDS + 1):
        run = wine.run(program, "/auto", win_path(fresh_folder(folder)))
        check_output(expected, folder, "the stub")
        ours.append(run)
        run = measure(["unzip", "-q", "-o", archive, "-d", fresh_folder(folder)], None,
                      subprocess.DEVNULL)
        check_output(expected, folder, "unzip")
        theirs.append(run)
        say("%s, run %d: ours %.2f s (peak %.1f MiB), unzip %.2f s (peak %.1f MiB)"
            % (name, round_number, ours[-1].seconds, ours[-1].peak / MIB,
               theirs[-1].seconds, theirs[-1].peak / MIB))
    shutil.rmtree(folder)
    size = sum(entry[0] for entry in expected.values())
    return dict(name=name, files=len(expected), bytes=size, archive=os.path.getsize(archive),
                ours=best(ours), unzip=best(theirs))


def bench_wine_alone(wine):
    noop = os.path.join(BIN_DIR, "wine-noop.exe")
    bare = best([wine.run(noop) for _ in range(ROUNDS)])
    window = best([wine.run(noop, "/window") for _ in range(ROUNDS)])
    return bare, window


def report(results, bare, window):
    say("")
    say("%-7s %6s %11s %11s %9s %9s %7s %10s %10s"
        % ("archive", "files", "bytes", "zip bytes", "ours s", "unzip s", "ratio",
           "ours MiB", "unzip MiB"))
    for result in results:
        say("%-7s %6d %11d %11d %9.2f %9.2f %7.2f %10.1f %10.1f"
            % (result["name"], result["files"], result["bytes"], result["archive"],
               result["ours"].seconds, result["unzip"].seconds,
               result["ours"].seconds / result["unzip"].seconds,
               result["ours"].peak / MIB, result["unzip"].peak / MIB))
    say("Times: best of %d, start to exit; ours includes Wine starting the program and "
        "showing and closing its dialog." % ROUNDS)
    say("MiB: peak RSS (VmHWM); ours is the Wine process running the stub, Wine's own "
        "libraries and heap included.")
    say("Wine alone (wine-noop.exe): start and exit %.2f s, peak %.1f MiB; with one window "
        "shown and closed %.2f s, peak %.1f MiB."
        % (bare.seconds, bare.peak / MIB, window.seconds, window.peak / MIB))
    mixed = results[0]
    say("extract time vs unzip: %.2f" % (mixed["ours"].seconds / mixed["unzip"].seconds))


def main():
    work = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_WORK_DIR)
    os.makedirs(work, exist_ok=True)
    # A plain kill must still stop Wine and the display.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        check_tools()
        corpus = make_inputs(work)
        wine = Wine(work)
        try:
            wine.start()
            results = [bench_set(name, work, corpus, wine) for name in SETS]
            bare, window = bench_wine_alone(wine)
        finally:
            wine.stop()
        report(results, bare, window)
    except (BenchError, subprocess.CalledProcessError) as error:
        sys.exit("bench-extract: %s" % error)


if __name__ == "__main__":
    main()
