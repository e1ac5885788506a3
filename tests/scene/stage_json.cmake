# vellora-scene check --stage-json SCENE prints exactly the golden text.
execute_process(COMMAND ${TOOL} check --stage-json ${SCENE} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${GOLDEN} want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "the expanded stage differs from ${GOLDEN}:\n${out}\n(stderr: ${err})")
endif()
