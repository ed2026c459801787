# The ThreadSanitizer tree compiles only what it runs.
#
#   kmo_tsan_sources(NAME SOURCES_VAR)
#       In a tree built with KMO_SANITIZE containing "thread", when
#       scripts/tsan-programs.txt lists the test program NAME with a
#       GoogleTest filter ("program:filter"), removes from the list
#       SOURCES_VAR every test source none of whose tests the filter
#       selects. Instrumenting them would cost minutes of every cold check
#       for tests that never run there. A source is kept when it defines no
#       test (mains, fixtures, helpers the tests share), when one of its
#       tests matches, and whenever its tests cannot be named surely from the
#       text: parameterised or typed tests (their names carry an
#       instantiation prefix or a type index), suite or test names that are
#       not plain identifiers or look like macros. Every other tree, and
#       every program listed without a filter, keeps every source.
#
# The filter is matched as GoogleTest matches it against "Suite.Name":
# ':'-separated patterns with '*' and '?', and an optional negative part
# after the first '-'.

get_filename_component(KMO_TSAN_PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/../scripts/tsan-programs.txt ABSOLUTE)

# The filter of NAME's entry in the list into OUT (empty without one).
function(kmo_tsan_filter name out)
  file(STRINGS ${KMO_TSAN_PROGRAMS} lines REGEX "^[ \t]*${name}:")
  set(filter "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    string(REGEX REPLACE "^${name}:" "" filter "${line}")
  endforeach()
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# The ':'-separated GoogleTest patterns of TEXT as anchored regular
# expressions into OUT.
function(kmo_tsan_patterns text out)
  set(regexes "")
  string(REPLACE ":" ";" patterns "${text}")
  foreach(p IN LISTS patterns)
    if(p STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "([][.+()^$|\\\\{}])" "\\\\\\1" p "${p}")
    string(REPLACE "*" ".*" p "${p}")
    string(REPLACE "?" "." p "${p}")
    list(APPEND regexes "^${p}$")
  endforeach()
  set(${out} "${regexes}" PARENT_SCOPE)
endfunction()

# A GoogleTest filter as the regular expressions of its positive and its
# negative part (after the first '-'; no positive part means '*').
function(kmo_tsan_regexes filter positive_out negative_out)
  set(negative "")
  string(FIND "${filter}" "-" dash)
  if(dash GREATER_EQUAL 0)
    math(EXPR after "${dash} + 1")
    string(SUBSTRING "${filter}" ${after} -1 rest)
    string(SUBSTRING "${filter}" 0 ${dash} filter)
    kmo_tsan_patterns("${rest}" negative)
  endif()
  if(filter STREQUAL "")
    set(filter "*")
  endif()
  kmo_tsan_patterns("${filter}" positive)
  set(${positive_out} "${positive}" PARENT_SCOPE)
  set(${negative_out} "${negative}" PARENT_SCOPE)
endfunction()

# The names "Suite.Name" of the tests TEXT defines into OUT: empty when it
# defines none, "?" when they cannot be read surely.
function(kmo_tsan_test_names text out)
  set(${out} "?" PARENT_SCOPE)
  set(ws "[ \t\r\n]*")
  set(lead "(^|[^A-Za-z0-9_])")
  if(text MATCHES "${lead}(TEST_P|TYPED_TEST|TYPED_TEST_P|INSTANTIATE_[A-Z_]*)${ws}\\(")
    return()
  endif()
  # A macro that makes tests names them only where it is called.
  string(REGEX MATCHALL "#[ \t]*define([^\n]*\\\\\r?\n)*[^\n]*" defines "${text}")
  foreach(d IN LISTS defines)
    if(d MATCHES "${lead}(GTEST_TEST|TEST|TEST_F)${ws}\\(")
      return()
    endif()
  endforeach()
  string(REGEX MATCHALL "${lead}(GTEST_TEST|TEST|TEST_F)${ws}\\([^()]*\\)" calls "${text}")
  set(names "")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^[^(]*\\(([^()]*)\\)$" "\\1" args "${call}")
    string(REGEX REPLACE "[ \t\r\n]" "" args "${args}")
    if(NOT args MATCHES "^([A-Za-z_][A-Za-z0-9_]*),([A-Za-z_][A-Za-z0-9_]*)$")
      return()
    endif()
    set(suite ${CMAKE_MATCH_1})
    set(test ${CMAKE_MATCH_2})
    if(suite MATCHES "^[A-Z][A-Z0-9_]*$" OR test MATCHES "^[A-Z][A-Z0-9_]*$"
       OR text MATCHES "#[ \t]*define[ \t]+(${suite}|${test})[^A-Za-z0-9_]")
      return()
    endif()
    list(APPEND names "${suite}.${test}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Whether FILE may hold a test the filter selects, or holds none: TRUE or
# FALSE into OUT.
function(kmo_tsan_keeps file positive negative out)
  set(${out} TRUE PARENT_SCOPE)
  if(NOT EXISTS ${file} OR NOT file MATCHES "\\.(cpp|cc|cxx)$")
    return()
  endif()
  file(READ ${file} text)
  kmo_tsan_test_names("${text}" names)
  if(names STREQUAL "" OR names STREQUAL "?")
    return()
  endif()
  foreach(name IN LISTS names)
    set(hit FALSE)
    foreach(r IN LISTS positive)
      if(name MATCHES "${r}")
        set(hit TRUE)
      endif()
    endforeach()
    foreach(r IN LISTS negative)
      if(name MATCHES "${r}")
        set(hit FALSE)
      endif()
    endforeach()
    if(hit)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(kmo_tsan_sources name sources_var)
  if(NOT KMO_SANITIZE MATCHES "thread")
    return()
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KMO_TSAN_PROGRAMS})
  kmo_tsan_filter(${name} filter)
  if(filter STREQUAL "")
    return()
  endif()
  kmo_tsan_regexes("${filter}" positive negative)
  set(kept "")
  set(dropped 0)
  foreach(src IN LISTS ${sources_var})
    get_filename_component(file ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(EXISTS ${file})
      # A test added to a left-out source must bring it back.
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
    kmo_tsan_keeps(${file} "${positive}" "${negative}" keep)
    if(keep)
      list(APPEND kept ${src})
    else()
      math(EXPR dropped "${dropped} + 1")
    endif()
  endforeach()
  list(LENGTH kept count)
  message(STATUS "${name}: ${count} sources under ThreadSanitizer, ${dropped} test sources left out (filter ${filter})")
  set(${sources_var} "${kept}" PARENT_SCOPE)
endfunction()
