#!/usr/bin/env bash
# The web build (WebAssembly, docs/web.md): sets up what is missing
# (scripts/deps-web.sh; as root, no questions), then
#
#   scripts/web.sh            builds it: build/web/site holds the page, and
#                             build/web/apps/arbook/arbook.js the program for node
#   scripts/web.sh test       builds it and the native arbook, then runs the
#                             web tests: every bundled scenario's trace under
#                             node and in headless chromium against the native one
#   scripts/web.sh serve [PORT]
#                             builds it and serves the page on
#                             http://127.0.0.1:PORT/ (default 8080)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
case "$mode" in
  build | test) [ $# -le 1 ] || { echo "web.sh: '$mode' takes no more arguments" >&2; exit 2; } ;;
  serve) [ $# -le 2 ] || { echo "web.sh: serve takes one port at most" >&2; exit 2; } ;;
  *) echo "web.sh: unknown command '$mode' (build, test or serve [PORT])" >&2; exit 2 ;;
esac
start=$(date +%s)
scripts/deps-web.sh
export NODE_PATH=/usr/share/nodejs
echo "== web build (WebAssembly)"
cmake --preset web >/dev/null
cmake --build --preset web
case "$mode" in
  test)
    cmake --preset default >/dev/null
    cmake --build --preset default --target arbook
    ctest --preset web
    echo "== web build and tests took $(( $(date +%s) - start )) s"
    ;;
  serve)
    exec node apps/web/serve.mjs build/web/site "${2:-8080}"
    ;;
esac
