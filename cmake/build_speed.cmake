# Build-time savings, applied after every target is defined (the top-level
# CMakeLists.txt includes this file last), so the subsystems' CMakeLists.txt
# stay free of them.
#
#   ARBOOK_PCH    the test program precompiles the headers its files share
#                 (GoogleTest, JSON, fmt, glm, the standard library's and the
#                 engine's own)
#
# On by default and changes no behaviour; turn it off (-DARBOOK_PCH=OFF) to
# check that every file still includes what it uses.
option(ARBOOK_PCH "Precompile the headers the test files share" ON)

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

# The test program's own files compile without optimisation: most of their
# compile time goes to optimising test bodies that run once. The libraries
# they test keep the preset's optimisation, so the tests check the code that
# ships.
if(TARGET arbook_tests)
  target_compile_options(arbook_tests PRIVATE -O0)
endif()
