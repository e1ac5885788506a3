#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs every test with
# ctest, then builds the fuzz preset (clang) and runs each fuzz target briefly
# on its seed corpus (FUZZ_SECONDS, default 20; 0 skips the fuzz step).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
fuzz_seconds=${FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != "0" ]; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs" --target vellora_fuzzers
  FUZZ_SKIP_BUILD=1 scripts/fuzz.sh "$fuzz_seconds" "$jobs"
fi
