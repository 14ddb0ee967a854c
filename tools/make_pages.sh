#!/usr/bin/env bash
# Writes a stand-in picture for each page under content/pages/ (or under
# CONTENT/pages/) that has none yet; the pictures there are kept:
# builds the generator with the default preset, then runs it.
#   tools/make_pages.sh [CONTENT]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target make_pages
build/default/tools/page_art/make_pages "$@"
