#!/usr/bin/env bash
# Runs every libFuzzer target of the fuzz preset for a while, each on its seed
# corpus (fuzz/corpus/<target>/ and what the build copies to
# build-fuzz/fuzz-seeds/<target>/), in parallel. Findings (crashes, leaks, timeouts) land in
# build-fuzz/fuzz-findings/<target>/ and make the script fail.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [PARALLEL_TARGETS]   (default 600, 4)
#   FUZZ_TARGETS="picture_codec bake_frame" scripts/fuzz.sh 60   only those
# Memory: a unit whose process grows past FUZZ_RSS_MB (2560) or that asks for
# more than FUZZ_MALLOC_MB (512) in one allocation is a finding: no seed of
# at most 64 KiB may expand that far.
# Corpora grown by a run stay in build-fuzz/fuzz-corpus/<target>/ for the next.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
parallel=${2:-4}
rss_mb=${FUZZ_RSS_MB:-2560}
malloc_mb=${FUZZ_MALLOC_MB:-512}

if [ "${FUZZ_SKIP_BUILD:-0}" != "1" ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-4}" --target vellora_fuzzers
fi

bin=build-fuzz/fuzz
targets=${FUZZ_TARGETS:-$(ls fuzz/*_fuzz.cpp | sed 's|fuzz/||; s|_fuzz.cpp||')}
mkdir -p build-fuzz/fuzz-findings build-fuzz/fuzz-corpus build-fuzz/fuzz-logs

run_one() {
  local name=$1 seconds=$2
  local corpus=build-fuzz/fuzz-corpus/$name findings=build-fuzz/fuzz-findings/$name
  mkdir -p "$corpus" "$findings"
  local dict=() seeds=()
  if [ -f "fuzz/$name.dict" ]; then dict=(-dict="fuzz/$name.dict"); fi
  # Seeds kept here, and those the build copies (font files come from Resources).
  if [ -d "fuzz/corpus/$name" ]; then seeds+=("fuzz/corpus/$name"); fi
  if [ -d "build-fuzz/fuzz-seeds/$name" ]; then seeds+=("build-fuzz/fuzz-seeds/$name"); fi
  # The grown corpus first (new units are written there), then the seeds.
  if "$bin/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb" -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" \
       >"build-fuzz/fuzz-logs/$name.log" 2>&1; then
    local runs cov
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/fuzz-logs/$name.log" | grep -o '[0-9]*$' || echo "?")
    cov=$(grep -o 'cov: [0-9]*' "build-fuzz/fuzz-logs/$name.log" | tail -1 | grep -o '[0-9]*' || echo "?")
    echo "fuzz $name: ${seconds}s, $runs runs, coverage $cov edges, no finding"
  else
    echo "fuzz $name: FINDING, see build-fuzz/fuzz-logs/$name.log and $findings/" >&2
    tail -40 "build-fuzz/fuzz-logs/$name.log" >&2
    return 1
  fi
}

# Each target's result goes to a file: bash may already have reaped a
# finished job that `jobs` listed, and then `wait PID` cannot give its status.
status=build-fuzz/fuzz-logs/status
rm -rf "$status"
mkdir -p "$status"
for name in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  { if run_one "$name" "$seconds"; then echo 0 >"$status/$name"; else echo 1 >"$status/$name"; fi; } &
done
wait
failed=0
for name in $targets; do
  if [ "$(cat "$status/$name" 2>/dev/null)" != 0 ]; then
    failed=1
    [ -f "$status/$name" ] || echo "fuzz $name: no result" >&2
  fi
done
exit $failed
