# arbook_catalogued_scenes(OUT): the scene names of the bundled catalogue, in
# its order. Configuring again when the catalogue changes.
function(arbook_catalogued_scenes out)
  set(file ${PROJECT_SOURCE_DIR}/content/catalogue.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} catalogue)
  string(JSON count LENGTH "${catalogue}" scenes)
  set(names "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name MEMBER "${catalogue}" scenes ${i})
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# arbook_bundled_scenarios(OUT): the stems of the bundled scenarios
# (content/scenarios/*.scenario); for each stem S, OUT_S holds the `arbook run`
# arguments that play it. A scenario named after a catalogued scene
# ("Leafwise-tour") starts in that scene, any other in the start scene.
function(arbook_bundled_scenarios out)
  arbook_catalogued_scenes(scenes)
  file(GLOB scenarios CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/scenarios/*.scenario)
  set(stems "")
  foreach(scenario ${scenarios})
    get_filename_component(stem ${scenario} NAME_WE)
    string(REGEX REPLACE "-.*$" "" scene "${stem}")
    set(args run)
    if(scene IN_LIST scenes)
      list(APPEND args --scene ${scene})
    endif()
    list(APPEND args --scenario ${scenario} --quiet)
    list(APPEND stems ${stem})
    set(${out}_${stem} "${args}" PARENT_SCOPE)
  endforeach()
  set(${out} "${stems}" PARENT_SCOPE)
endfunction()

# arbook_trace_comparisons(PREFIX NATIVE CROSS EMULATOR OUT_DIR): a test
# PREFIX.STEM for every bundled scenario that plays it with the NATIVE arbook
# and with `EMULATOR CROSS` (EMULATOR's words joined by "|"), over the bundled
# content, and fails unless both traces are the same bytes (compare_trace.cmake).
function(arbook_trace_comparisons prefix native cross emulator out_dir)
  arbook_bundled_scenarios(bundled)
  foreach(stem ${bundled})
    set(run_args ${bundled_${stem}})
    # Both programs read the bundled content folder.
    list(INSERT run_args 1 --content ${PROJECT_SOURCE_DIR}/content)
    string(REPLACE ";" "|" run_args "${run_args}")
    add_test(NAME ${prefix}.${stem}
      COMMAND ${CMAKE_COMMAND} -DNATIVE=${native} -DCROSS=${cross} -DEMULATOR=${emulator} -DARGS=${run_args}
              -DOUT=${out_dir}/${stem} -P ${PROJECT_SOURCE_DIR}/cmake/compare_trace.cmake)
  endforeach()
endfunction()
