# The web build's libraries (included by the top CMakeLists.txt in place of
# its find_package calls when the compiler is Emscripten): the same libraries
# as the native build, from their Debian packages' sources.
#
#   header-only  glm, nlohmann-json, fmt (header-only mode), spdlog, CLI11,
#                stb, tinygltf: their Debian headers, seen through a folder of
#                links (the host's /usr/include itself must not be searched:
#                its C library headers are not Emscripten's)
#   built        OpenCV with libpng and zlib, Google Benchmark, and
#                simdjson's single-file source, which
#                scripts/deps-web.sh builds from Debian's source packages into
#                ARBOOK_WEB_DEPS, one folder per version
set(ARBOOK_WEB_DEPS ${PROJECT_SOURCE_DIR}/build/web-deps CACHE PATH
    "Folder where scripts/deps-web.sh keeps OpenCV, zlib and simdjson for WebAssembly")

# pkg-config sees only Emscripten's own tree: the host's .pc files name the
# host's libraries and headers.
set(ENV{PKG_CONFIG_LIBDIR} ${EMSCRIPTEN_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# What the toolchain's libc++ 13 lacks of C++20 (platform/backends/web/compat).
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/platform/backends/web/compat)
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/platform/backends/web/compat/libcxx_compat.hpp")

# WebAssembly SIMD, as OpenCV is built (its inline wasm intrinsics are in
# the headers the tracker includes).
add_compile_options(-msimd128)

# Threads (Web Workers over shared memory, which the page's cross-origin
# isolation allows): the page tracker's detection worker runs beside the
# frame loop. Every object is built for them, OpenCV's too; a pool is made as
# the program starts, since a thread asked for later would wait for the
# browser to start its worker.
add_compile_options(-pthread)
add_link_options(-pthread -sPTHREAD_POOL_SIZE=2)

# C++ exceptions are part of the engine's error handling: on, in every file.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(entry glm nlohmann fmt spdlog CLI stb tiny_gltf.h)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "web build: /usr/include/${entry} is missing (scripts/deps-web.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${host_headers}/${entry} SYMBOLIC)
endforeach()

function(arbook_web_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${host_headers})
  target_compile_definitions(${name} INTERFACE ${ARGN})
endfunction()
arbook_web_header_library(glm::glm)
arbook_web_header_library(nlohmann_json::nlohmann_json)
arbook_web_header_library(fmt::fmt FMT_HEADER_ONLY)
arbook_web_header_library(spdlog::spdlog SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
arbook_web_header_library(CLI11::CLI11)
arbook_web_header_library(TinyGLTF::TinyGLTF)

function(arbook_web_dep out name)
  file(GLOB found LIST_DIRECTORIES true ${ARBOOK_WEB_DEPS}/${name}-*/.done)
  if(NOT found)
    message(FATAL_ERROR "web build: no ${name} in ${ARBOOK_WEB_DEPS}; run scripts/deps-web.sh first")
  endif()
  list(LENGTH found count)
  if(count GREATER 1)
    message(FATAL_ERROR "web build: more than one ${name} build in ${ARBOOK_WEB_DEPS} (${found}); "
                        "run scripts/deps-web.sh, which keeps only the current one")
  endif()
  list(GET found 0 done)
  get_filename_component(dir ${done} DIRECTORY)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

arbook_web_dep(simdjson_dir simdjson)
add_library(arbook_simdjson STATIC ${simdjson_dir}/simdjson.cpp)
target_include_directories(arbook_simdjson SYSTEM PUBLIC ${simdjson_dir})
set_source_files_properties(${simdjson_dir}/simdjson.cpp PROPERTIES COMPILE_OPTIONS "-w")
add_library(simdjson::simdjson ALIAS arbook_simdjson)

arbook_web_dep(opencv_dir opencv)
set(OpenCV_DIR ${opencv_dir}/lib/cmake/opencv4 CACHE PATH "OpenCV for WebAssembly" FORCE)
arbook_web_dep(zlib_dir zlib)
arbook_web_dep(png_dir libpng)
# OpenCV's static libraries name libpng and zlib by the paths it was built
# against.
set(ZLIB_LIBRARY ${zlib_dir}/lib/libz.a)

# Google Benchmark, for the benchmarks run in WebAssembly beside native ones
# (scripts/web.sh figures).
arbook_web_dep(benchmark_dir benchmark)
set(benchmark_DIR ${benchmark_dir}/lib/cmake/benchmark CACHE PATH "Google Benchmark for WebAssembly" FORCE)

find_package(Threads REQUIRED)

# Emscripten's own OpenAL plays through Web Audio; it is part of the
# toolchain, nothing to fetch.
add_library(OpenAL::OpenAL INTERFACE IMPORTED GLOBAL)
target_link_libraries(OpenAL::OpenAL INTERFACE openal)
# The engine includes <al.h> as Debian lays OpenAL out.
target_include_directories(OpenAL::OpenAL SYSTEM INTERFACE ${EMSCRIPTEN_SYSROOT}/include/AL)

# The web build's tests (tests/web), under node and in chromium.
enable_testing()
