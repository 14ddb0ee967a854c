#!/usr/bin/env bash
# Sets up what the 64-bit Arm build needs, when it is missing:
#  - on the build machine, Debian's cross compiler and qemu-user (host
#    packages, installed with apt-get as root);
#  - the arm64 builds of the libraries, in a private tree of their own
#    (build/arm64-sysroot, or ARBOOK_ARM64_SYSROOT): their Debian packages
#    are fetched with `apt-get download` and unpacked with `dpkg-deb -x`, so
#    no arm64 package is installed and no host package is changed. (Installed
#    through multiarch, the arm64 OpenCV would take the host's GDAL, and with
#    it the host's OpenCV, away: docs/arm.md.)
# Which arm64 packages the libraries need is worked out by apt itself, for an
# arm64 machine with nothing installed (an empty package state of its own).
# It exits 1, saying why, when that cannot be done here (not root and a host
# package missing, no network); scripts/test-arm.sh then skips the Arm build.
set -euo pipefail
cd "$(dirname "$0")/.."
sysroot=${ARBOOK_ARM64_SYSROOT:-$PWD/build/arm64-sysroot}

host_packages=(g++-aarch64-linux-gnu qemu-user)
# The OpenCV modules the build links (opencv_video needs opencv_dnn).
opencv_used=(core imgproc imgcodecs features2d flann calib3d video videoio dnn)
# The OpenCV modules the build does not use: their libraries are unpacked
# alone, because OpenCV's CMake files name every module's library and stop
# when one is not there.
opencv_unused=(contrib highgui ml objdetect photo shape stitching superres videostab viz)
# Unpacked alone: headers, link names, CMake and pkg-config files; the first
# ones are the same for every architecture.
indep_packages=(libglm-dev nlohmann-json3-dev libcli11-dev x11proto-dev)
dev_packages=(libfmt-dev libspdlog-dev libsimdjson-dev libgtest-dev libgmock-dev libsndfile1-dev libopenal-dev libopencv-dev
              libsdl2-dev libepoxy-dev libimgui-dev libstb-dev libtinygltf-dev
              # named by libepoxy's pkg-config file
              libx11-dev libxcb1-dev libxau-dev libxdmcp-dev libegl-dev libgl-dev)
# The libraries the programs load: unpacked with every arm64 package they
# depend on.
runtime_packages=(libc6 libgcc-s1 libstdc++6 libfmt9 libspdlog1.10 libsimdjson14 libsndfile1 libopenal1 libsdl2-2.0-0
                  libepoxy0 libstb0 libtinygltf2d)
for m in "${opencv_used[@]}"; do
  dev_packages+=("libopencv-$m-dev")
  runtime_packages+=("libopencv-${m}406")
done
alone_packages=("${dev_packages[@]}")
for m in "${opencv_unused[@]}"; do alone_packages+=("libopencv-${m}406"); done
# Left out of the closure: the OpenGL drivers, which only an open window
# loads (never under emulation), and what only they need. Packages of
# architecture "all" (data, fonts, configuration) are left out too.
left_out=(libgl1-mesa-dri libllvm15 libz3-4)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# 1. The host's cross compiler and emulator, and apt's arm64 package lists.
missing=()
for p in "${host_packages[@]}"; do installed "$p" || missing+=("$p"); done
arm_enabled=0
dpkg --print-foreign-architectures 2>/dev/null | grep -qx arm64 && arm_enabled=1
if [ ${#missing[@]} -gt 0 ] || [ $arm_enabled -eq 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "deps-arm: the cross tools are missing; set them up with:" >&2
    [ $arm_enabled -eq 1 ] || echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update" >&2
    [ ${#missing[@]} -eq 0 ] || echo "  sudo apt-get install -y --no-remove ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt=(apt-get -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends)
  # Only apt's lists learn of arm64: no arm64 package is installed.
  [ $arm_enabled -eq 1 ] || dpkg --add-architecture arm64
  echo "deps-arm: apt-get update${missing[*]:+, then installing: ${missing[*]}}"
  if ! "${apt[@]}" update; then
    echo "deps-arm: apt-get update failed, so the arm64 packages cannot be fetched" >&2
    exit 1
  fi
  if [ ${#missing[@]} -gt 0 ] && ! "${apt[@]}" install --no-remove "${missing[@]}"; then
    echo "deps-arm: ${missing[*]} did not install here" >&2
    exit 1
  fi
fi

# 2. The arm64 tree. The stamp names what it holds; when that matches, it is
# complete and nothing is fetched.
want="${indep_packages[*]} | ${alone_packages[*]} | ${runtime_packages[*]} | ${left_out[*]}"
if [ -f "$sysroot/.arbook-packages" ] && [ "$(cat "$sysroot/.arbook-packages")" = "$want" ]; then
  exit 0
fi
start=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt for an arm64 machine on which nothing is installed yet.
mkdir -p "$work/state" "$work/cache/archives/partial" "$work/debs"
: >"$work/state/status"
arm_apt=(apt-get -qq -o APT::Architecture=arm64 -o APT::Architectures=arm64
         -o Dir::State::status="$work/state/status" -o Dir::Cache="$work/cache")
if ! "${arm_apt[@]}" install --print-uris --no-install-recommends "${runtime_packages[@]}" >"$work/closure"; then
  echo "deps-arm: apt cannot work out the arm64 packages (are the arm64 lists there? apt-get update)" >&2
  exit 1
fi
# 'URI' name_version_arch.deb size hash: keep the arm64 packages' names.
mapfile -t closure < <(awk '{print $2}' "$work/closure" | grep '_arm64\.deb$' | cut -d_ -f1 | sort -u)
fetch=("${alone_packages[@]}")
for p in "${closure[@]}"; do
  [[ " ${left_out[*]} " == *" $p "* ]] || fetch+=("$p")
done
if ! (cd "$work/debs" && apt-get download -qq "${indep_packages[@]}" "${fetch[@]/%/:arm64}" 2>"$work/download.log"); then
  grep -v '^W: Download is performed unsandboxed' "$work/download.log" >&2 || true
  echo "deps-arm: the arm64 packages could not be fetched (above)" >&2
  exit 1
fi
rm -rf "$sysroot"
mkdir -p "$sysroot"
for deb in "$work"/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
# Links that point at an absolute place point into the tree instead.
find "$sysroot" -type l -lname '/*' | while read -r link; do
  ln -sfn "$sysroot$(readlink "$link")" "$link"
done
# BLAS and LAPACK are found through links that their packages' install
# scripts make (update-alternatives); the tree gets the same links.
for lib in "$sysroot"/usr/lib/aarch64-linux-gnu/{blas,lapack}/lib*.so.3; do
  [ -e "$lib" ] && ln -sfn "${lib#"$sysroot"/usr/lib/aarch64-linux-gnu/}" "$sysroot/usr/lib/aarch64-linux-gnu/${lib##*/}"
done
# The arm64 loader reads no loader cache from the host: it finds every
# library in the tree's own folders (qemu-aarch64 -L puts the tree first).
mkdir -p "$sysroot/etc"
: >"$sysroot/etc/ld.so.cache"
bytes=$(du -cb "$work"/debs/*.deb | tail -1 | cut -f1)
echo "$want" >"$sysroot/.arbook-packages"
echo "deps-arm: ${#fetch[@]} arm64 packages, $((bytes / 1000000)) MB, fetched and unpacked into $sysroot" \
     "in $(( $(date +%s) - start )) s"
