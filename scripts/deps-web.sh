#!/usr/bin/env bash
# Sets up what the web build needs, when it is missing:
#  - Debian's emscripten (with node-acorn for its optimiser), libstb-dev
#    (stb_vorbis), chromium for the browser tests, dpkg-dev for apt-get source;
#  - puppeteer-core from the npm registry (tests/web/package-lock.json), in
#    build/web-node;
#  - OpenCV (with libpng and zlib), simdjson and Google Benchmark built for
#    WebAssembly from Debian's own source packages, and Dear ImGui's sources,
#    cached under <package>-<version> in the machine's cache,
#    /var/cache/arbook/web-deps, where it can be written (as root), else in
#    build/web-deps (ARBOOK_WEB_DEPS moves it; scripts/web-deps-dir.sh says
#    where), so a second run, from any clone, builds nothing.
# As root it installs the host packages with apt-get; otherwise it prints the
# apt line and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."
deps=$(scripts/web-deps-dir.sh)
jobs=${ARBOOK_WEB_JOBS:-$(nproc)}

host_packages=(emscripten node-acorn libstb-dev chromium dpkg-dev
               libglm-dev nlohmann-json3-dev libfmt-dev libspdlog-dev libcli11-dev libsimdjson-dev
               libimgui-dev libtinygltf-dev
               # the page's UI font (DejaVu Sans, packed beside the content)
               fonts-dejavu-core
               # whose versions name the sources built for the web
               libopencv-dev zlib1g-dev libpng-dev libbenchmark-dev)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${host_packages[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "deps-web: missing packages; install them with:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt=(apt-get -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends)
  echo "deps-web: installing: ${missing[*]}"
  "${apt[@]}" update
  "${apt[@]}" install --no-remove "${missing[@]}"
fi

# 2. puppeteer-core for the browser tests, from the npm registry, at the
# versions tests/web/package-lock.json holds, into build/web-node.
node_dir=${ARBOOK_WEB_NODE:-$PWD/build/web-node}
lock_sum=$(sha256sum tests/web/package-lock.json | cut -d' ' -f1)
if [ "$(cat "$node_dir/.lock-sum" 2>/dev/null)" != "$lock_sum" ]; then
  echo "deps-web: npm ci (puppeteer-core) into $node_dir"
  mkdir -p "$node_dir"
  cp tests/web/package.json tests/web/package-lock.json "$node_dir/"
  (cd "$node_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) ||
    { echo "deps-web: npm ci failed in $node_dir (above)" >&2; exit 1; }
  echo "$lock_sum" >"$node_dir/.lock-sum"
fi

# 3. OpenCV (with libpng and zlib for its PNG codec), simdjson and Google
# Benchmark for WebAssembly, from Debian's source packages of the versions the
# native build uses; each build is kept under $deps keyed by version (and by
# the build's own revision, for OpenCV), the fetched sources under $deps/src.
export NODE_PATH=/usr/share/nodejs
version_of() { local v; v=$(dpkg-query -W -f='${source:Version}' "$1") && echo "${v#*:}"; }
opencv_version=$(version_of libopencv-dev 2>/dev/null || true)
zlib_version=$(version_of zlib1g-dev 2>/dev/null || true)
simdjson_version=$(version_of libsimdjson-dev)
png_version=$(version_of libpng-dev)
benchmark_version=$(version_of libbenchmark-dev)
imgui_version=$(version_of libimgui-dev)
[ -n "$opencv_version" ] && [ -n "$zlib_version" ] ||
  { echo "deps-web: libopencv-dev or zlib1g-dev is not installed (scripts/deps.sh)" >&2; exit 1; }
zlib_dir=$deps/zlib-$zlib_version
# "-2": with the PNG codec.
# The suffix counts this script's own ways of building it: -3 is with
# threads (-pthread), which the page's detection worker needs in every object.
opencv_dir=$deps/opencv-$opencv_version-3
simdjson_dir=$deps/simdjson-$simdjson_version
png_dir=$deps/libpng-$png_version
benchmark_dir=$deps/benchmark-$benchmark_version-2
imgui_dir=$deps/imgui-$imgui_version
ready() {
  for d in "$zlib_dir" "$opencv_dir" "$simdjson_dir" "$png_dir" "$benchmark_dir" "$imgui_dir"; do [ -f "$d/.done" ] || return 1; done
}
ready && exit 0
# One build at a time in a shared cache: another clone's run may be building
# the same libraries; wait for it, then use what it made.
mkdir -p "$deps"
exec 8>"$deps/.build-lock"
flock 8
ready && exit 0

start=$(date +%s)
src=$deps/src
mkdir -p "$src"
work=$(mktemp -d "$deps/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
fetch() {  # fetch PACKAGE VERSION: Debian's source, unpacked once into $src/PACKAGE-VERSION
  local pkg=$1 version=$2
  [ -f "$src/$pkg-$version/.unpacked" ] && return 0
  if [ ! -f "$work/apt/sources.list" ]; then
    # apt with a private state that knows only Debian's source lists.
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
    for suite in "debian bookworm" "debian-security bookworm-security" "debian bookworm-updates"; do
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/${suite% *} ${suite#* } main"
    done >"$work/apt/sources.list"
    src_apt=(apt-get -qq -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
    "${src_apt[@]}" update 2>/dev/null || { echo "deps-web: apt-get update of Debian's source lists failed" >&2; exit 1; }
  fi
  echo "deps-web: fetching the source of $pkg $version"
  rm -rf "$work/get" && mkdir -p "$work/get"
  # The installed version's source; when the mirror has moved on to a newer
  # revision (a security update), that one.
  (cd "$work/get" && { "${src_apt[@]}" source "$pkg=$(dpkg-query -W -f='${source:Version}' "$3")" ||
                       "${src_apt[@]}" source "$pkg"; } >/dev/null 2>"$work/source.log") || {
    grep -v '^W: Download is performed unsandboxed' "$work/source.log" >&2 || true
    echo "deps-web: apt-get source $pkg failed (above)" >&2
    exit 1
  }
  rm -rf "$src/$pkg-$version"
  mv "$(find "$work/get" -mindepth 1 -maxdepth 1 -type d | head -1)" "$src/$pkg-$version"
  touch "$src/$pkg-$version/.unpacked"
}
fail() {  # fail LOG WHAT
  tail -30 "$1" >&2
  cp "$1" "$deps/${1##*/}"
  echo "deps-web: the $2 build failed (above; the whole log is $deps/${1##*/})" >&2
  exit 1
}

if [ ! -f "$simdjson_dir/.done" ]; then
  fetch simdjson "$simdjson_version" libsimdjson-dev
  # The single-file source, compiled by the web build itself.
  rm -rf "$simdjson_dir" && mkdir -p "$simdjson_dir"
  cp "$src/simdjson-$simdjson_version/singleheader/simdjson.h" "$src/simdjson-$simdjson_version/singleheader/simdjson.cpp" \
     "$simdjson_dir/"
  touch "$simdjson_dir/.done"
fi

if [ ! -f "$imgui_dir/.done" ]; then
  fetch imgui "$imgui_version" libimgui-dev
  # Dear ImGui's own sources (the Debian package ships them built for this
  # machine only), compiled by the web build with its OpenGL 3 backend.
  rm -rf "$imgui_dir" && mkdir -p "$imgui_dir"
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp; do cp "$src/imgui-$imgui_version/$f" "$imgui_dir/"; done
  touch "$imgui_dir/.done"
fi

if [ ! -f "$zlib_dir/.done" ]; then
  fetch zlib "$zlib_version" zlib1g-dev
  echo "deps-web: building zlib for WebAssembly"
  rm -rf "$zlib_dir" && mkdir -p "$zlib_dir/include" "$zlib_dir/lib" "$work/zlib"
  zs=$src/zlib-$zlib_version
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -msimd128 -DHAVE_UNISTD_H -DZ_HAVE_UNISTD_H -c "$zs/$c.c" -o "$work/zlib/$c.o" >>"$work/zlib.log" 2>&1 || fail "$work/zlib.log" zlib
  done
  emar rcs "$zlib_dir/lib/libz.a" "$work"/zlib/*.o
  cp "$zs/zlib.h" "$zs/zconf.h" "$zlib_dir/include/"
  touch "$zlib_dir/.done"
fi

if [ ! -f "$png_dir/.done" ]; then
  fetch libpng1.6 "$png_version" libpng-dev
  echo "deps-web: building libpng for WebAssembly"
  rm -rf "$png_dir" && mkdir -p "$png_dir/include" "$png_dir/lib" "$work/png"
  ps=$src/libpng1.6-$png_version
  cp "$ps/scripts/pnglibconf.h.prebuilt" "$work/png/pnglibconf.h"
  for c in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite \
           pngwtran pngwutil; do
    emcc -O2 -msimd128 -DPNG_ARM_NEON_OPT=0 -I"$work/png" -I"$zlib_dir/include" -c "$ps/$c.c" -o "$work/png/$c.o" \
      >>"$work/png.log" 2>&1 || fail "$work/png.log" libpng
  done
  emar rcs "$png_dir/lib/libpng.a" "$work"/png/*.o
  cp "$ps/png.h" "$ps/pngconf.h" "$work/png/pnglibconf.h" "$png_dir/include/"
  touch "$png_dir/.done"
fi

if [ ! -f "$benchmark_dir/.done" ]; then
  fetch benchmark "$benchmark_version" libbenchmark-dev
  echo "deps-web: building Google Benchmark for WebAssembly"
  rm -rf "$benchmark_dir"
  emcmake cmake -S "$src/benchmark-$benchmark_version" -B "$work/benchmark-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$benchmark_dir" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LIBPFM=OFF -DGIT_VERSION=0.0.0 -DCMAKE_CXX_FLAGS="-fexceptions -pthread" \
    >"$work/benchmark.log" 2>&1 || fail "$work/benchmark.log" "Google Benchmark"
  cmake --build "$work/benchmark-build" -j "$jobs" >>"$work/benchmark.log" 2>&1 || fail "$work/benchmark.log" "Google Benchmark"
  cmake --install "$work/benchmark-build" >>"$work/benchmark.log" 2>&1 || fail "$work/benchmark.log" "Google Benchmark"
  touch "$benchmark_dir/.done"
fi

if [ ! -f "$opencv_dir/.done" ]; then
  fetch opencv "$opencv_version" libopencv-dev
  echo "deps-web: building OpenCV for WebAssembly (SIMD, threads), $jobs jobs"
  rm -rf "$opencv_dir"
  emcmake cmake -S "$src/opencv-$opencv_version" -B "$work/opencv-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$opencv_dir" \
    -DBUILD_LIST=core,imgproc,imgcodecs,videoio,features2d,flann,calib3d,video \
    -DCPU_BASELINE='' -DCPU_DISPATCH='' -DCV_ENABLE_INTRINSICS=ON -DWITH_QUIRC=OFF \
    -DCMAKE_C_FLAGS="-msimd128 -pthread" -DCMAKE_CXX_FLAGS="-msimd128 -pthread" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DBUILD_opencv_apps=OFF -DBUILD_opencv_python2=OFF -DBUILD_opencv_python3=OFF -DBUILD_opencv_java=OFF \
    -DBUILD_opencv_js=OFF -DWITH_PTHREADS_PF=OFF -DWITH_OPENCL=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF \
    -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF -DWITH_PROTOBUF=OFF -DWITH_ADE=OFF -DWITH_TBB=OFF -DWITH_OPENMP=OFF \
    -DWITH_JPEG=OFF -DWITH_PNG=ON -DBUILD_PNG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF -DWITH_JASPER=OFF \
    -DWITH_OPENEXR=OFF -DWITH_IMGCODEC_HDR=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_V4L=OFF \
    -DWITH_GTK=OFF -DWITH_QT=OFF -DWITH_VTK=OFF -DWITH_1394=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF \
    -DWITH_VA=OFF -DWITH_VA_INTEL=OFF -DWITH_OBSENSOR=OFF -DBUILD_ZLIB=OFF \
    -DZLIB_INCLUDE_DIR="$zlib_dir/include" -DZLIB_LIBRARY="$zlib_dir/lib/libz.a" \
    -DPNG_PNG_INCLUDE_DIR="$png_dir/include" -DPNG_LIBRARY="$png_dir/lib/libpng.a" \
    >"$work/opencv.log" 2>&1 || fail "$work/opencv.log" OpenCV
  cmake --build "$work/opencv-build" -j "$jobs" >>"$work/opencv.log" 2>&1 || fail "$work/opencv.log" OpenCV
  cmake --install "$work/opencv-build" >>"$work/opencv.log" 2>&1 || fail "$work/opencv.log" OpenCV
  touch "$opencv_dir/.done"
fi
# Older builds go: the web build takes the one build of each it finds.
for current in "$zlib_dir" "$png_dir" "$simdjson_dir" "$benchmark_dir" "$opencv_dir" "$imgui_dir"; do
  name=${current##*/}
  for other in "$deps/${name%%-[0-9]*}"-[0-9]*; do
    [ "$other" = "$current" ] || [ ! -d "$other" ] || rm -rf "$other"
  done
done
echo "deps-web: OpenCV, libpng, zlib, simdjson, Google Benchmark and Dear ImGui for WebAssembly ready in $deps ($(( $(date +%s) - start )) s)"
