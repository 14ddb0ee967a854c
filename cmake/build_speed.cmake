# Build-time savings, applied after every target is defined (the top-level
# CMakeLists.txt includes this file last), so the subsystems' CMakeLists.txt
# stay free of them.
#
#   ARBOOK_PCH    the test programs precompile the headers their files
#                 share (GoogleTest, JSON, fmt, glm, the standard library's
#                 and the engine's own; OpenCV's for the window tests), and
#                 the engine's, tracker's and window's libraries the heavy
#                 ones their files share (OpenCV, JSON, fmt)
#
# On by default and changes no behaviour; turn it off (-DARBOOK_PCH=OFF) to
# check that every file still includes what it uses.
option(ARBOOK_PCH "Precompile the headers that many files share" ON)

set(arbook_test_headers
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
  list(APPEND arbook_test_headers ${PROJECT_SOURCE_DIR}/platform/runtime/engine.hpp)
endif()
# arbook_pch(TARGET HEADER...): TARGET precompiles the headers, when it is built.
function(arbook_pch target)
  if(ARBOOK_PCH AND TARGET ${target})
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
arbook_pch(arbook_tests ${arbook_test_headers})
arbook_pch(arbook_window_tests ${arbook_test_headers} <opencv2/core.hpp> <opencv2/imgproc.hpp>)
# The libraries whose files share heavy headers (OpenCV, JSON, fmt). Where
# only some of a library's files use them (the command files and CLI11, the
# core and JSON) forcing them into every file costs more than it saves.
set(arbook_std_headers <string> <vector> <map> <memory> <optional> <functional> <filesystem>)
arbook_pch(arbook_runtime <nlohmann/json.hpp> <fmt/format.h> <glm/glm.hpp> ${arbook_std_headers})
arbook_pch(arbook_vision <opencv2/core.hpp> <opencv2/imgproc.hpp> <opencv2/calib3d.hpp> <opencv2/features2d.hpp>
           <fmt/format.h> ${arbook_std_headers})
arbook_pch(arbook_window <opencv2/core.hpp> <opencv2/imgproc.hpp> <fmt/format.h> <glm/glm.hpp> ${arbook_std_headers})

# The test program's own files compile without optimisation: most of their
# compile time goes to optimising test bodies that run once. The libraries
# they test keep the preset's optimisation, so the tests check the code that
# ships.
foreach(tests arbook_tests arbook_window_tests)
  if(TARGET ${tests})
    target_compile_options(${tests} PRIVATE -O0)
  endif()
endforeach()

# Under the sanitizers the tracker's own loops (drawing the synthetic
# camera's pictures, matching features) are most of the tests' time: its
# library is optimised a little there (-O1 keeps every check and every
# report's stack readable), which pays for its compile several times over.
if(ARBOOK_SANITIZE AND TARGET arbook_vision)
  target_compile_options(arbook_vision PRIVATE -O1)
endif()

# What a build never runs stays out of its default target (each can still
# be built by name): the page art generator under the sanitizers and on the
# web (the default build compiles and runs it), and on the web the start
# benchmark, which starts native processes.
if((ARBOOK_SANITIZE OR EMSCRIPTEN) AND TARGET make_pages)
  set_target_properties(make_pages PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
if(EMSCRIPTEN AND TARGET start_bench)
  set_target_properties(start_bench PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
