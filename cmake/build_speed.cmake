# Build-time savings, applied after every target is defined (the top-level
# CMakeLists.txt includes this file last), so the subsystems' CMakeLists.txt
# stay free of them.
#
#   ARBOOK_PCH    the test program precompiles the headers its files share
#                 (GoogleTest, JSON, fmt, glm, the standard library's and the
#                 engine's own)
#   ARBOOK_UNITY  libraries listed below compile as one file each; a library
#                 joins the list only once its files have been checked to
#                 share no file-local names
#
# Both are on by default and change no behaviour; turn one off
# (-DARBOOK_PCH=OFF, -DARBOOK_UNITY=OFF) to check that every file still
# includes what it uses.
option(ARBOOK_PCH "Precompile the headers the test files share" ON)
option(ARBOOK_UNITY "Compile the listed libraries as one file each" ON)

if(ARBOOK_PCH AND TARGET arbook_tests)
  target_precompile_headers(arbook_tests PRIVATE
    <gtest/gtest.h>
    <nlohmann/json.hpp>
    <fmt/format.h>
    <glm/glm.hpp>
    <algorithm>
    <cmath>
    <filesystem>
    <fstream>
    <functional>
    <map>
    <memory>
    <optional>
    <set>
    <sstream>
    <string>
    <string_view>
    <unordered_map>
    <utility>
    <vector>)
  # The engine's header, which nearly every test includes.
  if(EXISTS ${PROJECT_SOURCE_DIR}/platform/runtime/engine.hpp)
    target_precompile_headers(arbook_tests PRIVATE ${PROJECT_SOURCE_DIR}/platform/runtime/engine.hpp)
  endif()
endif()

set(ARBOOK_UNITY_TARGETS "" CACHE STRING "Libraries built as one file each")
if(ARBOOK_UNITY)
  foreach(target IN LISTS ARBOOK_UNITY_TARGETS)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    endif()
  endforeach()
endif()

# The test program's own files compile without optimisation: most of their
# compile time goes to optimising test bodies that run once. The libraries
# they test keep the preset's optimisation, so the tests check the code that
# ships.
if(TARGET arbook_tests)
  target_compile_options(arbook_tests PRIVATE -O0)
endif()
