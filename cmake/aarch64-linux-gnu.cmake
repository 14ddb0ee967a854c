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

# The C library and loader of the cross toolchain live under this prefix;
# qemu looks there first for the programs' absolute paths (the loader, libc),
# then on the host, where multiarch keeps the other arm64 libraries.
set(ARBOOK_TARGET_PREFIX /usr/${ARBOOK_TARGET_TRIPLET})
find_program(ARBOOK_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(ARBOOK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARBOOK_QEMU} -L ${ARBOOK_TARGET_PREFIX})
endif()
