# The file systems: zip archives through libzip; the test suite embeds two
# resource containers (the two lists of tests/fixtures).
pkg_check_modules(KMO_LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(kmo_base PUBLIC PkgConfig::KMO_LIBZIP)

include(${PROJECT_SOURCE_DIR}/cmake/resources.cmake)
if(TARGET kmo_base_tests)
  kmo_embed_resources(kmo_base_tests LIST ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/resources.txt)
  kmo_embed_resources(kmo_base_tests LIST ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/extra_resources.txt)
endif()

# The zip tests write their archives with zlib.
if(TARGET kmo_base_tests)
  find_package(ZLIB REQUIRED)
  target_link_libraries(kmo_base_tests PRIVATE ZLIB::ZLIB)
endif()
