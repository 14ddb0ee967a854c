#!/usr/bin/env bash
# The web build (WebAssembly, docs/web.md): sets up what is missing
# (scripts/deps-web.sh; as root, no questions), then
#
#   scripts/web.sh            builds it: build/web/site holds the page, and
#                             build/web/apps/arbook/arbook.js the program for node
#   scripts/web.sh test       builds it and the native arbook, then runs the
#                             web tests: every bundled scenario's trace under
#                             node and in headless chromium against the native one
#   scripts/web.sh figures    the tracker's detection benchmark and the picture
#                             operations it spends its time in, natively and
#                             in WebAssembly (node) one after the other, their
#                             ratios, the page's compressed download, and in
#                             chromium with a fake camera the time to the
#                             first camera picture and the frame's main-thread time
#   scripts/web.sh serve [PORT]
#                             builds it and serves the page on
#                             http://127.0.0.1:PORT/ (default 8080)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
case "$mode" in
  build | test | figures) [ $# -le 1 ] || { echo "web.sh: '$mode' takes no more arguments" >&2; exit 2; } ;;
  serve) [ $# -le 2 ] || { echo "web.sh: serve takes one port at most" >&2; exit 2; } ;;
  *) echo "web.sh: unknown command '$mode' (build, test, figures or serve [PORT])" >&2; exit 2 ;;
esac
start=$(date +%s)
# The compiler cache does not know Emscripten's compiler: the web build
# compiles directly.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
scripts/deps-web.sh
export NODE_PATH=/usr/share/nodejs
echo "== web build (WebAssembly)"
cmake --preset web -DARBOOK_WEB_DEPS="$(scripts/web-deps-dir.sh)" >/dev/null
cmake --build --preset web
case "$mode" in
  test)
    cmake --preset default >/dev/null
    cmake --build --preset default --target arbook
    ctest --preset web
    echo "== web build and tests took $(( $(date +%s) - start )) s"
    ;;
  figures)
    cmake --preset default >/dev/null
    cmake --build --preset default --target tracking_bench image_ops_bench
    cmake --build --preset web --target tracking_bench image_ops_bench
    out=build/web/figures
    mkdir -p "$out"
    # A benchmark natively, then in WebAssembly (node), one after the other.
    side_by_side() {  # side_by_side NAME FILTER REPETITIONS
      build/default/bench/$1 --benchmark_filter="$2" --benchmark_repetitions="$3" \
        --benchmark_report_aggregates_only=true --benchmark_out="$out/$1-native.json" --benchmark_out_format=json >/dev/null
      node --no-experimental-fetch build/web/bench/$1.js --benchmark_filter="$2" --benchmark_repetitions="$3" \
        --benchmark_report_aggregates_only=true --benchmark_out="$out/$1-web.json" --benchmark_out_format=json >/dev/null
      python3 - "$out/$1-native.json" "$out/$1-web.json" <<'EOF'
import json, sys
def medians(f):
    runs = {b["run_name"]: b for b in json.load(open(f))["benchmarks"] if b.get("aggregate_name") == "median"}
    if not runs:
        raise SystemExit(f"{f}: no median")
    return runs
native, web = medians(sys.argv[1]), medians(sys.argv[2])
for name, n in native.items():
    w = web[name]
    print(f"{name}: native {n['real_time']:.3f} {n['time_unit']}, WebAssembly {w['real_time']:.3f} {w['time_unit']},"
          f" {w['real_time'] / n['real_time']:.2f} times native (median of {n['repetitions']})")
EOF
    }
    echo "== detection in one 640x480 picture among the Leafwise book's 59 pages, one thread"
    side_by_side tracking_bench '^detect/59$' 5
    echo "== the picture operations detection and following spend their time in, one by one, one thread"
    side_by_side image_ops_bench . 3
    site=build/web/site
    gz() { local n=0 f; for f in "$@"; do n=$(( n + $(gzip -9c "$f" | wc -c) )); done; echo $n; }
    wasm=$(gz "$site/arbook.wasm")
    js=$(gz "$site"/*.js)
    page=$(gz "$site"/*.html "$site"/*.webmanifest "$site"/*.png)
    shell=$(gz "$site/packs/shell.pack" "$site/packs/index.json")
    books=$(gz "$site"/packs/*.pack)
    echo "download (gzip -9) without content: $(( (wasm + js + page) / 1000 )) kB (arbook.wasm $((wasm / 1000)) kB," \
         "scripts $((js / 1000)) kB, page and icons $((page / 1000)) kB); the shell's content $((shell / 1000)) kB," \
         "all content $((books / 1000)) kB"
    # The page in chromium, a fake camera playing a held Fruits page.
    cmake --build --preset default --target arbook
    build/default/apps/arbook/arbook run --scene Fruits --synthetic hold:Apple --frames 8 --quiet \
      --write-y4m "$out/camera.y4m" >/dev/null
    node tests/web/page_figures.mjs "$site" "$out/camera.y4m" Fruits 5
    ;;
  serve)
    exec node apps/web/serve.mjs build/web/site "${2:-8080}"
    ;;
esac
