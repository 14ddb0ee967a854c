#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/: the book menu, its loading
# screen, and the first page of every book found by the scripted tracker,
# each drawn by `arbook play` on a virtual display (Xvfb with Mesa's
# software OpenGL). Rerun it after changing how things are drawn:
#
#   scripts/screenshots.sh [OUTPUT_FOLDER]     (default docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
out=${1:-docs/screenshots}
mkdir -p "$out"
work=$(mktemp -d)  # the scenarios
trap 'rm -rf "$work"' EXIT
arbook=build/default/apps/arbook/arbook

# shot NAME SCENE FRAMES SCENARIO_LINES...: plays the lines, then FRAMES more
# frames at 30 fps, and writes NAME.png of the last frame.
shot() {
  local name=$1 scene=$2 frames=$3
  shift 3
  printf '%s\n' "$@" > "$work/$name.scenario"
  tests/window/with_xvfb.sh "$arbook" play --scene "$scene" --scenario "$work/$name.scenario" \
    --frames "$frames" --fps 30 --audio null --size 360x640 --quiet \
    --screenshot "$(( $(grep -o 'frames [0-9]*' "$work/$name.scenario" | awk '{n += $2} END {print n}') + frames )):$out/$name.png" \
    >/dev/null
  echo "wrote $out/$name.png"
}

# A page held half a metre in front of the camera, a little below the
# middle, turned so the model shows three quarters of its side. The tracker
# writes the pose anew every frame, as a camera's would, so that smoothed
# anchors settle on it.
page() {
  printf 'found %s\n' "$1"
  for _ in $(seq 40); do printf 'pose %s 0 -0.04 0.45 0 -35 0\nframes 1\n' "$1"; done
}

shot menu "Selection Scene" 5
shot loading "Selection Scene" 0 "loadpace 4" "frames 1" "click Menu/GeneralList/Fruits" "frames 25"
shot leafwise Leafwise 0 "$(page africanelephant)"
shot age3to6 Age3to6 0 "$(page africanelephant)"
shot alphabet AlphabetLeafwise 0 "$(page A)"
shot fruits Fruits 0 "$(page BlackCurrant)"
shot veggies Veggies 0 "$(page Artichoke)"
