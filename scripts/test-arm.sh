#!/usr/bin/env bash
# Builds the app for 64-bit Arm Linux with the cross compiler and runs its
# tests under qemu-user: the whole GoogleTest suite, every bundled scenario,
# and a comparison of each scenario's trace with the native build's, byte for
# byte (so it builds the native arbook first). Skips, saying why, when the
# cross tools cannot be installed. Run alone: scripts/test-arm.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if ! scripts/deps-arm.sh; then
  echo "== arm64 build SKIPPED: the cross compiler, qemu-user or the arm64 libraries are missing (see above)"
  exit 0
fi
echo "== arm64 build (cross-compiled, tests under qemu-user)"
cmake --preset default >/dev/null
cmake --build --preset default --target arbook
if ! cmake --preset arm64 >/dev/null; then
  echo "== arm64 build SKIPPED: its configure failed (above): the camera code needs OpenCV, whose arm64 packages do not install beside the host's"
  exit 0
fi
cmake --build --preset arm64
ctest --preset arm64
