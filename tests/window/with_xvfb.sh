#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, with Mesa's
# software OpenGL), so window tests can run in parallel on a machine
# without a screen. Xvfb picks a free display number itself, and does not
# reset between the windows one test program opens one after another.
set -euo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || { echo "error: Xvfb did not start: $(tail -n 1 "$dir/log")" >&2; exit 2; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "error: Xvfb gave no display number" >&2; exit 2; }
export DISPLAY=":$(head -n 1 "$dir/display")"
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY
"$@"
