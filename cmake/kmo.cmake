# Helpers shared by every folder of the tree.
#
#   kmo_library(NAME SOURCES a.cpp b.cpp [AVX2_SOURCES x.cpp] [DEPS lib ...]
#               [PUBLIC_LIBS pkg ...] [STRICT_FP])
#       A static library (position independent) whose include root is the
#       source root, so headers are included as "base/immutable_string.h".
#       STRICT_FP builds with -ffp-contract=off (bit-exact DSP and FFT code).
#       AVX2_SOURCES get -mavx2 -mfma and nothing else does.
#
#   kmo_test(NAME SOURCES t.cpp ... DEPS lib ... [LABELS l ...])
#       One GoogleTest executable, registered test by test with CTest.
#
#   kmo_bench(NAME SOURCES b.cpp ... DEPS lib ...)
#       A Google Benchmark executable: built in the release tree, where make
#       bench runs it and the check builds it (KMO_BUILD_BENCH is off in the
#       test trees).
#
#   kmo_generate(TARGET SCRIPT tools/x/make_y.py OUTPUTS file ... [ARGS ...]
#                [DEPENDS input ...] [COMMENT text])
#       Runs a Python generator of tools/ at build time with ARGS. OUTPUTS
#       are the files it writes into the build tree; those ending in .cpp
#       are compiled into TARGET. The command runs again when the script or
#       one of its DEPENDS changes.

include(${CMAKE_CURRENT_LIST_DIR}/tsan_sources.cmake)

set(KMO_WARNINGS -Wall -Wextra)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
  list(APPEND KMO_WARNINGS -Werror)
endif()

# The system interpreter, whose modules the Debian packages of
# scripts/install-deps.sh provide (python3-fonttools for the icon font).
find_program(KMO_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KMO_PYTHON)
  find_program(KMO_PYTHON python3 REQUIRED)
endif()

# The leak suppressions of the GL driver (cmake/gl_sanitizer_options.cpp),
# for every program that draws through the GL renderer under AddressSanitizer.
set(KMO_GL_SANITIZER_OPTIONS ${PROJECT_SOURCE_DIR}/cmake/gl_sanitizer_options.cpp)

#   kmo_apply_common(target [NO_COVERAGE])
#       Warnings, include root and sanitizers of every target. NO_COVERAGE
#       (the test programs' own sources) leaves out the fuzzing coverage
#       counters of a libFuzzer tree: no fuzz target links that code.
function(kmo_apply_common target)
  target_compile_options(${target} PRIVATE ${KMO_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(KMO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${KMO_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=${KMO_SANITIZE})
    get_target_property(type ${target} TYPE)
    if(KMO_SANITIZE MATCHES "undefined" AND type STREQUAL "EXECUTABLE")
      # Every program stops at its first undefined-behaviour report.
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_options.c)
      set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/sanitizer_options.c TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
  if(KMO_FUZZ_COVERAGE AND NOT "NO_COVERAGE" IN_LIST ARGN)
    # Coverage counters in every library, so libFuzzer sees the code a fuzz
    # target reaches and not only the target itself.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

function(kmo_library name)
  cmake_parse_arguments(A "STRICT_FP" "" "SOURCES;AVX2_SOURCES;DEPS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_AVX2_SOURCES})
  kmo_apply_common(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                           CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
  if(A_STRICT_FP)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
  if(A_AVX2_SOURCES)
    set_source_files_properties(${A_AVX2_SOURCES} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                                PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  endif()
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_PUBLIC_LIBS})
  if(KMO_UNITY)
    set_property(GLOBAL APPEND PROPERTY KMO_UNITY_TARGETS ${name})
  endif()
  if(KMO_LIB_PCH)
    set_property(GLOBAL APPEND PROPERTY KMO_LIB_PCH_TARGETS ${name})
    if(A_AVX2_SOURCES)
      set_source_files_properties(${A_AVX2_SOURCES} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# The standard headers nearly every library batch parses, a sixth of its
# compile in a sanitizer tree: precompiled once per tree and taken by
# every library from one donor with the libraries' flags. Angle-bracket
# headers only, so the compiler cache shares the objects between checkouts.
set(KMO_LIB_PCH_DEFAULT OFF)
if(KMO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(KMO_LIB_PCH_DEFAULT ON)
endif()
option(KMO_LIB_PCH "Precompile the libraries' common standard headers" ${KMO_LIB_PCH_DEFAULT})
set(KMO_LIB_PCH_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
    <optional> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

# Called once every folder is read: the header goes to each library whose
# compile options are the donor's (the compiler refuses it where they
# differ, as under -fno-sanitize=all).
function(kmo_lib_pch_finish)
  get_property(targets GLOBAL PROPERTY KMO_LIB_PCH_TARGETS)
  if(NOT targets)
    return()
  endif()
  kmo_lib_pch_donor()
  get_target_property(common kmo_lib_pch COMPILE_OPTIONS)
  foreach(t IN LISTS targets)
    get_target_property(options ${t} COMPILE_OPTIONS)
    if("${options}" STREQUAL "${common}")
      target_precompile_headers(${t} REUSE_FROM kmo_lib_pch)
      kmo_test_pch_launcher(${t})
    endif()
  endforeach()
endfunction()

# Precompiles the given headers for the C++ sources of a target (the C
# sources of a sanitizer tree's programs take none).
function(kmo_precompile_cxx_headers target)
  set(headers)
  foreach(h IN LISTS ARGN)
    string(REPLACE ">" "$<ANGLE-R>" h "${h}")
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(kmo_lib_pch_donor)
  if(TARGET kmo_lib_pch)
    return()
  endif()
  add_library(kmo_lib_pch STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/lib_pch.cpp)
  kmo_apply_common(kmo_lib_pch)
  set_target_properties(kmo_lib_pch PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                               VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(kmo_lib_pch PUBLIC Threads::Threads)
  kmo_test_pch_launcher(kmo_lib_pch)
  kmo_precompile_cxx_headers(kmo_lib_pch ${KMO_LIB_PCH_HEADERS})
endfunction()

# A library's sources compiled in batches of a few, each batch one
# compiler run: the project's and the standard headers are parsed, and
# their inline functions and templates compiled, once a batch instead of
# once a source (in a sanitizer tree about half of each compile). A source
# with options or definitions of its own (the vector units' sources, the
# solver's tuned ones) is compiled alone. The test programs' sources are
# batched too (kmo_unity_test_groups). Off, every source is compiled
# alone, as an editor's or a debugger's tree may want.
option(KMO_UNITY "Compile the sources of each library and test program in batches" ON)
set(KMO_UNITY_BATCH 8 CACHE STRING "Sources of a library compiled together")

# Called once every folder is read: batches each library's sources in
# their order, leaving out those that carry options or definitions of their
# own (set after the library was made, in its folder's extra .cmake files
# too) and those that cmake/sources_alone.txt names; then the test
# programs' sources.
function(kmo_unity_finish)
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/sources_alone.txt alone REGEX "^[^#]")
  list(TRANSFORM alone STRIP)
  list(TRANSFORM alone PREPEND ${PROJECT_SOURCE_DIR}/)
  get_property(targets GLOBAL PROPERTY KMO_UNITY_TARGETS)
  foreach(t IN LISTS targets)
    kmo_unity_sources(${t} "${alone}" batched)
    list(LENGTH batched count)
    set(n 0)
    set(first 0)
    math(EXPR last "${count} - 1")
    while(first LESS last)
      list(SUBLIST batched ${first} ${KMO_UNITY_BATCH} part)
      kmo_unity_file(${t} ${t}_${n} "${part}")
      math(EXPR first "${first} + ${KMO_UNITY_BATCH}")
      math(EXPR n "${n} + 1")
    endwhile()
  endforeach()
  kmo_unity_test_groups("${alone}")
  kmo_lib_pch_finish()
endfunction()

# The sources of target T that may join a batch (absolute paths, in the
# target's order) into OUT: not those of ALONE, nor those with options or
# definitions of their own.
function(kmo_unity_sources t alone out)
  get_target_property(sources ${t} SOURCES)
  get_target_property(dir ${t} SOURCE_DIR)
  kmo_unity_shared(${dir} shared)
  set(batched)
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
    if(path IN_LIST alone OR path IN_LIST shared OR NOT path MATCHES "\\.cpp$")
      continue()
    endif()
    set(skip FALSE)
    foreach(prop COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
      get_source_file_property(value ${src} TARGET_DIRECTORY ${t} ${prop})
      if(value)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND batched ${path})
    endif()
  endforeach()
  set(${out} ${batched} PARENT_SCOPE)
endfunction()

# The sources that more than one target of folder DIR compiles, into OUT:
# a batched source is marked as not compiled alone for its whole folder.
function(kmo_unity_shared dir out)
  get_property(known GLOBAL PROPERTY KMO_UNITY_SHARED_${dir} SET)
  if(NOT known)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(seen "")
    set(shared "")
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      set(mine "")
      foreach(src IN LISTS sources)
        if(NOT src MATCHES "^\\$<")
          get_filename_component(path ${src} ABSOLUTE BASE_DIR ${dir})
          list(APPEND mine ${path})
        endif()
      endforeach()
      list(REMOVE_DUPLICATES mine)
      foreach(path IN LISTS mine)
        if(path IN_LIST seen)
          list(APPEND shared ${path})
        else()
          list(APPEND seen ${path})
        endif()
      endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY KMO_UNITY_SHARED_${dir} "${shared}")
  endif()
  get_property(shared GLOBAL PROPERTY KMO_UNITY_SHARED_${dir})
  set(${out} "${shared}" PARENT_SCOPE)
endfunction()

# One batch NAME of target T: a source in the build tree that includes
# SOURCES, each by its path from there, and compiles in their place. The
# paths are the same in every checkout (the tree sits at build/<preset>),
# so the compiler cache shares the batch between checkouts, and __FILE__
# in a batched source names it as the compiler sees it, not the checkout.
function(kmo_unity_file t name sources)
  set(dir ${CMAKE_BINARY_DIR}/unity)
  set(file ${dir}/${name}.cpp)
  set(text "// Sources of ${t} compiled together (cmake/kmo.cmake).\n")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      # g++ warns of a class with a base in an unnamed namespace (a test
      # of a fixture there) when the class is not in the file compiled,
      # as it is not in a batch: a source included once is no header.
      string(APPEND text "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n")
    endif()
  endif()
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND text "#include \"${rel}\"\n")
  endforeach()
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
  set_source_files_properties(${sources} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${t} PRIVATE ${file})
endfunction()

# The test programs' sources in batches too. Test sources define many small
# helpers of their own, often under the same names (a fixture, "make", a
# table of cases): scripts/unity_groups.py reads each program's sources and
# puts together only those that declare no name a sibling mentions, and
# leaves alone those whose macros would reach a sibling. Each group is one
# compile; any other source is compiled alone. The groups follow the
# sources' text: an edited test source makes the build configure again.
function(kmo_unity_test_groups alone)
  get_property(targets GLOBAL PROPERTY KMO_UNITY_TESTS)
  if(NOT targets)
    return()
  endif()
  set(list "")
  set(all "")
  set(includes "")
  foreach(t IN LISTS targets)
    get_target_property(dirs ${t} INCLUDE_DIRECTORIES)
    foreach(d IN LISTS dirs)
      if(NOT d MATCHES "^\\$<" AND NOT d STREQUAL PROJECT_SOURCE_DIR)
        list(APPEND includes --include ${d})
      endif()
    endforeach()
    kmo_unity_sources(${t} "${alone}" batched)
    list(FILTER batched INCLUDE REGEX "\\.cpp$")
    foreach(path IN LISTS batched)
      string(APPEND list "${t}\t${path}\n")
    endforeach()
    list(APPEND all ${batched})
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/unity_groups)
  file(WRITE ${dir}/sources.txt "${list}")
  execute_process(COMMAND ${KMO_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/unity_groups.py --size ${KMO_UNITY_BATCH}
                          --root ${PROJECT_SOURCE_DIR} ${includes}
                          ${dir}/sources.txt ${dir}/groups.txt
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scripts/unity_groups.py failed")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/scripts/unity_groups.py ${all})
  file(STRINGS ${dir}/groups.txt lines)
  set(groups "")
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" f "${line}")
    list(GET f 0 t)
    list(GET f 1 path)
    list(GET f 2 group)
    list(APPEND groups ${group})
    set(target_of_${group} ${t})
    list(APPEND members_of_${group} ${path})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    kmo_unity_file(${target_of_${group}} ${group} "${members_of_${group}}")
  endforeach()
endfunction()

# A test source is mostly assertions, each expanding into a branch, a
# message and a sanitizer check: -O1 spends twice as long on them as -Og,
# which still runs the flow analysis the uninitialised-value warnings need.
# The g++ sanitizer presets build their libraries at -Og too (with the
# sanitizers' checks a library source compiles in about half the time
# of -O1); a Debug tree at another level still builds its test sources
# at this one.
set(KMO_TEST_OPTIMIZE "-Og" CACHE STRING "Optimisation of the test programs' own sources in a Debug build")

# The standard and GoogleTest headers nearly every test source parses, about
# a fifth of its compile: parsed once per tree into a precompiled header
# that every test program takes from one donor. Only headers named in angle
# brackets go in, so the header CMake writes holds no path of this checkout.
# clang's precompiled header still records the absolute paths of the files
# it was made from, and the compiler cache hashes its bytes for each source
# that takes it: a checkout in another folder would miss the cache for every
# test source (4 of 5 misses of a warm clang tree). A clang tree therefore
# parses the headers in each test batch (a sixth more compile for the test
# sources when cold) and shares every test object between checkouts.
set(KMO_TEST_PCH_DEFAULT ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(KMO_TEST_PCH_DEFAULT OFF)
endif()
option(KMO_TEST_PCH "Precompile the test programs' common system headers" ${KMO_TEST_PCH_DEFAULT})
set(KMO_TEST_PCH_HEADERS
    <algorithm> <any> <array> <atomic> <bit> <chrono> <cmath> <condition_variable> <cstdint>
    <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory>
    <mutex> <numeric> <optional> <random> <set> <span> <sstream> <string> <string_view>
    <thread> <unordered_map> <unordered_set> <utility> <variant> <vector> <gtest/gtest.h>)

# The compiler cache takes a compile that uses a precompiled header only
# when told that macros and time stamps cannot change its result (a test
# reads neither __DATE__ nor __TIME__). It hashes that header (a hundred
# megabytes) for every test source it looks up: its inode cache keeps the
# hash of an unchanged file between compiles.
function(kmo_test_pch_launcher target)
  if(KMO_CCACHE)
    find_program(KMO_ENV env REQUIRED)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "${KMO_ENV};CCACHE_SLOPPINESS=pch_defines,time_macros;CCACHE_INODECACHE=true;${KMO_CCACHE}")
  endif()
endfunction()

# The donor is a test program of its own kind (same flags down to -fPIE,
# which the compiler checks before it takes a precompiled header).
function(kmo_test_pch_donor)
  if(TARGET kmo_test_pch)
    return()
  endif()
  add_executable(kmo_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  kmo_test_flags(kmo_test_pch)
  target_link_libraries(kmo_test_pch PRIVATE GTest::gtest)
  # C++ only: test programs of a sanitizer tree hold a C source too.
  kmo_precompile_cxx_headers(kmo_test_pch ${KMO_TEST_PCH_HEADERS})
  # clang stamps a precompiled header with the time it was written: the
  # compiler cache then cannot store it, and each tree's new header makes
  # every test source miss. Unstamped, a rebuilt header is the same file.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(kmo_test_pch PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# What every test program, and the header donor, is built with. -pthread
# (which some libraries' flags carry) on all of them, because the compiler
# takes a precompiled header only where _REENTRANT agrees.
function(kmo_test_flags target)
  kmo_apply_common(${target} NO_COVERAGE)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND KMO_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${KMO_TEST_OPTIMIZE})
  endif()
  if(KMO_TEST_PCH)
    target_compile_options(${target} PRIVATE -pthread)
    kmo_test_pch_launcher(${target})
  endif()
  # Once std::string's concatenation is inlined at -O2, GCC 12 and 13 see
  # copies past its short buffer that cannot happen (C++20's constexpr
  # strings; GCC's bugs 105329 and 105651) and -Werror makes that fatal.
  # Only the optimised test programs build paths by concatenation; the
  # warnings stay on for the libraries and programs.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug"
     AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 14)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
  # ctest starts a test program once per test. A position-independent one
  # under AddressSanitizer and UBSan carries millions of relative
  # relocations (pointers in the sanitizers' check data) that the loader
  # applies before main, a tenth of a second or more at each start; at a
  # fixed address it has none. ThreadSanitizer trees keep the default.
  if(NOT KMO_SANITIZE MATCHES "thread")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

#   kmo_test_program(target)
#       Flags and precompiled header of a test program made by hand (one
#       that kmo_test does not make).
function(kmo_test_program target)
  kmo_test_flags(${target})
  if(KMO_UNITY)
    set_property(GLOBAL APPEND PROPERTY KMO_UNITY_TESTS ${target})
  endif()
  if(KMO_TEST_PCH)
    kmo_test_pch_donor()
    target_precompile_headers(${target} REUSE_FROM kmo_test_pch)
  endif()
endfunction()

function(kmo_test name)
  cmake_parse_arguments(A "STRICT_FP" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT KMO_BUILD_TESTS)
    return()
  endif()
  kmo_tsan_sources(${name} A_SOURCES)
  add_executable(${name} ${A_SOURCES})
  kmo_test_program(${name})
  if(A_STRICT_FP)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  kmo_test_definitions(${name} KMO_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${A_LABELS}")
endfunction()

#   kmo_test_definitions(target NAME=value ...)
#       Definitions of a test program that name places of this checkout or
#       its build tree (fixtures, programs a test starts). Each goes only to
#       the program's sources that use NAME, themselves or through a header
#       they include by quotes: on every other command line the path would
#       make the compiler cache miss in each new checkout (it hashes the
#       definitions of a compile that uses the precompiled header).
function(kmo_test_definitions target)
  get_target_property(sources ${target} SOURCES)
  foreach(def IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" macro "${def}")
    foreach(src IN LISTS sources)
      if(src MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      kmo_source_uses(${path} ${macro} uses)
      if(uses)
        set_property(SOURCE ${path} APPEND PROPERTY COMPILE_DEFINITIONS "${def}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Whether FILE, or a header it includes by quotes (next to it or from the
# source root), names MACRO: TRUE or FALSE into OUT.
function(kmo_source_uses file macro out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT EXISTS ${file})
    return()
  endif()
  file(STRINGS ${file} lines REGEX "${macro}|^#include \"")
  get_filename_component(dir ${file} DIRECTORY)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#include \"([^\"]+)\"")
      foreach(base ${dir} ${PROJECT_SOURCE_DIR})
        if(EXISTS ${base}/${CMAKE_MATCH_1})
          file(STRINGS ${base}/${CMAKE_MATCH_1} hit REGEX "${macro}" LIMIT_COUNT 1)
          if(hit)
            set(${out} TRUE PARENT_SCOPE)
            return()
          endif()
          break()
        endif()
      endforeach()
    elseif(line MATCHES "${macro}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(kmo_bench name)
  cmake_parse_arguments(A "STRICT_FP" "" "SOURCES;DEPS;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  kmo_apply_common(${name})
  if(A_STRICT_FP)
    target_compile_options(${name} PRIVATE -ffp-contract=off)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${A_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY KMO_BENCHMARKS ${name})
endfunction()

function(kmo_generate target)
  cmake_parse_arguments(A "" "SCRIPT;COMMENT" "OUTPUTS;ARGS;DEPENDS" ${ARGN})
  if(NOT A_SCRIPT OR NOT A_OUTPUTS)
    message(FATAL_ERROR "kmo_generate: SCRIPT and OUTPUTS are required")
  endif()
  set(script ${PROJECT_SOURCE_DIR}/${A_SCRIPT})
  set(dirs "")
  foreach(output IN LISTS A_OUTPUTS)
    get_filename_component(dir ${output} DIRECTORY)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  if(NOT A_COMMENT)
    set(A_COMMENT "Running ${A_SCRIPT}")
  endif()
  add_custom_command(
    OUTPUT ${A_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dirs}
    COMMAND ${KMO_PYTHON} ${script} ${A_ARGS}
    DEPENDS ${script} ${A_DEPENDS}
    COMMENT "${A_COMMENT}"
    VERBATIM)
  set(sources ${A_OUTPUTS})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  target_sources(${target} PRIVATE ${sources})
endfunction()

#   kmo_folder(NAME [DEPS lib ...] [PUBLIC_LIBS ...] [STRICT_FP] [LABELS ...]
#              [WITH_FOLDERS dir ...])
#       The library of one folder: every *.cpp of the folder itself (files
#       ending in _avx2.cpp get the AVX2 flags), and one test executable
#       NAME_tests from tests/*.cpp. Dependencies that are not targets yet
#       (folders not built so far) are skipped. Extra targets of the folder
#       (tools, benchmarks of its own) go in *.cmake files beside it.
#       WITH_FOLDERS names further folders (relative to this one, without a
#       CMakeLists.txt of their own) whose *.cpp and tests/*.cpp join the
#       same library and test executable: two folders that call each other.
function(kmo_folder name)
  cmake_parse_arguments(A "STRICT_FP" "" "DEPS;PUBLIC_LIBS;LABELS;TEST_LIBS;WITH_FOLDERS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d IN LISTS A_WITH_FOLDERS)
    get_filename_component(d ${d} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND dirs ${d})
  endforeach()
  set(srcs "")
  set(avx2 "")
  set(tests "")
  foreach(d IN LISTS dirs)
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    file(GLOB a CONFIGURE_DEPENDS ${d}/*_avx2.cpp)
    file(GLOB t CONFIGURE_DEPENDS ${d}/tests/*.cpp)
    list(APPEND srcs ${s})
    list(APPEND avx2 ${a})
    list(APPEND tests ${t})
  endforeach()
  if(avx2)
    list(REMOVE_ITEM srcs ${avx2})
  endif()
  set(deps "")
  foreach(d IN LISTS A_DEPS)
    if(TARGET ${d})
      list(APPEND deps ${d})
    endif()
  endforeach()
  set(fp "")
  if(A_STRICT_FP)
    set(fp STRICT_FP)
  endif()
  if(srcs OR avx2)
    kmo_library(${name} SOURCES ${srcs} AVX2_SOURCES ${avx2} DEPS ${deps}
                PUBLIC_LIBS ${A_PUBLIC_LIBS} ${fp})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps} ${A_PUBLIC_LIBS})
  endif()
  if(tests)
    kmo_test(${name}_tests SOURCES ${tests} DEPS ${name} ${A_TEST_LIBS} LABELS ${A_LABELS} ${fp})
  endif()
  file(GLOB extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT extras)
  foreach(f IN LISTS extras)
    include(${f})
  endforeach()
endfunction()

#   kmo_fuzz(NAME SOURCES f.cpp ... DEPS lib ... CORPUS dir [SEEDS dir])
#       A fuzz target defining LLVMFuzzerTestOneInput. Its corpus replay is
#       a test in every tree: a program NAME_replay (NAME without libFuzzer)
#       feeds it every file of the corpus folder, whole, truncated and
#       damaged. With clang and KMO_LIBFUZZER on, NAME is a libFuzzer
#       binary too, from the same objects, whose bounded run is a test of
#       its own, and every library of the build carries coverage counters.
option(KMO_LIBFUZZER "Build fuzz targets with libFuzzer (clang only)" OFF)
set(KMO_FUZZ_SECONDS 20 CACHE STRING "Length of each bounded libFuzzer run")
set(KMO_FUZZ_COVERAGE OFF)
if(KMO_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(KMO_FUZZ_COVERAGE ON)
endif()
# The replay driver, compiled once for every fuzz target that replays its
# corpus (a sanitizer compile of its own per target otherwise).
function(kmo_fuzz_replay_driver)
  if(NOT TARGET kmo_fuzz_replay)
    add_library(kmo_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    kmo_apply_common(kmo_fuzz_replay)
  endif()
endfunction()

function(kmo_fuzz name)
  # SEEDS: inputs only the libFuzzer runs start from. Large hostile inputs
  # go there: the replay feeds every prefix of a file, which for them would
  # take hours; their refusal is a unit test of its own.
  cmake_parse_arguments(A "" "CORPUS;SEEDS" "SOURCES;DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KMO_FUZZERS ${name})
  kmo_fuzz_replay_driver()
  if(NOT KMO_FUZZ_COVERAGE)
    add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:kmo_fuzz_replay>)
    kmo_apply_common(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    if(KMO_BUILD_TESTS)
      add_test(NAME ${name}.replay COMMAND ${name} ${A_CORPUS})
      set_tests_properties(${name}.replay PROPERTIES LABELS fuzz)
    endif()
    return()
  endif()
  # The target's own sources, compiled once for both programs.
  add_library(${name}_objects OBJECT ${A_SOURCES})
  kmo_apply_common(${name}_objects)
  target_link_libraries(${name}_objects PRIVATE ${A_DEPS})
  add_executable(${name} $<TARGET_OBJECTS:${name}_objects>)
  kmo_apply_common(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_property(GLOBAL APPEND PROPERTY KMO_FUZZERS ${name}_replay)
  add_executable(${name}_replay $<TARGET_OBJECTS:${name}_objects> $<TARGET_OBJECTS:kmo_fuzz_replay>)
  kmo_apply_common(${name}_replay)
  target_link_libraries(${name}_replay PRIVATE ${A_DEPS})
  if(KMO_BUILD_TESTS)
    add_test(NAME ${name}.replay COMMAND ${name}_replay ${A_CORPUS})
    add_test(NAME ${name}.fuzz
             COMMAND ${name} -max_total_time=${KMO_FUZZ_SECONDS} -rss_limit_mb=2048
                     ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus ${A_CORPUS} ${A_SEEDS})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    # A run passes when it ends normally and saw at least a hundred edges:
    # a crash leaves no closing line, a build without coverage in the
    # libraries sees a handful. The runs are the longest tests of the tree:
    # their cost starts them first, so they do not hold up the end of the
    # pool when the other tests have no times of an earlier run.
    set_tests_properties(${name}.replay PROPERTIES LABELS fuzz)
    set_tests_properties(${name}.fuzz PROPERTIES LABELS fuzz COST ${KMO_FUZZ_SECONDS}
                         PASS_REGULAR_EXPRESSION "DONE +cov: [1-9][0-9][0-9]+ ")
  endif()
endfunction()
