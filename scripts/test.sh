#!/usr/bin/env bash
# Installs what the build needs, builds everything (a compiler warning fails
# the run) and runs every test with ctest, then builds the fuzz preset (clang)
# and runs each fuzz target briefly on its seed corpus (FUZZ_SECONDS, default
# 20; 0 skips the fuzz step).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

# Builds a preset and fails on any compiler warning in what it compiled. The
# output is searched rather than built with -Werror: ccache replays a cached
# object's warnings, so none hide there (objects ninja finds up to date are not
# compiled, so a fresh build folder checks everything).
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
build_without_warnings() {
  cmake --build --preset "$@" -j "$jobs" 2>&1 | tee "$build_log"
  if grep -q 'warning:' "$build_log"; then
    echo "The $1 build has compiler warnings:" >&2
    grep 'warning:' "$build_log" >&2
    exit 1
  fi
}

cmake --preset default
build_without_warnings default
ctest --preset default -j "$jobs"
fuzz_seconds=${FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != "0" ]; then
  cmake --preset fuzz
  build_without_warnings fuzz --target vellora_fuzzers
  FUZZ_SKIP_BUILD=1 scripts/fuzz.sh "$fuzz_seconds" "$jobs"
fi
