# Runs the tool on SOURCE (extra options in ARGS, ";"-separated) and checks
# the container's first 24 bytes against HEADER (hex) and its length
# against LENGTH.
execute_process(COMMAND ${TOOL} ${ARGS} ${SOURCE} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "texture_container failed (${rc}): ${err}")
endif()
file(SIZE ${OUT} size)
if(NOT size EQUAL LENGTH)
  message(FATAL_ERROR "${OUT} holds ${size} bytes, not ${LENGTH}")
endif()
file(READ ${OUT} head LIMIT 24 HEX)
if(NOT head STREQUAL HEADER)
  message(FATAL_ERROR "header ${head}, expected ${HEADER}")
endif()
file(GLOB leftovers ${OUT}.tmp*)
if(leftovers)
  message(FATAL_ERROR "temporary files left: ${leftovers}")
endif()
