# Registers one CTest test per GoogleTest suite of a test program, instead of
# one per case: every process start of a program linked against the camera
# and window libraries costs a few tenths of a second, which one start per
# case multiplies by several hundred. The suites are listed after each build
# (the program's --gtest_list_tests), as CMake's own discovery does, and each
# runs as `<program> --gtest_filter=<suite>.*`, so a failure still names its
# case in the output.
set(_arbook_gtest_suites_script ${CMAKE_CURRENT_LIST_FILE})

function(arbook_add_gtest_suites target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D program=$<TARGET_FILE:${target}> -D out=${out}
            -P ${_arbook_gtest_suites_script}
    BYPRODUCTS ${out}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${out}]==])\n  include([==[${out}]==])\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${program} --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${status})")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(body "")
  foreach(line IN LISTS lines)
    # A suite line starts in the first column and ends in '.', perhaps
    # followed by a comment naming the type of a typed suite.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite ${CMAKE_MATCH_1})
      string(APPEND body "add_test([=[${suite}]=] [==[${program}]==] [=[--gtest_filter=${suite}.*]=])\n")
    endif()
  endforeach()
  if(body STREQUAL "")
    message(FATAL_ERROR "${program} lists no test suite")
  endif()
  file(WRITE ${out} "${body}")
endif()
