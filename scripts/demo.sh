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

# Running build/demo/sample.exe under Wine and listing what it wrote goes here.
