#!/usr/bin/env bash
# Builds everything, then runs every test: native unit tests, fuzzers and the
# end-to-end tests under Wine. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 900 "$@"
