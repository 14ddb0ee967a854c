#!/usr/bin/env bash
# Regenerates the page art under content/pages/ (or under CONTENT/pages/):
# builds the generator with the default preset, then runs it.
#   tools/make_pages.sh [CONTENT]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target make_pages
build/default/tools/page_art/make_pages "$@"
