#!/usr/bin/env bash
# Installs what the 64-bit Arm build needs, when it is missing: Debian's cross
# compiler, qemu-user to run the programs, and the arm64 builds of the
# libraries (Debian multiarch). As root it installs them with apt-get;
# otherwise it prints what to run and exits 1. It also exits 1, saying why,
# when the packages cannot be installed here; scripts/test-arm.sh then skips
# the Arm build. Nothing already installed is ever removed (apt --no-remove).
set -euo pipefail

host_packages=(g++-aarch64-linux-gnu qemu-user)
arm_packages=(libglm-dev nlohmann-json3-dev libfmt-dev libspdlog-dev libcli11-dev libgtest-dev
              libgmock-dev libsndfile1-dev libopenal-dev)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${host_packages[@]}"; do installed "$p" || missing+=("$p"); done
for p in "${arm_packages[@]}"; do installed "$p:arm64" || missing+=("$p:arm64"); done
arm_enabled=0
dpkg --print-foreign-architectures 2>/dev/null | grep -qx arm64 && arm_enabled=1
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "deps-arm: missing packages; install them with:" >&2
  [ $arm_enabled -eq 1 ] || echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update" >&2
  echo "  sudo apt-get install -y --no-remove ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends)
echo "deps-arm: installing: ${missing[*]}"
if [ $arm_enabled -eq 0 ]; then
  dpkg --add-architecture arm64
fi
if ! "${apt[@]}" update; then
  echo "deps-arm: apt-get update failed, so the arm64 packages cannot be installed" >&2
  exit 1
fi
if ! "${apt[@]}" install --no-remove "${missing[@]}"; then
  echo "deps-arm: the arm64 packages do not install beside the host's ones here" >&2
  exit 1
fi
