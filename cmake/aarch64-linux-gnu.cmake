# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) against the arm64 builds of the dependencies that
# Debian multiarch puts under /usr/lib/aarch64-linux-gnu. scripts/deps-arm.sh
# installs both. Programs built here run on the build machine through
# qemu-user, so CTest runs the tests as it does natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ARBOOK_TARGET_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ARBOOK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ARBOOK_TARGET_TRIPLET}-g++)
# Multiarch: packages' CMake files and libraries are searched in
# /usr/lib/aarch64-linux-gnu, never in the host's x86_64 folder.
set(CMAKE_LIBRARY_ARCHITECTURE ${ARBOOK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ARBOOK_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# How qemu finds the arm64 loader and C library. Multiarch's libc6:arm64
# (which every :arm64 -dev package pulls in) puts the loader where the
# programs ask for it, /lib/ld-linux-aarch64.so.1, and the loader then takes
# every library, the C library too, from the multiarch folders: qemu needs no
# prefix. Only without it does qemu look under the cross toolchain's own
# prefix (-L). Both at once must not happen: the prefix's loader would pick
# multiarch's C library through the host's loader cache, a different glibc
# build, and threads then hang (docs/arm.md).
find_program(ARBOOK_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(ARBOOK_QEMU)
  if(EXISTS /lib/ld-linux-aarch64.so.1)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ARBOOK_QEMU})
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ARBOOK_QEMU} -L /usr/${ARBOOK_TARGET_TRIPLET})
  endif()
endif()
