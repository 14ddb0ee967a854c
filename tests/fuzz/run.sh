#!/usr/bin/env bash
# Fuzzes the harnesses of a clang-sanitize build for a bounded time each.
#
#   tests/fuzz/run.sh BUILD_DIR [TARGET...]          # 25 s each (FUZZ_SECONDS),
#                                                    # FUZZ_JOBS side by side (one per core)
#   tests/fuzz/run.sh --seeds-only BUILD_DIR TARGET  # only replay the seeds
#
# The mutations follow FUZZ_SEED (default 1), so a slower machine runs a
# prefix of what a faster one ran; FUZZ_SEED=0 picks a fresh seed each run.
#
# Seeds come from the bundled content and tests/fuzz/seeds/TARGET. Any crash,
# leak or undefined behaviour fails the run; the input is kept in
# BUILD_DIR/fuzz/TARGET/ (crash-*, leak-*) to replay with
# `BUILD_DIR/tests/fuzz/fuzz_TARGET FILE`.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seeds_only=0
if [ "${1:-}" = "--seeds-only" ]; then seeds_only=1; shift; fi
build="$(cd "$1" && pwd)"; shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene catalogue scenario clip json model calibration motion page_cache)
seconds="${FUZZ_SECONDS:-25}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$here/leaks.supp"

# Fuzzes one harness; its output goes to its log, a summary to stdout.
fuzz_one() {
  local t="$1" work="$build/fuzz/$1"
  rm -rf "$work/seeds"
  mkdir -p "$work/corpus" "$work/seeds"
  # Seed corpus: the bundled files of the harness's kind, and hand-made ones.
  case "$t" in
    scene | json) cp "$root"/content/scenes/*.json "$root"/content/templates/*/*.json "$work/seeds/" 2>/dev/null || true ;;
    catalogue)
      cp "$root/content/catalogue.json" "$work/seeds/bundled.json"
      local i=0 f; for f in "$root"/tests/data/*/catalogue.json "$root"/tests/data/*/*/catalogue.json; do
        [ -f "$f" ] && cp "$f" "$work/seeds/test-$((i++)).json"; done ;;
    scenario) cp "$root"/content/scenarios/*.scenario "$root"/docs/examples/hello/*.scenario "$work/seeds/" ;;
    clip) find "$root/content/audio" "$root/tests/data/audio" -type f -exec cp {} "$work/seeds/" \; ;;
    model) cp "$root"/tests/window/data/content/models/*.gltf "$work/seeds/" ;;
  esac
  [ -d "$here/seeds/$t" ] && cp "$here/seeds/$t"/* "$work/seeds/"
  local bin="$build/tests/fuzz/fuzz_$t"
  # The model harness needs the window backend, which a build may leave out.
  if [ ! -x "$bin" ] && [ "$t" = model ]; then echo "== fuzz $t: not built (no window backend), skipped"; return; fi
  if [ "$seeds_only" -eq 1 ]; then
    (cd "$work" && "$bin" -runs=0 "$work/seeds")
    return
  fi
  if ! (cd "$work" && "$bin" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
          -print_final_stats=1 "$work/corpus" "$work/seeds" >"$work/log.txt" 2>&1); then
    tail -n 80 "$work/log.txt"
    echo "fuzz $t: failed; the input is in $work" >&2
    return 1
  fi
  echo "== fuzz $t: $(grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$work/log.txt" | tr '\n' ' ')"
}

# Harnesses are single-threaded: FUZZ_JOBS of them (default: one per core,
# at most 4) run side by side, each for the full time.
jobs="${FUZZ_JOBS:-$(nproc)}"
[ "$jobs" -gt 4 ] && jobs=4
[ "$seeds_only" -eq 1 ] && jobs=1
echo "== fuzzing ${targets[*]}, ${seconds} s each, $jobs at a time"
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
