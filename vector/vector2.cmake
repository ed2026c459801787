# The GLU tessellator serves as the reference of the polygon tessellator's
# tests.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND TARGET kmo_vector_tests)
  pkg_check_modules(KMO_GLU IMPORTED_TARGET glu)
  if(KMO_GLU_FOUND)
    target_link_libraries(kmo_vector_tests PRIVATE PkgConfig::KMO_GLU)
    target_compile_definitions(kmo_vector_tests PRIVATE KMO_HAVE_GLU=1)
  endif()
endif()
