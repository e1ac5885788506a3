# Runs PROBE and passes only when it fails with UBSan's float-cast report.
execute_process(COMMAND ${PROBE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the probe's cast went through (${out}): float-cast-overflow is not checked")
endif()
if(NOT err MATCHES "is outside the range of representable values")
  message(FATAL_ERROR "the probe failed (${rc}) without the float-cast report:\n${err}")
endif()
