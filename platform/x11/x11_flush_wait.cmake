# The flush-before-wait test runs alone: it wraps XFlush at link time to
# deliver an event while the layer flushes.
kmo_test(kmo_platform_x11_flush_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/flush/flush_wait_test.cpp
         DEPS kmo_platform_x11 LABELS gui)
if(TARGET kmo_platform_x11_flush_tests)
  target_link_options(kmo_platform_x11_flush_tests PRIVATE -Wl,--wrap=XFlush)
endif()
