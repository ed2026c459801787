# The layouts' allocation test runs alone: it replaces the global
# allocation functions and wraps malloc at link time.
kmo_test(kmo_ui_layouts_allocation_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/layouts/tests/allocation/layout_allocation_test.cpp
         DEPS kmo_ui_widgets)
if(TARGET kmo_ui_layouts_allocation_tests)
  target_link_options(kmo_ui_layouts_allocation_tests PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc
                      -Wl,--wrap=realloc)
endif()
