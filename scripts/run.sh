#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the headless tour of the bundled
# first-edition animals book. Extra arguments go to `arbook run`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target arbook
mkdir -p build/out
exec build/default/apps/arbook/arbook run --scene Leafwise \
  --scenario content/scenarios/Leafwise-tour.scenario --trace build/out/Leafwise-trace.jsonl "$@"
