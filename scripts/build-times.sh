#!/usr/bin/env bash
# Prints the slowest steps of a build and the total compile time, from the
# build folder's .ninja_log (default build/; the last run of each step).
#   scripts/build-times.sh [BUILD_DIR] [COUNT]
# For figures per object, build on a quiet machine from a clean folder with
# ccache off: CCACHE_DISABLE=1 cmake --build --preset default -j1 (or -jN and
# read the figures as shares of N cores).
set -euo pipefail
dir=${1:-build}
count=${2:-20}
log=$dir/.ninja_log
if [ ! -f "$log" ]; then
  echo "no $log: build first (cmake --build --preset default)" >&2
  exit 1
fi
python3 - "$log" "$count" <<'PY'
import sys
log, count = sys.argv[1], int(sys.argv[2])
steps = {}
with open(log) as f:
    for line in f:
        if line.startswith('#'):
            continue
        parts = line.rstrip('\n').split('\t')
        if len(parts) < 4:
            continue
        start, end, path = int(parts[0]), int(parts[1]), parts[3]
        # A later run of the same output replaces the earlier one.
        steps[path] = (end - start) / 1000.0
objects = {p: s for p, s in steps.items() if p.endswith('.o')}
total = sum(objects.values())
print(f"{'seconds':>9}  step")
for path, secs in sorted(steps.items(), key=lambda kv: -kv[1])[:count]:
    print(f"{secs:9.1f}  {path}")
print(f"{len(objects)} objects, {total / 60:.1f} compile-minutes in all; "
      f"{sum(steps.values()) / 60:.1f} minutes over every step")
over = [p for p, s in objects.items() if s > 60]
print(f"objects over 60 s: {len(over)}")
PY
