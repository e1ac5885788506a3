#!/usr/bin/env bash
# Builds the bundle (Release) with its Resources, then renders sample frames
# of every effect that renders so far into out/ and prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target VelloraSuite vellora_resources vellora_host vellora_test_plugin

host=build/bin/vellora-host
test_bundle=build/tests/VelloraTest.ofx.bundle
mkdir -p out

echo "Effects in build/VelloraSuite.ofx.bundle:"
"$host" list build/VelloraSuite.ofx.bundle

written=()
render() {
  local out=$1
  shift
  "$host" render "$@" --out "$out"
  written+=("$out")
}

# The test plug-in exercises the OpenFX layer end to end.
render out/test-generator.png "$test_bundle" com.vellora.test.generator --size 960x540 --param gain=1.5
render out/test-filter.png "$test_bundle" com.vellora.test.filter --size 960x540 \
  --clip Source=out/test-generator.png --param invert=true
render out/test-params.png "$test_bundle" com.vellora.test.params --size 960x540 --press apply
"$host" render "$test_bundle" com.vellora.test.generator --size 480x270 --frames 0-2 \
  --param colour=0.2,0.6,1 --out "out/test-generator-#.png"
written+=(out/test-generator-0.png out/test-generator-1.png out/test-generator-2.png)

# Vellora Background: the default sheet and a handful of built-in presets.
bundle=build/VelloraSuite.ofx.bundle
bg=com.tolvane.vellora.background
render out/background-default.png "$bundle" "$bg" --size 1920x1080
for preset in 1:school-notebook 3:engineering 4:legal-pad 7:dot-grid 9:music 10:kraft-notes 12:blueprint \
              16:chalkboard 18:charcoal 20:mint; do
  index=${preset%%:*}
  name=${preset#*:}
  render "out/background-$name.png" "$bundle" "$bg" --size 1920x1080 --time 12 \
    --param deduvPreset="$index" --press applyPreset
done

# The tearing transitions: each family's default style a quarter, half and
# three quarters of the way from one made picture to another.
for family in edgewipe centerpunch curtain edgeroll; do
  for progress in 0.25 0.5 0.75; do
    render "out/transition-$family-$progress.png" "$bundle" "com.tolvane.vellora.tr.$family" --size 1920x1080 \
      --clip SourceFrom=out/background-blueprint.png --clip SourceTo=out/background-kraft-notes.png \
      --param Transition="$progress"
  done
done

echo "Wrote:"
for f in "${written[@]}"; do echo "  $(pwd)/$f"; done
