# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) against the arm64 builds of the dependencies,
# which scripts/deps-arm.sh unpacks from Debian's packages into a tree of
# their own (ARBOOK_ARM64_SYSROOT, by default build/arm64-sysroot; the
# environment variable of that name too). Programs built here run on the build
# machine through qemu-user, so CTest runs the tests as it does natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARBOOK_TARGET_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ARBOOK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ARBOOK_TARGET_TRIPLET}-g++)

if(NOT ARBOOK_ARM64_SYSROOT)
  if(DEFINED ENV{ARBOOK_ARM64_SYSROOT})
    set(ARBOOK_ARM64_SYSROOT $ENV{ARBOOK_ARM64_SYSROOT})
  else()
    get_filename_component(ARBOOK_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot ABSOLUTE)
  endif()
endif()
set(ARBOOK_ARM64_SYSROOT ${ARBOOK_ARM64_SYSROOT} CACHE PATH "Tree with the arm64 libraries (scripts/deps-arm.sh)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARBOOK_ARM64_SYSROOT)
if(NOT EXISTS ${ARBOOK_ARM64_SYSROOT}/.arbook-packages)
  message(FATAL_ERROR "aarch64-linux-gnu.cmake: no arm64 library tree at ${ARBOOK_ARM64_SYSROOT}; "
                      "run scripts/deps-arm.sh first")
endif()

# Libraries, headers and packages' CMake files come from the tree only, never
# from the host (whose /usr/lib/aarch64-linux-gnu may hold other arm64
# builds); programs (pkg-config, python3, git) from the host.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARBOOK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${ARBOOK_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the tree's .pc files, and puts the tree before their paths.
set(ENV{PKG_CONFIG_LIBDIR}
    "${ARBOOK_ARM64_SYSROOT}/usr/lib/${ARBOOK_TARGET_TRIPLET}/pkgconfig:${ARBOOK_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ARBOOK_ARM64_SYSROOT})

# The C library and the C++ headers are the cross toolchain's own
# (/usr/aarch64-linux-gnu); every other header comes from the tree, its
# architecture's own folder first (as the compiler's /usr/include/<triplet>
# would), and the linker follows the libraries' own dependencies into it.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${ARBOOK_ARM64_SYSROOT}/usr/include/${ARBOOK_TARGET_TRIPLET} ${ARBOOK_ARM64_SYSROOT}/usr/include)
# (A few libraries that are not multiarch, GDAL's, live in /usr/lib; the
# cross linker does not follow the run path that points libpulse at its
# private folder.)
set(arbook_link_dirs ${ARBOOK_ARM64_SYSROOT}/lib/${ARBOOK_TARGET_TRIPLET}
    ${ARBOOK_ARM64_SYSROOT}/usr/lib/${ARBOOK_TARGET_TRIPLET} ${ARBOOK_ARM64_SYSROOT}/usr/lib
    ${ARBOOK_ARM64_SYSROOT}/usr/lib/${ARBOOK_TARGET_TRIPLET}/pulseaudio)
string(REPLACE ";" ":" arbook_link_dirs "${arbook_link_dirs}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${arbook_link_dirs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${arbook_link_dirs}")

# qemu runs the programs with the tree as their root (-L): the loader, the C
# library and every other library come from it, all from the same Debian
# packages. Files the tree does not have (sources, content, traces) are the
# host's.
find_program(ARBOOK_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(ARBOOK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARBOOK_QEMU} -L ${ARBOOK_ARM64_SYSROOT})
endif()
