# The standalone program.
add_executable(KMOstrel ${CMAKE_CURRENT_SOURCE_DIR}/program/main.cpp)
kmo_apply_common(KMOstrel)
target_link_libraries(KMOstrel PRIVATE kmo_standalone)
# Under AddressSanitizer the GL driver's allocations for the life of the
# process are not leak reports of ours.
if(KMO_SANITIZE MATCHES "address")
  target_sources(KMOstrel PRIVATE ${KMO_GL_SANITIZER_OPTIONS})
endif()
# The program test starts the built program.
if(TARGET kmo_standalone_tests)
  add_dependencies(kmo_standalone_tests KMOstrel)
  kmo_test_definitions(kmo_standalone_tests KMO_STANDALONE_PROGRAM="$<TARGET_FILE:KMOstrel>"
                       KMO_TEST_CACHE_HOME="${CMAKE_BINARY_DIR}/test-cache")
endif()
