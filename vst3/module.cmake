# The deliverable KMOstrel-vst3: the bundle KMOstrel.vst3 with the shared
# library for x86_64 Linux. It exports GetPluginFactory, ModuleEntry and
# ModuleExit and nothing else, resolves every symbol at link time, binds its
# own symbols to itself and can be unloaded (no unique symbols).
set(KMO_VST3_BUNDLE ${CMAKE_BINARY_DIR}/KMOstrel.vst3)
add_library(KMOstrel-vst3 MODULE ${CMAKE_CURRENT_SOURCE_DIR}/module/module_entry.cpp)
kmo_apply_common(KMOstrel-vst3)
set_target_properties(KMOstrel-vst3 PROPERTIES
  OUTPUT_NAME KMOstrel
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${KMO_VST3_BUNDLE}/Contents/x86_64-linux
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/module/exports.map)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(KMOstrel-vst3 PRIVATE -fno-gnu-unique)
endif()
target_link_options(KMOstrel-vst3 PRIVATE
  -Wl,-Bsymbolic -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/module/exports.map)
# clang links a sanitizer's runtime into the program that loads the module,
# never into the module: there its functions stay undefined until loaded.
if(NOT (KMO_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
  target_link_options(KMOstrel-vst3 PRIVATE -Wl,--no-undefined)
endif()
target_link_libraries(KMOstrel-vst3 PRIVATE kmo_vst3)

# Tests that go through the built bundle as a host would: dlopen and our
# ABI declarations only.
if(KMO_BUILD_TESTS)
  file(GLOB kmo_vst3_module_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/module/*.cpp)
  add_executable(kmo_vst3_module_tests ${kmo_vst3_module_tests})
  kmo_test_program(kmo_vst3_module_tests)
  target_link_libraries(kmo_vst3_module_tests PRIVATE ${CMAKE_DL_LIBS} Threads::Threads
                        GTest::gtest GTest::gtest_main)
  kmo_test_definitions(kmo_vst3_module_tests
    KMO_VST3_MODULE="$<TARGET_FILE:KMOstrel-vst3>" KMO_VST3_BUNDLE="${KMO_VST3_BUNDLE}"
    KMO_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_dependencies(kmo_vst3_module_tests KMOstrel-vst3)
  gtest_discover_tests(kmo_vst3_module_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS vst3)
endif()

# make install-vst3 / uninstall-vst3 run these ($VST3_DIR overrides ~/.vst3).
add_custom_target(install-vst3
  COMMAND ${CMAKE_COMMAND} -DBUNDLE=${KMO_VST3_BUNDLE} -P ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake
  DEPENDS KMOstrel-vst3 VERBATIM)
add_custom_target(uninstall-vst3
  COMMAND ${CMAKE_COMMAND} -DACTION=uninstall -P ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake
  VERBATIM)

# Tests with a real host. A host process has no sanitizer runtime, so a
# sanitized build tests the release build's bundle instead of its own.
if(KMO_SANITIZE)
  set(KMO_VST3_HOST_BUNDLE ${PROJECT_SOURCE_DIR}/build/release/KMOstrel.vst3 CACHE PATH
      "A bundle built without sanitizers, for the host tests")
else()
  set(KMO_VST3_HOST_BUNDLE ${KMO_VST3_BUNDLE} CACHE PATH "A bundle built without sanitizers, for the host tests")
endif()
if(KMO_BUILD_TESTS)
  # The host runs' runner itself: which crashes run again and which stand.
  add_test(NAME vst3_host.runner COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/host_lib_test.sh)
  set_tests_properties(vst3_host.runner PROPERTIES LABELS vst3-host SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME vst3_host.scanner
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/scanner_test.sh ${KMO_VST3_HOST_BUNDLE}
                   ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake)
  set_tests_properties(vst3_host.scanner PROPERTIES LABELS vst3-host SKIP_RETURN_CODE 77 TIMEOUT 300)
  # The offline reference of the session test is the runtime's renderer.
  add_test(NAME vst3_host.session
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/session_test.sh ${KMO_VST3_HOST_BUNDLE}
                   ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake
                   "$<$<TARGET_EXISTS:ostrel_render>:$<TARGET_FILE:ostrel_render>>")
  set_tests_properties(vst3_host.session PROPERTIES LABELS vst3-host SKIP_RETURN_CODE 77 TIMEOUT 600
                       RESOURCE_LOCK vst3_host)
  # The host's GUI under its own Xvfb shows the editor; the panel's probe
  # colours come from the art built beside the bundle.
  add_test(NAME vst3_host.editor_gui
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/editor_gui_test.sh ${KMO_VST3_HOST_BUNDLE}
                   ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake ${CMAKE_CURRENT_BINARY_DIR}/artefacts)
  set_tests_properties(vst3_host.editor_gui PROPERTIES LABELS vst3-host SKIP_RETURN_CODE 77 TIMEOUT 480
                       RESOURCE_LOCK vst3_host)
  # The same on a desktop at scale 1.5 (Xft.dpi 144).
  add_test(NAME vst3_host.editor_gui_144
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/editor_gui_test.sh ${KMO_VST3_HOST_BUNDLE}
                   ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake ${CMAKE_CURRENT_BINARY_DIR}/artefacts)
  set_tests_properties(vst3_host.editor_gui_144 PROPERTIES LABELS vst3-host SKIP_RETURN_CODE 77 TIMEOUT 480
                       ENVIRONMENT KMO_HOST_DPI=144 RESOURCE_LOCK vst3_host)
  # The same with the host in a German user's locale (a decimal comma).
  add_test(NAME vst3_host.editor_gui_de
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/editor_gui_test.sh ${KMO_VST3_HOST_BUNDLE}
                   ${CMAKE_CURRENT_SOURCE_DIR}/module/install_bundle.cmake ${CMAKE_CURRENT_BINARY_DIR}/artefacts)
  set_tests_properties(vst3_host.editor_gui_de PROPERTIES LABELS vst3-host SKIP_RETURN_CODE 77 TIMEOUT 300
                       ENVIRONMENT KMO_HOST_LOCALE=de_DE.UTF-8 RESOURCE_LOCK vst3_host)
endif()
