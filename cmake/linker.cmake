# Links with LLVM's linker (Debian's lld) where the compiler can use it: it
# links the sanitizer build's programs about five times faster than the
# default one, and the result is the same program. ARBOOK_LLD=OFF keeps the
# toolchain's own linker.
option(ARBOOK_LLD "Link with lld when the compiler can use it" ON)
if(ARBOOK_LLD AND NOT EMSCRIPTEN AND NOT CMAKE_CROSSCOMPILING)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ARBOOK_HAVE_LLD)
  if(ARBOOK_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
