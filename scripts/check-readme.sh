#!/usr/bin/env bash
# Runs every command of the README's ```sh blocks, then those of the user
# guides (docs/films.md, docs/scenes.md, docs/tools.md), against a built tree
# and fails when one exits non-zero. Blocks fenced as ```sh no-run (set-up,
# installing) are only listed, and so are those fenced as ```sh walkthrough:
# they work on the film a reader types from the film guide's walkthrough, which
# the film tests (GuideWalkthrough) type step by step and run them on.
# Commands run one by one in a scratch folder that links the source tree's
# folders and the build folder as build/, so out/ and any settings the
# commands write stay out of the tree and the user's home.
#   scripts/check-readme.sh [SOURCE_DIR [BUILD_DIR]]
# CHECK_README_KEEP=FOLDER copies the pictures the commands wrote there.
set -uo pipefail
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
bld=$(cd "${2:-$src/build}" && pwd)
readme="$src/README.md"
[[ -f $readme ]] || { echo "no README at $readme" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vellora-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for entry in "$src"/*; do
  name=$(basename "$entry")
  [[ $name == build || $name == out ]] && continue
  ln -s "$entry" "$scratch/$name"
done
ln -s "$bld" "$scratch/build"
mkdir -p "$scratch/out" "$scratch/home"

# One logical command a line: backslash continuations joined, blank and
# comment-only lines dropped. NUL-separated so quotes and # survive.
guides=("$readme")
for guide in docs/films.md docs/scenes.md docs/tools.md; do
  [[ -f $src/$guide ]] && guides+=("$src/$guide")
done
extract() {
  local file
  for file in "${guides[@]}"; do
  awk -v want="$1" '
    /^```sh( |$)/ { inblock = 1; norun = ($0 ~ /no-run|walkthrough/); next }
    /^```/ { if (inblock && cmd != "") { emit() } inblock = 0; next }
    !inblock { next }
    { if (norun != want) next
      line = $0
      if (cmd == "" && line ~ /^[ \t]*(#.*)?$/) next
      if (line ~ /\\$/) { cmd = cmd substr(line, 1, length(line) - 1) " "; next }
      cmd = cmd line; emit() }
    function emit() { printf "%s%c", cmd, 0; cmd = "" }
  ' "$file"
  done
}

fail=0 ran=0
while IFS= read -r -d '' cmd; do
  ran=$((ran + 1))
  echo "+ $cmd"
  if ! (cd "$scratch" && HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
        XDG_CACHE_HOME="$scratch/home/.cache" timeout 600 bash -o pipefail -c "$cmd" </dev/null); then
    echo "FAILED: $cmd" >&2
    fail=1
  fi
done < <(extract 0)

skipped=0
while IFS= read -r -d '' cmd; do
  skipped=$((skipped + 1))
  echo "not run: $cmd"
done < <(extract 1)

# The manual carries no benchmark figures: they live in docs/performance.md.
if grep -nE '^\|.*[0-9] ?(ms|µs)\b.*\|' "$readme"; then
  echo "README.md holds a benchmark table; it belongs in docs/performance.md" >&2
  fail=1
fi

# Pictures the manual shows must be in the tree.
while IFS= read -r pic; do
  [[ -f $src/$pic ]] || { echo "README.md shows $pic, which is missing" >&2; fail=1; }
done < <(grep -oE '\]\((docs/img/[^)]+)\)' "$readme" | sed -E 's/^\]\((.*)\)$/\1/')

if [[ -n ${CHECK_README_KEEP:-} ]]; then
  mkdir -p "$CHECK_README_KEEP" && cp -r "$scratch/out/." "$CHECK_README_KEEP/"
fi

if ((ran == 0)); then
  echo "no commands found in $readme" >&2
  exit 1
fi
echo "$ran commands run, $skipped not run"
exit $fail
