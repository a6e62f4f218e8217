#!/usr/bin/env bash
# Builds everything, makes a self-extractor from the sample folder, runs it
# under Wine in automatic mode into a fresh folder and lists what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

mkdir -p build/demo
build/bin/mksfx --auto -o build/demo/sample.exe tests/fixtures/sample
echo "demo: built build/demo/sample.exe; its archive as any zip reader sees it:"
unzip -l build/demo/sample.exe

# Run it under Wine with the real dialog in automatic mode: it unzips into
# the folder given after /auto and closes by itself.
out=build/demo/unzipped
rm -rf "$out"
mkdir -p "$out"
target=$(cd "$out" && pwd)
echo "demo: running build/demo/sample.exe /auto Z:${target//\//\\} under Wine"
bash scripts/wine-env.sh -d build/demo/wine session \
  timeout 120 wine build/demo/sample.exe /auto "Z:${target//\//\\}"
echo "demo: files written:"
find "$out" -type f -printf '%10s  %P\n' | sort -k2
