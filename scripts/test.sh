#!/usr/bin/env bash
# Sets up what is missing, then builds and runs the whole test suite twice,
# with warnings as errors: an optimised GCC build, and a clang build under
# AddressSanitizer and UndefinedBehaviorSanitizer (float-to-integer overflow
# included) that also holds the fuzz harnesses; then fuzzes each harness for
# a bounded time (FUZZ_SECONDS, default 20; 0 skips). The GCC sanitizer build stays
# available as the `sanitize` preset. Last, the 64-bit Arm build: arbook, the
# scenarios and their traces under qemu-user (ARBOOK_TEST_ARM=0 leaves it
# out; docs/arm.md). Then the web build: the scenarios' traces under node and
# in headless chromium against the native ones (ARBOOK_TEST_WEB=0 leaves it
# out; docs/web.md).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage ends with a line giving its time ("== default build and tests:
# 9 min 12 s"), and the run with the whole time, so a slow stage shows.
run_start=$(date +%s)
stage=""
took() { local s=$(( $(date +%s) - $1 )); echo "$(( s / 60 )) min $(( s % 60 )) s"; }
end_stage() {
  [ -n "$stage" ] && echo "== $stage: $(took "$stage_start")${1:+ ($1)}"
  stage=""
}
begin_stage() {
  end_stage
  stage=$1
  stage_start=$(date +%s)
}
trap 'status=$?; [ $status -eq 0 ] || end_stage "failed"; echo "== whole run: $(took "$run_start")"' EXIT

begin_stage "setup"
scripts/deps.sh

# Every native build goes through the machine's compiler cache (ccache), with
# paths taken relative to this clone, so that CI's fresh clone compiles only
# what changed since the last run on this machine. ARBOOK_CCACHE=0 leaves it out.
if [ "${ARBOOK_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

begin_stage "default build and tests"
echo "== default build"
cmake --preset default -DARBOOK_WERROR=ON >/dev/null
cmake --build --preset default
ctest --preset default

begin_stage "clang-sanitize build and tests"
echo "== clang-sanitize build"
cmake --preset clang-sanitize -DARBOOK_WERROR=ON >/dev/null
cmake --build --preset clang-sanitize
no_leak_check='^(window\.|SmallBookBadInput$)'
ctest --preset clang-sanitize -E "$no_leak_check"
# The window tests draw with Mesa's software renderer, and the bad-camera test
# makes OpenCV load and unload its capture plugins: both leave a few blocks
# allocated by code that is unloaded by the time the leak check runs, so no
# suppression can name it. Leak checks are off for those tests, every other
# check stays on.
(cd build/clang-sanitize &&
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j 8 -R "$no_leak_check")

if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  begin_stage "fuzzing"
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" tests/fuzz/run.sh build/clang-sanitize
fi

# The 64-bit Arm build under qemu-user: arbook, the bundled scenarios and
# their traces against the native build's (scripts/test-arm.sh --all runs
# every Arm test; docs/arm.md). It skips itself, saying why, when the cross
# tools cannot be set up; ARBOOK_TEST_ARM=0 leaves it out.
if [ "${ARBOOK_TEST_ARM:-1}" != 0 ]; then
  begin_stage "arm64 build and tests"
  scripts/test-arm.sh
else
  echo "== arm64 build not run: ARBOOK_TEST_ARM=0"
fi

# The web build (WebAssembly): scripts/web.sh test. It skips itself, saying
# why, when its tools cannot be set up here; ARBOOK_TEST_WEB=0 leaves it out.
if [ "${ARBOOK_TEST_WEB:-1}" = 0 ]; then
  echo "== web build not run: ARBOOK_TEST_WEB=0"
elif ! scripts/deps-web.sh; then
  echo "== web build SKIPPED: emscripten, chromium or the WebAssembly libraries cannot be set up here (see above)"
else
  begin_stage "web build and tests"
  scripts/web.sh test
fi
end_stage
