#!/usr/bin/env bash
# Builds the app for 64-bit Arm Linux with the cross compiler and runs it
# under qemu-user. Skips, saying why, when the cross tools cannot be set up
# (scripts/deps-arm.sh).
#
#   scripts/test-arm.sh          the program (engine, books, camera and window
#                                code) and, under qemu, every bundled scenario,
#                                each one's trace compared byte for byte with
#                                the native build's, and the docs' examples;
#                                what CI runs
#   scripts/test-arm.sh --all    the whole tree and every Arm test: the
#                                GoogleTest suite, the soak runs and the
#                                content check too
#
# The native arbook that the traces are compared with is built first.
set -euo pipefail
cd "$(dirname "$0")/.."
all=0
case "${1:-}" in
  "") ;;
  --all) all=1 ;;
  *) echo "test-arm.sh: unknown option '$1' (the one option is --all)" >&2; exit 2 ;;
esac

start=$(date +%s)
if ! scripts/deps-arm.sh; then
  echo "== arm64 build SKIPPED: the cross compiler, qemu-user or the arm64 libraries cannot be set up here (see above)"
  exit 0
fi
echo "== arm64 build (cross-compiled, tests under qemu-user)$([ $all = 1 ] && echo ', everything')"
cmake --preset default >/dev/null
cmake --build --preset default --target arbook
cmake --preset arm64 >/dev/null
if [ $all = 1 ]; then
  cmake --build --preset arm64
  ctest --preset arm64
else
  cmake --build --preset arm64 --target arbook
  ctest --preset arm64 -R '^(scenario|cross\.trace|docs\.example)\.'
fi
echo "== arm64 build and tests took $(( $(date +%s) - start )) s"
