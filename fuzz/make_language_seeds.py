#!/usr/bin/env python3
"""Writes the seeds of the language fuzzers: the translated catalogues of
self-extractors built with --language (one language, and several for auto),
and the shipped languages' texts files. Usage:
make_language_seeds.py BIN_DIR RESOURCE_SEEDS TEXTS_SEEDS [CORPUS_DIR ...]"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from sfx_layout import language_resource  # noqa: E402

BUILDS = {"ru": ["--language", "ru"], "auto-three": ["--language", "auto", "--languages", "de,ja,zh-CN"]}


def main():
    bin_dir, resource_seeds, texts_seeds = sys.argv[1:4]
    for folder in sys.argv[2:]:
        os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="language-seeds-") as work:
        for name, options in BUILDS.items():
            exe = os.path.join(work, name + ".exe")
            subprocess.run([os.path.join(bin_dir, "mksfx"), *options, "-o", exe,
                            os.path.join(ROOT, "tests", "fixtures", "sample")], check=True, stdout=subprocess.DEVNULL)
            with open(exe, "rb") as f:
                data = f.read()
            offset, size = language_resource(data)
            with open(os.path.join(resource_seeds, name), "wb") as out:
                out.write(data[offset:offset + size])
    languages = os.path.join(ROOT, "catalogue", "languages")
    for name in os.listdir(languages):
        shutil.copy(os.path.join(languages, name), os.path.join(texts_seeds, name))


if __name__ == "__main__":
    main()
