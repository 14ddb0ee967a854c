#!/usr/bin/env bash
# What the benchmarks need beyond scripts/deps.sh: the headless engine that
# bench/start_bench compares arbook's start with (Godot 3's server build).
# Not part of CI. As root it installs it with apt-get; otherwise it prints the
# apt line and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
packages=(godot3-server)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
