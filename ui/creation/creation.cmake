# The widgets reader fuzz target: a libFuzzer binary with the fuzz preset,
# a replay of its corpus (run as a test) otherwise.
kmo_fuzz(widgets_reader_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/widgets_reader_fuzz.cpp
         DEPS kmo_ui_creation kmo_ui_properties kmo_ui_core kmo_platform_headless kmo_base
         CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
