#!/usr/bin/env bash
# Sets up what is missing, then builds and runs the whole test suite twice:
# an optimised build, and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
for preset in default sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
# The 64-bit Arm build and its tests under emulation (skipped, with the
# reason, when the cross tools cannot be installed).
scripts/test-arm.sh
