# vellora-scene system SCENE NAME prints exactly the golden text.
execute_process(COMMAND ${TOOL} system ${SCENE} ${NAME} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${GOLDEN} want)
if(NOT status EQUAL 0 OR NOT out STREQUAL want)
  message(FATAL_ERROR "the system text differs from ${GOLDEN} (status ${status}):\n${out}\n(stderr: ${err})")
endif()
