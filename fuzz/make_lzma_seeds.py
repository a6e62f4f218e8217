#!/usr/bin/env python3
"""Writes the seed corpus of the LZMA fuzzer: small mixed samples packed by
Python's lzma module (raw LZMA1, which ends with the marker) over several
lc/lp/pb and dictionaries, as zip method 14 data behind the fuzzer's four
control bytes (refill size and marker flag, then the 18-bit entry size).
Usage: make_lzma_seeds.py SEED_DIR [CORPUS_DIR]"""
import lzma
import os
import random
import struct
import sys


def samples():
    rng = random.Random(7)
    words = b"range coder literal match rep state length distance slot align the of a".split()
    text = b" ".join(rng.choice(words) for _ in range(700))
    runs = b"".join(bytes([rng.randrange(256)]) * rng.randrange(1, 300) for _ in range(20))
    noise = bytes(rng.randrange(256) for _ in range(600))
    mixed = (text[:1200] + noise[:300] + runs[:1500]) * 3
    return [text, runs, noise, mixed, b"", b"a", bytes(600)]


def zip_lzma(data, lc, lp, pb, dictionary):
    stream = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[
        {"id": lzma.FILTER_LZMA1, "lc": lc, "lp": lp, "pb": pb, "dict_size": dictionary}])
    properties = bytes([(pb * 5 + lp) * 9 + lc]) + struct.pack("<I", dictionary)
    return bytes([16, 2, 5, 0]) + properties + stream


def main():
    seed_dir = sys.argv[1]
    for folder in sys.argv[1:]:
        os.makedirs(folder, exist_ok=True)
    variants = [(3, 0, 2, 1 << 16), (0, 0, 0, 4096), (4, 0, 4, 8192), (0, 4, 1, 65536), (1, 2, 3, 4096)]
    count = 0
    for data in samples():
        for lc, lp, pb, dictionary in variants:
            packed = zip_lzma(data, lc, lp, pb, dictionary)
            for announced in (0x10, 0):
                control = bytes([(count * 7) % 16 | announced]) + struct.pack("<I", len(data))[:3]
                with open(os.path.join(seed_dir, "seed-%03d" % count), "wb") as f:
                    f.write(control + packed)
                count += 1


main()
