# The flat frame of the kits scene at host frames 0 and 5 (24 fps, a 12 fps
# sheet): the grinning face shows images 0 and 2 of its sheet.
foreach(t 0 5)
  execute_process(COMMAND ${TOOL} frame ${SCENE} --time ${t} --size 320x180
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "frame at ${t} failed (${rc})")
  endif()
  string(REGEX MATCH "\"emoji:1f600#[0-9]+\"" image_${t} "${out}")
endforeach()
if(NOT image_0 STREQUAL "\"emoji:1f600#0\"" OR NOT image_5 STREQUAL "\"emoji:1f600#2\"")
  message(FATAL_ERROR "the emoji did not animate: ${image_0} then ${image_5}")
endif()
