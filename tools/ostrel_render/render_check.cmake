# Runs the built ostrel_render: a short note written to a WAV (exit status,
# the closing lines in words, "rtf X" last, the WAV's size), --help, and bad
# arguments refused with one line and status 2.
execute_process(COMMAND ${RENDER} --seconds 0.5 --block 256 --set "Reg 1=3" --set "Volume=-6.0 dB"
                        --note 69:0.05:0.3:0.9 --out ${OUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ostrel_render failed (${rc}): ${err}")
endif()
string(STRIP "${out}" out)
string(REGEX MATCH "[^\n]*$" last "${out}")
if(NOT last MATCHES "^rtf [0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "last line is not the real-time factor: '${last}'")
endif()
if(NOT out MATCHES "wrote [^\n]*ostrel_render_short.wav: 0.50 s, peak -?[0-9.]+ dBFS, RMS -?[0-9.]+ dBFS")
  message(FATAL_ERROR "no line naming the file written: ${out}")
endif()
if(NOT out MATCHES "faster than real time|slower than real time" OR out MATCHES "warning")
  message(FATAL_ERROR "render was not clean or did not say its speed: ${out}")
endif()
file(SIZE ${OUT} size)
# 58 header bytes plus 24000 frames of two 4-byte samples.
if(NOT size EQUAL 192058)
  message(FATAL_ERROR "unexpected WAV size ${size}")
endif()

execute_process(COMMAND ${RENDER} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Programs:\n +0  Init\n" OR NOT out MATCHES "Volume: +0..1 or a value text")
  message(FATAL_ERROR "--help gave status ${rc}: ${out}")
endif()

foreach(bad "--note;200:0:1" "--set;Nope=1" "--set;Reg 1=9" "--set;Volume=loud" "--set;Volume=+3 dB"
            "--program;Nope" "--rate;-5" "--rate;44100.5" "--bogus" "--seconds")
  execute_process(COMMAND ${RENDER} ${bad} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "'${bad}' gave status ${rc}, expected 2")
  endif()
  string(STRIP "${err}" err)
  if(err STREQUAL "" OR err MATCHES "\n")
    message(FATAL_ERROR "'${bad}' should give one error line, got '${err}'")
  endif()
endforeach()
