#!/usr/bin/env bash
# What the benchmarks need beyond scripts/deps.sh: the headless engine that
# bench/start_bench compares arbook's start with (Godot 3's server build).
# Not part of CI. As root it installs it with apt-get; otherwise it prints the
# apt line and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
packages=(godot3-server)
scripts/install-packages.sh "${packages[@]}"
