#!/usr/bin/env python3
"""Writes the seed corpus of the inflate fuzzer: zlib raw deflate streams of
small mixed samples at every level and strategy, libdeflate's streams at
its levels 1, 6 and 12 (12 is what the builder packs folders with), and a
few hand-made streams (stored, fixed, empty). Each seed starts with the byte that picks the
fuzzer's refill size. Usage: make_seeds.py SEED_DIR [CORPUS_DIR]"""
import ctypes
import ctypes.util
import os
import random
import sys
import zlib


def samples():
    rng = random.Random(5)
    words = b"deflate window entry archive code length distance block stored the of a".split()
    text = b" ".join(rng.choice(words) for _ in range(600))
    runs = b"".join(bytes([rng.randrange(256)]) * rng.randrange(1, 300) for _ in range(20))
    noise = bytes(rng.randrange(256) for _ in range(700))
    mixed = (text[:900] + noise[:200] + runs[:1500]) * 3
    return [text, runs, noise, mixed, b"", b"a", bytes(258 * 3)]


def deflate(data, level, strategy):
    packer = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return packer.compress(data) + packer.flush()


def libdeflate_streams(samples, levels):
    """Raw deflate by libdeflate (the runtime library of libdeflate-dev)."""
    library = ctypes.CDLL(ctypes.util.find_library("deflate") or "libdeflate.so.0")
    library.libdeflate_alloc_compressor.restype = ctypes.c_void_p
    library.libdeflate_deflate_compress.restype = ctypes.c_size_t
    library.libdeflate_deflate_compress.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                                    ctypes.c_char_p, ctypes.c_size_t]
    library.libdeflate_free_compressor.argtypes = [ctypes.c_void_p]
    streams = []
    for level in levels:
        compressor = library.libdeflate_alloc_compressor(level)
        for data in samples:
            out = ctypes.create_string_buffer(len(data) + 1000)
            size = library.libdeflate_deflate_compress(compressor, data, len(data), out, len(out))
            streams.append(out.raw[:size])
        library.libdeflate_free_compressor(compressor)
    return streams


def main():
    seed_dir = sys.argv[1]
    os.makedirs(seed_dir, exist_ok=True)
    for extra in sys.argv[2:]:
        os.makedirs(extra, exist_ok=True)
    strategies = [zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE,
                  zlib.Z_FIXED]
    seeds = []
    for s, data in enumerate(samples()):
        for level in range(10):
            for strategy in strategies:
                seeds.append(deflate(data, level, strategy))
    # Output past the window's room for new bytes, so that the history moves
    # down in the middle of a stream.
    long_output = (samples()[3] * 20)[:140000]
    for level in (1, 6, 9):
        seeds.append(deflate(long_output, level, zlib.Z_DEFAULT_STRATEGY))
    seeds += libdeflate_streams(samples() + [long_output], (1, 6, 12))
    seeds.append(bytes([0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x02, 0x00, 0xFD, 0xFF, 0x41, 0x42]))
    seeds.append(bytes([0x73, 0x04, 0x00]))  # fixed block: "A"
    seeds.append(bytes([0x07]))              # block type 3
    for i, seed in enumerate(seeds):
        chunk = bytes([(i * 37) % 256])
        with open(os.path.join(seed_dir, "seed-%03d" % i), "wb") as f:
            f.write(chunk + seed)


main()
