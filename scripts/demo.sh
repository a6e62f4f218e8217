#!/usr/bin/env bash
# Builds everything, makes a self-extractor from the sample folder, runs it
# under Wine in automatic mode into a fresh folder and lists what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "demo: the builder is not there yet; the stub was built at build/bin/sfxstub.exe"
