#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/: the intro's start screen, the menus (books, book menu,
# animals editions, the edition warning), the loading screen, the models
# gallery, and a page of every book seen by the synthetic camera and found by
# the camera page tracker, with its model standing on it, each drawn by
# `arbook play` on a virtual display (Xvfb with Mesa's software OpenGL).
# Rerun it after changing how things are drawn:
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

# book NAME SCENE PAGE: the synthetic camera holds PAGE still, near, a
# little below the middle of its picture and tilted back 45 degrees as a book
# on a table is; NAME.png is the window once the tracker has found the page
# and the model has settled on it. The portrait pictures fill the portrait
# window.
book() {
  local name=$1 scene=$2 page=$3 frames=45
  printf 'show %s 600 coverage=0.6 tilt=45 direction=180 y=0.1 noise=2\n' "$page" > "$work/$name.motion"
  tests/window/with_xvfb.sh "$arbook" play --scene "$scene" --synthetic "$work/$name.motion" --picture-size 480x640 \
    --frames "$frames" --fps 30 --audio null --size 360x640 --quiet --screenshot "$frames:$out/$name.png" >/dev/null
  echo "wrote $out/$name.png"
}

# The menus, from the top: the intro's start screen, the books menu, the book menu, the animals
# books' choice, the edition warning (a dialog over the dimmed panel), the
# loading card over the dimmed book menu, and the models gallery.
shot intro Intro 200
shot books Books 5
shot menu "Selection Scene" 5
shot editions "Animals Books Selection" 0 "frames 2" "click Editions/Welcome/Read" "frames 2"
shot warning "Animals Books Selection" 0 "frames 2" "click Editions/Welcome/Read" "frames 2" \
  "click Editions/Choice/BooksPanel/FirstCover" "frames 3"
shot loading "Selection Scene" 0 "loadpace 4" "frames 1" "click Menu/GeneralList/Fruits" "frames 25"
shot gallery General 40
shot gallery-next General 40 "frames 2" "click Gallery/Next" "frames 1" "click Gallery/Next" "frames 1"
book leafwise Leafwise africanelephant
book cover Leafwise kidscover
book instructions Age3to6 Instructions
book age3to6 Age3to6 africanelephant
book alphabet AlphabetLeafwise A
book fruits Fruits BlackCurrant
book veggies Veggies Artichoke
