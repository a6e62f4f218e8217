#!/usr/bin/env python3
"""Makes the inflate benchmark corpus in OUT_DIR: at least 52 MB of mixed data.

- System files: the regular files (binaries, libraries, scripts, modules,
  documents) of packages that every Debian system has, in a fixed order, up
  to 32 MB.
- Generated text: word salad with a skewed vocabulary, enough to reach the
  total however much the system gave.
- Structured binary records and random bytes, 6 MB.

Everything generated comes from fixed seeds, so the corpus is the same on
every machine with the same package versions. A file named COMPLETE marks a
finished corpus. Usage: make_corpus.py OUT_DIR"""
import os
import random
import struct
import sys

MB = 1 << 20
TOTAL = 52 * MB
SYSTEM_CAP = 32 * MB
PACKAGES = ["libc6", "coreutils", "perl-base", "bash", "dpkg", "util-linux", "tar", "grep",
            "sed", "findutils", "diffutils", "gzip", "base-files", "debianutils", "login",
            "passwd", "mawk", "ncurses-bin", "ncurses-base", "libgcc-s1", "hostname",
            "bsdutils", "libstdc++6", "apt"]


def package_files(package):
    for name in (package + ".list", package + ":amd64.list"):
        path = os.path.join("/var/lib/dpkg/info", name)
        if os.path.exists(path):
            with open(path) as listing:
                return [line.rstrip("\n") for line in listing]
    return []


def system_files():
    seen = set()
    for package in PACKAGES:
        for path in package_files(package):
            if path in seen or os.path.islink(path) or not os.path.isfile(path):
                continue
            seen.add(path)
            if os.path.getsize(path) > 0:
                yield path


def word_salad(rng, size):
    syllables = ["ka", "lo", "ri", "ent", "ar", "chi", "ve", "de", "fla", "te", "win", "dow",
                 "co", "len", "gth", "dis", "tan", "ce", "blo", "ck", "sto", "red", "the", "of"]
    words = ["".join(rng.choice(syllables) for _ in range(rng.randint(1, 4)))
             for _ in range(3000)]
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choices(words, weights, k=rng.randint(4, 16)))
        line = line.capitalize() + rng.choice([".", ",", ";", ":", "?"]) + "\n"
        out.append(line)
        length += len(line)
    return "".join(out).encode()[:size]


def records(rng, size):
    out = bytearray()
    key = 0
    while len(out) < size:
        key += rng.randint(1, 40)
        out += struct.pack("<IIhhd8s", key, rng.getrandbits(12), rng.randint(-50, 50), 0,
                           key * 0.25, rng.choice([b"alpha\0\0\0", b"beta\0\0\0\0", b"gamma\0\0\0"]))
    return bytes(out[:size])


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    stamp = os.path.join(out_dir, "COMPLETE")
    if os.path.exists(stamp):
        return
    total = 0
    for index, path in enumerate(system_files()):
        with open(path, "rb") as source:
            data = source.read(SYSTEM_CAP - total)
        name = "sys-%05d-%s" % (index, os.path.basename(path))
        with open(os.path.join(out_dir, name), "wb") as target:
            target.write(data)
        total += len(data)
        if total >= SYSTEM_CAP:
            break
    rng = random.Random(1951)
    for index in range(4):
        with open(os.path.join(out_dir, "gen-records-%d" % index), "wb") as target:
            target.write(records(rng, MB))
    for index in range(2):
        with open(os.path.join(out_dir, "gen-random-%d" % index), "wb") as target:
            target.write(rng.randbytes(MB))
    total += 6 * MB
    index = 0
    while total < TOTAL:
        size = min(2 * MB, TOTAL - total)
        with open(os.path.join(out_dir, "gen-text-%02d" % index), "wb") as target:
            target.write(word_salad(rng, size))
        total += size
        index += 1
    with open(stamp, "w") as done:
        done.write("%d bytes\n" % total)


if __name__ == "__main__":
    main()
