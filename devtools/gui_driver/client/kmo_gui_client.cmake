# The command-line client: developers look at a running program with it.
add_executable(kmo_gui_client ${CMAKE_CURRENT_SOURCE_DIR}/tool/kmo_gui_client_main.cpp)
kmo_apply_common(kmo_gui_client)
target_link_libraries(kmo_gui_client PRIVATE kmo_gui_driver_client)
