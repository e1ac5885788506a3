#!/usr/bin/env bash
# Runs every effect's bench (1920 x 1080) and prints one table: each effect
# through the host on all cores, that time against the memset of the frame
# taken in the same program run, its draw on 1, 2 and 8 threads, and its cold
# first frame in a fresh process with the resident size after it. Then one row
# per kind of film frame (composed, prepared and rasterised on all cores), the
# World's stage frame and the stage demo set, read the same way.
#
#   scripts/bench.sh [build-dir]      (default: build; builds the benches first)
#   BENCH_REPS=5 scripts/bench.sh     (repetitions per case, median kept; default 3)
#   BENCH_OUT=dir scripts/bench.sh    (keeps the benches' JSON there)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
reps="${BENCH_REPS:-3}"
out="${BENCH_OUT:-}"
if [[ -z "$out" ]]; then
  out="$(mktemp -d)"
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"
cmake --build "$build" --target vellora_benches >&2

run() {  # run <bench> <filter> [repetitions]
  local bench="$build/bench/$1"
  if [[ ! -x "$bench" ]]; then
    echo "missing $bench: build it first (cmake --build $build --target $1)" >&2
    exit 1
  fi
  echo "running $1" >&2
  "$bench" --benchmark_filter="$2" --benchmark_repetitions="${3:-$reps}" --benchmark_min_time=0.3 \
    --benchmark_format=json --benchmark_out_format=json --benchmark_out="$out/$1.json" >/dev/null
}

run bench_background 'BM_MemsetFrame/1080|BM_HostBackground/1080/0/|BM_DrawThreads/[128]/1080|BM_ColdFirstFrame'
run bench_transitions 'BM_Memset|BM_HostTransition/./50|BM_DrawThreads|BM_ColdFirstFrame'
run bench_camera 'BM_MemsetFrame|BM_HostCamera|BM_HostCanvasMove|BM_CameraRows/[128]/|BM_CanvasMoveRows/[128]/|BM_ColdFirstFrame'
run bench_letters 'BM_Memset1080|BM_HostLetters|BM_DrawThreads|BM_ColdFirstFrame'
run bench_element 'BM_MemsetFrame|BM_ElementFrame|BM_ElementHoldHit|BM_DrawThreads|BM_ColdFirstFrame'
run bench_emoji 'BM_MemsetOutput1080|BM_EmojiRender1080|BM_DrawThreads|BM_ColdFirstFrame'
run bench_text 'BM_Memset1080|BM_HostTextNewCard|BM_HostTextReusedCard|BM_DrawThreads|BM_ColdFirstFrame'
run bench_world 'BM_MemsetFrame|BM_WorldDrawnFrame|BM_WorldHoldHit|BM_WorldFirstFrameOfAnInstance|BM_DrawThreads|BM_ColdFirstFrame'
run bench_film_frames 'BM_MemsetFrame|BM_FilmFrame|BM_FilmDrawThreads|BM_FilmColdFirstFrame|BM_WorldStage'
# The demo set draws in seconds a frame: once each.
run bench_stage 'BM_Memset1080p|BM_StageDemoAllCores|BM_StageDemoSecondFrame|BM_StageDemoThreads|BM_ColdFirstFrame' 1

python3 "$here/bench_table.py" "$out"
