# Decodes the container IN into the PNG OUT and checks the PNG's signature
# and its IHDR size (SIZE: width and height as 16 hex digits).
execute_process(COMMAND ${TOOL} --decode ${IN} ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "texture_container --decode failed (${rc}): ${err}")
endif()
file(READ ${OUT} head LIMIT 24 HEX)
set(want "89504e470d0a1a0a0000000d49484452${SIZE}")
if(NOT head STREQUAL want)
  message(FATAL_ERROR "PNG head ${head}, expected ${want}")
endif()
