# cmake -DNATIVE=exe -DCROSS=exe -DEMULATOR=a|b -DARGS=a|b -DOUT=prefix -P compare_trace.cmake
# Runs the same arbook command with the native program and with the cross
# built one (through the emulator), each writing a trace, and fails unless
# the two traces are the same bytes. On a difference it names the first line
# that differs.
foreach(var NATIVE CROSS EMULATOR ARGS OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "compare_trace: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${NATIVE}")
  message(FATAL_ERROR "compare_trace: no native arbook at ${NATIVE}; build it first "
                      "(cmake --preset default && cmake --build --preset default --target arbook)")
endif()
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
string(REPLACE "|" ";" ARGS "${ARGS}")
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")

execute_process(COMMAND "${NATIVE}" ${ARGS} --trace "${OUT}.native.jsonl" RESULT_VARIABLE native_rc)
execute_process(COMMAND ${EMULATOR} "${CROSS}" ${ARGS} --trace "${OUT}.cross.jsonl" RESULT_VARIABLE cross_rc)
if(NOT native_rc EQUAL cross_rc)
  message(FATAL_ERROR "exit status differs: native ${native_rc}, cross ${cross_rc}")
endif()
if(NOT native_rc EQUAL 0)
  message(FATAL_ERROR "the run failed on both builds (exit status ${native_rc})")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}.native.jsonl" "${OUT}.cross.jsonl"
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  file(STRINGS "${OUT}.native.jsonl" native_lines)
  file(STRINGS "${OUT}.cross.jsonl" cross_lines)
  list(LENGTH native_lines native_count)
  list(LENGTH cross_lines cross_count)
  set(line 0)
  while(line LESS native_count AND line LESS cross_count)
    list(GET native_lines ${line} a)
    list(GET cross_lines ${line} b)
    if(NOT a STREQUAL b)
      break()
    endif()
    math(EXPR line "${line} + 1")
  endwhile()
  math(EXPR shown "${line} + 1")
  message(FATAL_ERROR "traces differ at line ${shown} (native ${native_count} lines, cross ${cross_count}):\n"
                      "  native: ${a}\n  cross:  ${b}\n"
                      "files: ${OUT}.native.jsonl ${OUT}.cross.jsonl")
endif()
file(SIZE "${OUT}.native.jsonl" bytes)
message(STATUS "traces are the same ${bytes} bytes")
