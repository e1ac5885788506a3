#!/usr/bin/env bash
# Builds the bundle (Release) with its Resources, then renders sample frames
# of every effect that renders so far into out/ and prints their paths.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target VelloraSuite vellora_resources vellora_host vellora_test_plugin \
  make_green_screen
cmake --build --preset default -j "$jobs" --target VelloraSuite vellora_resources vellora_host vellora_test_plugin vellora_fonts
# Every user tool (vellora-scene, vellora-picture, ...), linked into build/bin beside vellora-host.
cmake --build --preset default -j "$jobs" --target vellora_tools

host_program=build/bin/vellora-host
test_bundle=build/tests/VelloraTest.ofx.bundle
mkdir -p out

# Every render goes through note_host, which notes its --out and the command
# (one shell line) in out/manifest.tsv; `made` does the same for the other
# programs. The index page at the end shows each frame with its command.
manifest=out/manifest.tsv
: > "$manifest"
start_env=$(env | grep -E '^(VELLORA_|QT_QPA_PLATFORM=)' || true)
# One argument as the shell reads it back: plain when it is safe, else quoted.
shell_word() {
  if [[ $1 =~ ^[A-Za-z0-9_./=:,+@%-][A-Za-z0-9_./=:,+@%#-]*$ ]]; then
    printf '%s' "$1"
  elif [[ $1 == *[[:cntrl:]]* ]]; then
    printf '%q' "$1"
  else
    printf "'%s'" "${1//\'/\'\\\'\'}"
  fi
}
note() {
  local out=$1 line="" assignment
  shift
  # Settings in the environment for this command: the ones the demo set itself
  # (the presets folder only where a preset is saved or loaded).
  while IFS= read -r assignment; do
    [ -n "$assignment" ] || continue
    if grep -qxF -- "$assignment" <<<"$start_env"; then continue; fi
    if [[ $assignment == VELLORA_MYPRESET_DIR=* && "$*" != *savePreset* && "$*" != *loadPreset* ]]; then continue; fi
    line+="${assignment%%=*}=$(shell_word "${assignment#*=}") "
  done < <(env | grep -E '^(VELLORA_|QT_QPA_PLATFORM=)' | sort)
  local a
  for a in "$@"; do line+="$(shell_word "$a") "; done
  printf '%s\t%s\n' "$out" "${line% }" >> "$manifest"
}
note_host() {
  if [ "$1" = render ]; then
    local a prev="" out="" overlay=""
    for a in "$@"; do
      if [ "$prev" = --out ]; then out=$a; fi
      if [ "$prev" = --overlay ]; then overlay=$a; fi
      prev=$a
    done
    note "$out" "$host_program" "$@"
    if [ -n "$overlay" ]; then note "$overlay" "$host_program" "$@"; fi
  fi
  "$host_program" "$@"
}
host=note_host
# made FILE... -- PROGRAM ARGS...: runs a program that writes those files.
made() {
  local files=()
  while [ "$1" != -- ]; do files+=("$1"); shift; done
  shift
  local f
  for f in "${files[@]}"; do note "$f" "$@"; done
  "$@"
}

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
# The strict host profile: same picture, every pixel checked.
render out/background-strict.png "$bundle" "$bg" --size 960x540 --host strict
render out/test-rectangle.png "$test_bundle" com.vellora.test.rectangle --size 960x540
for preset in 1:school-notebook 3:engineering 4:legal-pad 7:dot-grid 9:music 10:kraft-notes 12:blueprint \
              16:chalkboard 18:charcoal 20:mint; do
  index=${preset%%:*}
  name=${preset#*:}
  render "out/background-$name.png" "$bundle" "$bg" --size 1920x1080 --time 12 \
    --param deduvPreset="$index" --press applyPreset
done

# The GPU path as a CUDA host drives it, run in the CPU execution mode (no GPU here): the same picture
# as out/background-blueprint.png.
VELLORA_SUITE_GPU_EXEC=cpu render out/background-blueprint-gpu-path.png "$bundle" "$bg" --size 1920x1080 --time 12 \
  --param deduvPreset=12 --press applyPreset --cuda-stream
cmp -s out/background-blueprint.png out/background-blueprint-gpu-path.png || echo "GPU path differs from the CPU path" >&2

# My Preset: save a look into slot 1 of a presets file under out/, then load it in a fresh run.
export VELLORA_MYPRESET_DIR="$PWD/out/presets"
render out/background-mypreset-saved.png "$bundle" "$bg" --size 960x540 --param deduvPreset=13 --press applyPreset \
  --param myPreset=0 --param presetName=Greenprint --press savePreset --answer yes
render out/background-mypreset-loaded.png "$bundle" "$bg" --size 960x540 --param myPreset=0 --press loadPreset
written+=("out/presets/Vellora Backgrounds/presets.txt")

# Vellora Camera over a sheet the demo just made, at a few times (the pose
# holds 5 frames), and Vellora Canvas Move from that sheet to a blueprint.
cam=com.tolvane.vellora.camera
for t in 0 5 10; do
  render "out/camera-t$t.png" "$bundle" "$cam" --size 1920x1080 --time "$t" \
    --clip Source=out/background-school-notebook.png
done
render out/camera-strong-t10.png "$bundle" "$cam" --size 1920x1080 --time 10 \
  --clip Source=out/background-school-notebook.png --param wiggle=8 --param wander=0.6 --param vignette=0.8
cm=com.tolvane.vellora.canvasmove
for tr in 0.25 0.5 0.75; do
  render "out/canvasmove-$tr.png" "$bundle" "$cm" --size 1920x1080 --time 0 \
    --clip SourceFrom=out/background-school-notebook.png --clip SourceTo=out/background-blueprint.png \
    --param Transition="$tr" --param easeMode=Smooth
done
render out/canvasmove-swing-blur.png "$bundle" "$cm" --size 1920x1080 --time 0 \
  --clip SourceFrom=out/background-school-notebook.png --clip SourceTo=out/background-blueprint.png \
  --param Transition=0.4 --param move=Swing --param motionBlur=true --param direction=Up-Right

# Vellora (the element effect): a subject on a green screen made from shapes,
# keyed onto a torn card, moving in (24 frames), and two built-in looks.
made out/green-screen.png -- build/bin/make_green_screen out/green-screen.png 1920x1080
made out/green-screen-960.png -- build/bin/make_green_screen out/green-screen-960.png 960x540
written+=(out/green-screen.png)
el=com.tolvane.vellora.element
render out/element-keyed.png "$bundle" "$el" --size 1920x1080 --time 30 \
  --clip Source=out/green-screen.png --param keyer=1
"$host" render "$bundle" "$el" --size 960x540 --frames 0-23 --clip Source=out/green-screen-960.png \
  --param keyer=1 --param moveIn=1 --out "out/element-move-#.png"
# The move holds each pose four frames, and frames 0 to 3 hold the card still
# below the frame: all black, so they go. The poses from frame 4 on show the
# card rising, overshooting and settling.
rm -f out/element-move-{0,1,2,3}.png
for f in 4 8 12 16 20; do written+=("out/element-move-$f.png"); done
for preset in 1:ripped-collage 5:classic-stop-motion; do
  index=${preset%%:*}
  name=${preset#*:}
  render "out/element-$name.png" "$bundle" "$el" --size 1920x1080 --time 30 \
    --clip Source=out/green-screen.png --param keyer=1 --param deduvPreset="$index" --press applyPreset
done
# The crumpled fold: the keyed subject enters as a paper ball that opens.
for t in 2 5 8 11; do
  render "out/element-crumpled-t$t.png" "$bundle" "$el" --size 1920x1080 --time "$t" \
    --clip Source=out/green-screen.png --param keyer=1 --param transition=4
done
# Vellora Letters: the default word, and a word building in over 25 frames.
letters=com.tolvane.vellora.letters
render out/letters-default.png "$bundle" "$letters" --size 1920x1080 --time 12
"$host" render "$bundle" "$letters" --size 1280x720 --frames 0-24 --param LetterText="CUT OUT" \
  --param BuildIn=true --out "out/letters-cut-out-#.png"
for f in 0 6 12 24; do written+=("out/letters-cut-out-$f.png"); done
render out/letters-roulette-bw.png "$bundle" "$letters" --size 1280x720 --time 30 \
  --param LetterText="STOP MOTION!" --param CutFlicker=true --param BW=true --param TintAmount=0.6
# Vellora Text: words writing on over a torn deduv card, a lower third unrolling in and a
# title card building in, each over its first second.
text=com.tolvane.vellora.text
"$host" render "$bundle" "$text" --size 1920x1080 --frames 0-24 --param Line1="Hello" --param Line2="world" \
  --param WriteOn=true --out "out/text-hello-#.png"
for f in 0 6 12 18 24; do written+=("out/text-hello-$f.png"); done
"$host" render "$bundle" "$text" --size 1280x720 --frames 0-24 --param Line1="Ada Lovelace" \
  --param Line2="First programmer" --param PositionPreset=1 --param BuildIn=1 --param WriteOn=true \
  --out "out/text-lower-third-#.png"
for f in 0 8 16 24; do written+=("out/text-lower-third-$f.png"); done
"$host" render "$bundle" "$text" --size 1280x720 --frames 0-24 --param Type=4 --param Line1="Chapter One" \
  --param Line2="The torn page" --param Alignment=1 --param PositionPreset=4 --param BuildIn=4 --param WriteOn=true \
  --out "out/text-title-card-#.png"
for f in 0 8 16 24; do written+=("out/text-title-card-$f.png"); done
render out/text-title-card-draft.png "$bundle" "$text" --size 1280x720 --time 40 --param Type=4 \
  --param Line1="Chapter One" --param Alignment=1 --param PositionPreset=4 --param Draft=true
# Each Build In style as a strip of frames 0, 6, 12 and 18 at 24 fps (the effect's defaults: a
# 0.6 s build held every 5 frames), each Build Out over the clip's last 18 frames, and each card
# Type, drawn by the text rig as the effect draws them; the strips show the card's corner of
# the frame.
textrig=build/bin/vellora-textrig
strip=(--size 960x540 --rate 24 --end 240 --crop 0,250,560,290)
styles=(auto unroll fold-open tri-fold flat crumpled pop slide-in tape-slap)
for i in 1 2 3 4 5 6 7 8; do
  made "out/text-build-in-${styles[$i]}.png" -- "$textrig" "${strip[@]}" --set BuildIn=$i --frames 0,6,12,18 \
    --card "out/text-build-in-${styles[$i]}.png" >/dev/null
  written+=("out/text-build-in-${styles[$i]}.png")
done
outs=(auto roll-up fold-closed tri-fold pop slide-out peel-off)
for i in 1 2 3 4 5 6; do
  made "out/text-build-out-${outs[$i]}.png" -- "$textrig" "${strip[@]}" --set BuildOut=$i --frames 221,227,233,239 \
    --card "out/text-build-out-${outs[$i]}.png" >/dev/null
  written+=("out/text-build-out-${outs[$i]}.png")
done
types=(strip taped-note speech-bubble sticky-note title-card torn)
for i in 0 1 2 3 4 5; do
  made "out/text-type-${types[$i]}.png" -- "$textrig" --size 960x540 --rate 24 --time 30 --set Type=$i \
    --card "out/text-type-${types[$i]}.png" >/dev/null
  written+=("out/text-type-${types[$i]}.png")
done
made out/text-long-line.png -- "$textrig" --size 1920x1080 --rate 24 --time 30 --set Line2= \
  --set "Line1=Sixty characters of words that would run off the frame here!" --card out/text-long-line.png >/dev/null
written+=(out/text-long-line.png)
# The panel dresser on a fake Inspector (Qt's offscreen platform): the Element
# panel dressed, on its first page and after its SETUP page button was pressed.
if cmake --build --preset default -j "$jobs" --target TlvHouseDeduv tlvhouse_demo >/dev/null 2>&1; then
  QT_QPA_PLATFORM=offscreen made out/dresser-look.png out/dresser-setup.png -- build/dresser/tlvhouse_demo out \
    2>/dev/null | tail -n 1
  written+=(out/dresser-look.png out/dresser-setup.png)
else
  echo "TlvHouseDeduv not built (Qt 5 missing?): no dresser screenshots"
fi

# The tearing transitions: each family's default style a quarter, half and
# three quarters of the way from one made picture to another.
for family in edgewipe centerpunch curtain edgeroll; do
  for progress in 0.25 0.5 0.75; do
    render "out/transition-$family-$progress.png" "$bundle" "com.tolvane.vellora.tr.$family" --size 1920x1080 \
      --clip SourceFrom=out/background-blueprint.png --clip SourceTo=out/background-kraft-notes.png \
      --param Transition="$progress"
  done
done

# Vellora Emojis: the light bulb over a second, a few others, the labelled
# pieces of a library emoji without the library and with its strip missing,
# and a library emoji from a small library.
em=com.tolvane.vellora.emoji
for t in 0 3 6 9; do
  render "out/emoji-bulb-t$t.png" "$bundle" "$em" --size 960x540 --time "$t"
done
render out/emoji-fire-t4.png "$bundle" "$em" --size 960x540 --time 4 --param search=fire
render out/emoji-thumbs-dark.png "$bundle" "$em" --size 960x540 --time 2 --param search=thumbs --param skinTone=5
render out/emoji-check-held.png "$bundle" "$em" --size 960x540 --time 40 --param search=check
render out/emoji-library-not-installed.png "$bundle" "$em" --size 960x540 --param emojiCode=1f355 --param pickBy=0
mkdir -p out/emoji-library
echo "vellora-emojis-library 1 demo" > out/emoji-library/index.txt
VELLORA_EMOJIS_LIBRARY="$PWD/out/emoji-library" render out/emoji-library-strip-missing.png "$bundle" "$em" \
  --size 960x540 --param emojiCode=1f355 --param pickBy=0
# A small library (two emoji) rendered by the generator, as the full
# vellora_emoji_library target renders all of it; the pizza then shows.
rm -rf out/emoji-library-small
build/resources/vellora-resgen --emoji-library --out out/emoji-library-small --emoji-sheets 1f355,1f436
VELLORA_EMOJIS_LIBRARY="$PWD/out/emoji-library-small" render out/emoji-library-pizza.png "$bundle" "$em" \
  --size 960x540 --time 3 --param search=pizza
# The 100 Starter emoji (one frame each) and every frame of five of them,
# read back from the bundle's strips. The tool replaces only pictures it
# wrote and marked so; out/ is the demo's own, and what a build from before
# that mark wrote there goes first.
rm -f out/emoji-starter-contact.png out/emoji-strip-*.png
made out/emoji-starter-contact.png out/emoji-strip-1f4a1.png out/emoji-strip-1f525.png out/emoji-strip-1f44b.png \
  out/emoji-strip-1f600.png out/emoji-strip-2764.png -- build/resources/vellora-resgen --emoji-contact "$bundle/Contents/Resources" out
written+=(out/emoji-starter-contact.png out/emoji-strip-1f4a1.png out/emoji-strip-1f525.png out/emoji-strip-1f44b.png
  out/emoji-strip-1f600.png out/emoji-strip-2764.png)

# Vellora World: the example scene of examples/first-scene with pictures the
# demo made above, at a hold, mid-travel, at a chapter's title, during the
# curtain into chapter 2, at its stop, during the fly-through into chapter 3
# and at the last stop. The travel frame is late in the move, where the
# chapter title has mostly taken over from the cut-out heading it fades in
# against; the curtain and the fly-through are caught while the old view is
# still tearing or bursting open (a few frames later only its edges show).
cmake --build --preset default -j "$jobs" --target vellora_unlisted >/dev/null
scene_dir="$PWD/out/first-scene"
rm -rf "$scene_dir"
mkdir -p "$scene_dir/pictures"
cp examples/first-scene/world.json examples/first-scene/words.json "$scene_dir/"
cp out/background-blueprint.png "$scene_dir/pictures/blueprint.png"
cp out/background-kraft-notes.png "$scene_dir/pictures/notes.png"
cp out/emoji-bulb-t9.png "$scene_dir/pictures/bulb.png"
world_bundle=build/tests/world/VelloraUnlisted.ofx.bundle
for shot in 60:hold 120:travel 144:title 176:curtain 230:idea 370:fly-through 440:last-stop; do
  render "out/world-${shot#*:}.png" "$world_bundle" com.tolvane.vellora.world --size 1920x1080 --time "${shot%%:*}" \
    --param scenefile="$scene_dir/world.json"
done

# Scene kits: emoji, rubber stamps, kit shapes and a drawn object, all from
# the bundle's Resources (the scene has no pictures of its own).
render out/world-kits.png "$world_bundle" com.tolvane.vellora.world --size 1920x1080 --time 48 \
  --param scenefile="$PWD/examples/kits/world.json"

# A travel scene: the van of examples/travel rides past layers of kit scenery
# sliding at their depths' speeds; two frames a second apart show the parallax.
for shot in 100:a 124:b; do
  render "out/world-depth-${shot#*:}.png" "$world_bundle" com.tolvane.vellora.world --size 1920x1080 \
    --time "${shot%%:*}" --param scenefile="$PWD/examples/travel/world.json"
done
# Figures: a walker on her way, then waving while a small crowd cheers (the
# figure kit's people, no pictures of the scene's own).
for shot in 30:walk 84:wave; do
  render "out/world-figures-${shot#*:}.png" "$world_bundle" com.tolvane.vellora.world --size 1920x1080 \
    --time "${shot%%:*}" --param scenefile="$PWD/examples/figures/world.json"
done

# A journey: a face hops from home to the market while the camera travels
# (before, halfway, landed), then a bulb hops and walks to the park; the
# route's dashes and footsteps pop in as the camera goes.
for shot in 48:leaving 72:halfway 96:landed 160:walking; do
  render "out/world-journey-${shot#*:}.png" "$world_bundle" com.tolvane.vellora.world --size 1920x1080 \
    --time "${shot%%:*}" --param scenefile="$PWD/examples/journey/world.json"
done

# A whiteboard explainer: the hand draws the title block stroke by stroke
# with a glowing pen while the heat pump draws itself part by part; frames
# 52-58 follow the pen through "HEAT P"; later the compressor dims when the
# flow stops (shown once the charts, counter and myth are on the board too,
# so the zoomed-out board is not two thirds empty).
"$host" render "$world_bundle" com.tolvane.vellora.world --size 640x360 --frames 52-58 \
  --param scenefile="$PWD/examples/whiteboard/world.json" --out "out/wb-#.png"
written+=(out/wb-52.png out/wb-53.png out/wb-54.png out/wb-55.png out/wb-56.png out/wb-57.png out/wb-58.png)
for shot in 62:hand 528:dimmed; do
  render "out/world-whiteboard-${shot#*:}.png" "$world_bundle" com.tolvane.vellora.world --size 1920x1080 \
    --time "${shot%%:*}" --param scenefile="$PWD/examples/whiteboard/world.json"
done
# A working model: the heat pump's parts joined by square-routed pipes and a
# wire, its refrigerant running round the loop and sparks along the wire.
render out/world-heat-pump.png "$world_bundle" com.tolvane.vellora.world --size 1920x1080 --time 250 \
  --param scenefile="$PWD/examples/whiteboard/heat-pump.json"

# A paper stage: a table with a standing picture card, a sticker card, a
# block house and a small crowd, cards popping up and later lying down, the
# camera moving between shots (the first seconds frame by frame, then a
# frame from each shot).
"$host" render "$world_bundle" com.tolvane.vellora.world --size 960x540 --frames 84-90 \
  --param scenefile="$PWD/examples/stage/world.json" --out "out/stage-#.png"
written+=(out/stage-84.png out/stage-85.png out/stage-86.png out/stage-87.png out/stage-88.png out/stage-89.png
  out/stage-90.png)
for shot in 20:wide 60:popped 110:push-in 175:house 200:lying 235:crane; do
  render "out/world-stage-${shot#*:}.png" "$world_bundle" com.tolvane.vellora.world --size 1920x1080 \
    --time "${shot%%:*}" --param scenefile="$PWD/examples/stage/world.json"
done

# Vellora Scene: three of the demo's pictures and a line of text under a
# camera move from a wide start to a closer end, and the same frame with its
# viewer overlay drawn on (green start frame, orange end frame, piece boxes).
render out/scene.png "$world_bundle" com.tolvane.vellora.scene --size 1920x1080 --time 40 \
  --param p1file="$PWD/out/background-blueprint.png" --param p2file="$PWD/out/emoji-bulb-t9.png" \
  --param p3file="$PWD/out/background-kraft-notes.png" --param text="Three pictures, one sheet" \
  --param camstartzoom=0.8 --param camend=0.55,0.5 --param camendzoom=1.15 --overlay out/scene-overlay.png
written+=(out/scene-overlay.png)
# Vellora Scene Multi: the same three pictures as input clips.
render out/scenemulti.png "$world_bundle" com.tolvane.vellora.scenemulti --size 1920x1080 --time 40 \
  --clip Source=out/background-kraft-notes.png --clip Piece1=out/background-blueprint.png \
  --clip Piece2=out/emoji-bulb-t9.png --clip Piece3=out/background-school-notebook.png --param text="From three clips"
# Vellora Multi-Input: a background with three emoji stacked over it (each
# from the bottom-left corner at its own size).
render out/multiin.png "$world_bundle" com.tolvane.vellora.multiin --size 1920x1080 \
  --clip Source=out/background-kraft-notes.png --clip Element2=out/emoji-fire-t4.png \
  --clip Element3=out/emoji-thumbs-dark.png --clip Element5=out/emoji-bulb-t9.png

# Films: the sample film of examples/first-film composed, painted and drawn
# by vellora-film at its second second, then the same frame in every built-in kit,
# a paper kit first (the film's own kit is the clean flat one).
film_tool=build/bin/vellora-film
made out/film-first.png -- "$film_tool" render examples/first-film/world.json --time 2 --size 1920x1080 \
  --out out/film-first.png >/dev/null
written+=(out/film-first.png)
for kit in toon $("$film_tool" kit list | awk '$1 != "toon" {print $1}'); do
  made "out/film-first-$kit.png" -- "$film_tool" render examples/first-film/world.json --time 2 --size 960x540 \
    --look "kit=$kit" --out "out/film-first-$kit.png" >/dev/null
  written+=("out/film-first-$kit.png")
done

# Films of what the engine draws: flows and riders, labels, the stage with a
# room and props, a hand drawing on a whiteboard, components, figures and the
# drawing library's machines, one frame each.
for sample in flows:2.5 diagram-labels:4 diorama:2.2 stage:1.6 whiteboard:5.3 sketch:4 motion:3.2 swatches:1 \
  forest:2 components-1:2.5 components-2:2.7 components-3:2 people:2 drawn-cast:2 machines:3 signs:2; do
  name=${sample%%:*}
  made "out/film-$name.png" -- "$film_tool" render "tests/film/films/$name.json" --time "${sample#*:}" \
    --size 960x540 --out "out/film-$name.png" >/dev/null
  written+=("out/film-$name.png")
done

# The example films of the user's guide (docs/films.md): two frames of each,
# and the sound tracks of the narrated explainer (the others are silent).
for sample in explainer:1.2:5.6 diorama:1:4.5 components:1:3 whiteboard-film:5:9.5; do
  IFS=: read -r name first second <<<"$sample"
  n=1
  for t in "$first" "$second"; do
    made "out/film-example-$name-$n.png" -- "$film_tool" render "examples/$name/world.json" --time "$t" \
      --size 960x540 --out "out/film-example-$name-$n.png" >/dev/null
    written+=("out/film-example-$name-$n.png")
    n=$((n + 1))
  done
done
# The guide's walkthrough film in every built-in kit, on the frame where its
# title, kettle, label and caption all show.
for kit in $("$film_tool" kit list); do
  made "out/film-explainer-$kit.png" -- "$film_tool" render examples/explainer/world.json --time 3.6 \
    --size 960x540 --look "kit=$kit" --out "out/film-explainer-$kit.png" >/dev/null
  written+=("out/film-explainer-$kit.png")
done
# The export replaces only tracks its record names; tracks a build from
# before that record wrote here have none.
[ -f out/film-example-explainer-sound/sound-export.sha256 ] || rm -rf out/film-example-explainer-sound
made out/film-example-explainer-sound/music.wav out/film-example-explainer-sound/sfx-1.wav -- \
  "$film_tool" sound export examples/explainer/world.json --out out/film-example-explainer-sound >/dev/null
written+=(out/film-example-explainer-sound/music.wav out/film-example-explainer-sound/sfx-1.wav)

# Film sound: every built-in sound, and each music bed and ambience loop for
# 20 s, synthesised as 24-bit WAV files (listen to them; nothing is read from
# disk).
mkdir -p out/sound
while read -r name _; do
  length=()
  [[ $name == bed:* || $name == loop:* ]] && length=(20)
  file="out/sound/${name/:/-}.wav"
  made "$file" -- build/bin/vellora-film sound render "$name" "${length[@]}" --out "$file" >/dev/null
  written+=("$file")
done < <(build/bin/vellora-film sound list)

echo "Wrote:"
for f in "${written[@]}"; do echo "  $(pwd)/$f"; done

# One page to look at them all, grouped by effect, each with its command.
printf '%s\n' "${written[@]}" > out/written.txt
python3 scripts/demo_index.py --manifest "$manifest" --written out/written.txt --out out/index.html
echo "Every frame on one page: file://$(pwd)/out/index.html"
