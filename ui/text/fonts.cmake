# The font back ends and glyph baking live in fonts/ inside the text library,
# the GSUB reader and the contextual-alternates compiler in gsub/.
file(GLOB KMO_TEXT_FONT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fonts/*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/gsub/*.cpp)
target_sources(kmo_text PRIVATE ${KMO_TEXT_FONT_SOURCES})

# The tests hold the portable back end against FreeType and HarfBuzz.
if(TARGET kmo_text_tests)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(KMO_TEXT_REFERENCE REQUIRED IMPORTED_TARGET freetype2 harfbuzz)
  target_link_libraries(kmo_text_tests PRIVATE PkgConfig::KMO_TEXT_REFERENCE)
endif()
if(TARGET kmo_text_tests)
  kmo_test_definitions(kmo_text_tests KMO_TEXT_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
endif()
