# Runs the generator with one argument and checks that what it writes equals
# the committed file byte for byte (the committed copy is what the build
# compiles; the generator links the library that compiles it, so the build
# cannot make it first).
#   cmake -DTOOL=exe -DARG=--step-table -DCOMMITTED=file -DOUT=file -P matches_committed.cmake
execute_process(COMMAND ${TOOL} ${ARG} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${ARG} failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from the output of circuit_operating_point ${ARG} "
                      "(${OUT}); write it again with that command")
endif()
