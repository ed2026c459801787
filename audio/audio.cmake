# The state blob fuzz target: a libFuzzer target with clang, a corpus replay
# with other compilers. The replay runs as a test.
if(KMO_BUILD_TESTS)
  add_executable(kmo_state_blob_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/state_blob_fuzz.cpp)
  kmo_apply_common(kmo_state_blob_fuzz)
  target_link_libraries(kmo_state_blob_fuzz PRIVATE kmo_audio)
  set(KMO_STATE_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/state_corpus)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_definitions(kmo_state_blob_fuzz PRIVATE KMO_LIBFUZZER=1)
    target_compile_options(kmo_state_blob_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(kmo_state_blob_fuzz PRIVATE -fsanitize=fuzzer)
    # Coverage feedback from the library itself, for real fuzzing sessions.
    option(KMO_FUZZ_COVERAGE "Instrument kmo_audio for libFuzzer" OFF)
    if(KMO_FUZZ_COVERAGE)
      target_compile_options(kmo_audio PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    file(GLOB KMO_STATE_CORPUS_FILES ${KMO_STATE_CORPUS}/*)
    add_test(NAME state_blob_fuzz_replay
             COMMAND kmo_state_blob_fuzz -runs=0 ${KMO_STATE_CORPUS_FILES})
  else()
    add_test(NAME state_blob_fuzz_replay COMMAND kmo_state_blob_fuzz ${KMO_STATE_CORPUS})
  endif()
endif()
