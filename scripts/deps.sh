#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
# As root it installs them with apt-get; otherwise it prints the apt line and stops.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config libglm-dev nlohmann-json3-dev libfmt-dev libspdlog-dev
          libcli11-dev libsimdjson-dev libgtest-dev libgmock-dev libbenchmark-dev libopenal-dev libsndfile1-dev python3
          # printing the books and the calibration board (PDF), and reading the PDF back in tests
          libcairo2-dev poppler-utils
          # page tracking and camera sources
          libopencv-dev
          # the window: SDL2, OpenGL through libepoxy, Dear ImGui, glTF models
          libsdl2-dev libepoxy-dev libimgui-dev libstb-dev libtinygltf-dev
          # windows in tests: a virtual X server with Mesa's software OpenGL
          xvfb xauth libgl1-mesa-dri libglx-mesa0
          # the window's UI font
          fonts-dejavu-core
          # the clang sanitizer and fuzz builds
          clang libclang-rt-14-dev
          # the linker the native builds use (cmake/linker.cmake)
          lld
          # counting the instructions of a load (tools/count_load_instructions.py)
          valgrind
          # photographs used as pages and backgrounds by the tracker's accuracy report (docs/tracking.md)
          python3-skimage
          # the compiler cache the test script builds through, so that a second run on the machine,
          # from any clone, compiles only what changed
          ccache)

exec scripts/install-packages.sh "${packages[@]}"
