# Checks that only a cross build has: each bundled scenario's trace from this
# build (run through the emulator) must equal, byte for byte, the trace that
# the native build in ARBOOK_NATIVE_BUILD writes for the same run.
set(ARBOOK_NATIVE_BUILD "" CACHE PATH "Native build folder whose arbook the cross build's traces are compared with")

if(NOT CMAKE_CROSSCOMPILING OR NOT ARBOOK_BUILD_TESTS)
  return()
endif()
# Tests that cannot work under an emulator (a death test that starts the
# program again, a limit on the address space) skip themselves, saying why.
if(TARGET arbook_tests)
  target_compile_definitions(arbook_tests PRIVATE ARBOOK_EMULATED=1)
endif()
# Under qemu-user the process's resident memory is the emulator's too, and
# grows as it translates code that has not run before: the soak checks
# everything else there.
if(TARGET arbook_soak)
  target_compile_definitions(arbook_soak PRIVATE ARBOOK_SOAK_MEASURES_MEMORY=0)
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "No emulator for ${CMAKE_SYSTEM_PROCESSOR}: the cross build's tests cannot run here")
  return()
endif()
if(NOT ARBOOK_NATIVE_BUILD)
  message(STATUS "ARBOOK_NATIVE_BUILD is not set: no trace comparison with a native build")
  return()
endif()

include(${PROJECT_SOURCE_DIR}/cmake/catalogue_scenes.cmake)
string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
arbook_trace_comparisons(cross.trace ${ARBOOK_NATIVE_BUILD}/apps/arbook/arbook $<TARGET_FILE:arbook> "${emulator}"
                         ${CMAKE_BINARY_DIR}/cross-traces)
