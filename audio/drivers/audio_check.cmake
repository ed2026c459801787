# kmo_audio_check: lists the sound devices and plays a test tone through the
# audio host, for checking the drivers on a machine with a sound card.
add_executable(kmo_audio_check ${CMAKE_CURRENT_SOURCE_DIR}/tools/audio_check.cpp)
kmo_apply_common(kmo_audio_check)
target_link_libraries(kmo_audio_check PRIVATE kmo_audio_drivers)
