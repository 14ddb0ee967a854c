#!/usr/bin/env bash
# Makes the app's sounds and the audio tests' sound files. The results are
# committed, so builds and tests never run this; run it again only to change
# a sound. Needs sox (with its OGG support) and espeak-ng:
#
#   apt-get install -y sox libsox-fmt-all espeak-ng
#   tools/make_audio.sh
#
# Everything is generated (tones) or rendered (speech) here; nothing comes
# from outside the project.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
content="$root/content/audio"
tests="$root/tests/data/audio/audio"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_audio.sh: $tool is not installed" >&2; exit 1; }
done

rate=22050
mkdir -p "$content/music" "$content/cues" "$content/narration" "$tests"

# note OUT KIND SEMITONES SECONDS: one note, SEMITONES from A4 (440 Hz), with
# a quick rise and a long fade so that notes join without clicks.
note() {
  sox -n -r "$rate" -c 1 -b 16 "$1" synth "$4" "$2" "%$3" fade q 0.01 "$4" "$(echo "$4 * 0.8" | bc -l)" gain -6
}

# melody OUT KIND SECONDS_PER_NOTE SEMITONES...: the notes one after another.
melody() {
  local out="$1" kind="$2" len="$3"
  shift 3
  local parts=() i=0
  for n in "$@"; do
    if [ "$n" = "-" ]; then
      sox -n -r "$rate" -c 1 -b 16 "$work/n$i.wav" trim 0 "$len"
    else
      note "$work/n$i.wav" "$kind" "$n" "$len"
    fi
    parts+=("$work/n$i.wav")
    i=$((i + 1))
  done
  sox "${parts[@]}" "$out"
}

# pad OUT SECONDS SEMITONES...: a soft held chord under a melody.
pad() {
  local out="$1" len="$2"
  shift 2
  local parts=() i=0
  for n in "$@"; do
    sox -n -r "$rate" -c 1 -b 16 "$work/p$i.wav" synth "$len" sine "%$n" tremolo 0.3 20 gain -18
    parts+=("$work/p$i.wav")
    i=$((i + 1))
  done
  sox -m "${parts[@]}" "$out"
}

# track NAME: melody and pad mixed, a little room added, stored as OGG.
track() {
  local name="$1"
  local seconds
  seconds="$(soxi -D "$work/$name-melody.wav")"
  pad "$work/$name-pad.wav" "$seconds" "${@:2}"
  sox -m "$work/$name-melody.wav" "$work/$name-pad.wav" "$work/$name.wav" reverb 40 50 60 gain -n -3
  sox "$work/$name.wav" -C 1 "$content/music/$name.ogg"
}

# ---- music: three short loops
# Meadow: a bright plucked tune in C major pentatonic.
melody "$work/meadow-melody.wav" pluck 0.3 \
  -9 -5 -2 0 -2 -5 -9 - -7 -5 -2 -5 -7 -9 - - \
  -9 -5 -2 3 0 -2 -5 - -2 0 -2 -5 -7 -5 -9 - \
  3 0 -2 0 3 5 3 - 0 -2 -5 -2 0 -2 -5 - \
  -9 -5 -2 0 -2 -5 -7 - -5 -7 -9 -7 -9 - - -
track meadow -21 -17 -14

# River: a slower, rounder tune in A minor.
melody "$work/river-melody.wav" triangle 0.45 \
  0 3 7 3 5 3 0 - -2 0 3 0 -2 -5 - - \
  0 3 7 10 7 5 3 - 5 3 0 -2 0 - - - \
  -5 -2 0 3 5 3 0 - -2 -5 -7 -5 -2 0 - -
track river -24 -21 -17

# Stars: a quiet lullaby of high bell-like notes.
melody "$work/stars-melody.wav" sine 0.6 \
  7 12 11 7 4 - 5 4 2 0 - - \
  7 12 14 12 11 - 9 7 4 2 - - \
  4 7 9 7 4 2 0 - - -
track stars -17 -12 -8

# ---- cues: a rising chime for a page found, a falling one for a page lost
note "$work/f1.wav" sine 7 0.12
note "$work/f2.wav" sine 14 0.25
sox "$work/f1.wav" "$work/f2.wav" "$work/found.wav" reverb 30 gain -n -4
sox "$work/found.wav" -C 2 "$content/cues/found.ogg"
note "$work/l1.wav" sine 2 0.12
note "$work/l2.wav" sine -5 0.25
sox "$work/l1.wav" "$work/l2.wav" "$work/lost.wav" reverb 30 gain -n -6
sox "$work/lost.wav" -C 2 "$content/cues/lost.ogg"

# ---- narration: a short story read by espeak-ng
cat >"$work/story.txt" <<'EOF'
Hello, little reader. Open the book, and point the phone at a page.
Look! A sleepy bear is waking up in the forest. He stretches his paws,
and he sniffs the morning air. Can you turn him around with your finger?
Now pinch, and make him bigger. Bigger still! Well done.
Turn the page, and let us see who is hiding in the garden.
EOF
espeak-ng -v en-gb -s 140 -p 55 -w "$work/story-raw.wav" -f "$work/story.txt"
sox "$work/story-raw.wav" -r "$rate" -c 1 "$work/story.wav" gain -n -3
sox "$work/story.wav" -C 1 "$content/narration/story.ogg"

# ---- test files: exact lengths, each format, and broken ones
sox -n -r 8000 -c 1 -b 16 "$tests/three-seconds.flac" synth 3 sine 440 gain -12
sox -n -r 8000 -c 2 -b 16 "$tests/one-second-stereo.wav" synth 1 sine 330 sine 440 gain -12
sox -n -r 11025 -c 1 "$tests/two-seconds.ogg" synth 2 sine 550 gain -12
sox -n -r 8000 -c 1 -b 16 "$tests/half-second.wav" synth 0.5 sine 660 gain -12
sox -n -r 8000 -c 1 -b 16 "$tests/ten-seconds.flac" synth 10 sine 220 gain -18
sox -n -r 8000 -c 4 -b 16 "$tests/four-channels.wav" synth 0.1 sine 440 gain -12
sox -n -r 8000 -c 1 -b 16 "$tests/no-sound.wav" trim 0 0
printf 'this is a text file, not sound\n' >"$tests/not-sound.wav"

du -ch "$content"/*/* "$tests"/* | tail -1
