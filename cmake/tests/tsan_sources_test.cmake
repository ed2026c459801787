# Which test sources the ThreadSanitizer tree keeps for a filter
# (cmake/tsan_sources.cmake), on sources written into WORK.
#   cmake -DWORK=dir -P cmake/tests/tsan_sources_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../tsan_sources.cmake)
if(NOT WORK)
  message(FATAL_ERROR "WORK (a scratch folder) is required")
endif()
file(REMOVE_RECURSE ${WORK})

# Each source: a letter, then its text.
set(split "TEST_F(FooConcurrency,\n       RunsAlongside) {}\nTEST(Bar, One) {}\n")
set(plain "TEST(Bar, Two) {}\nGTEST_TEST(Baz, Xa) {}\n  FRIEND_TEST(Foo, Hidden);\n")
set(macro "#define CASE(n) \\\n  TEST(Qux, n) {}\nCASE(A)\n")
set(upper "TEST(SUITE, Foo) {}\n")
set(named "#define Suite Bar\nTEST(Suite, Three) {}\n")
set(param "TEST(Other, Five) {}\nTEST_P(Bar, Four) {}\n")
set(instance "TEST(Other, Six) {}\nINSTANTIATE_TEST_SUITE_P(P, Bar, ::testing::Values(1));\n")
set(helper "int helper() { return 1; }  // TEST_F is not called here\nint MY_TEST(int a, int b);\n")
set(letters a b c d e f g h)
set(texts split plain macro upper named param helper instance)
foreach(l t IN ZIP_LISTS letters texts)
  file(WRITE ${WORK}/${l}_test.cpp "${${t}}")
endforeach()

# Filter, then the letters of the sources kept: c to h are kept always
# (tests made by a macro or named through one, parameterised, none).
set(cases
    "Bar.One|acdefgh"
    "*Concurrency*|acdefgh"
    "Bar.*-Bar.One|bcdefgh"
    "-Bar.*|abcdefgh"
    "Baz.X?|bcdefgh"
    "Baz.X|cdefgh"
    "Foo.Hidden|cdefgh"
    "Ba?.Two:Nope|bcdefgh"
    "Foo*-*Runs*|cdefgh"
    "Foo*Runs?long*|acdefgh"
    "*.One:*.Two|abcdefgh")
set(failures 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" c "${c}")
  list(GET c 0 filter)
  list(GET c 1 want)
  kmo_tsan_regexes("${filter}" positive negative)
  set(got "")
  foreach(l IN LISTS letters)
    kmo_tsan_keeps(${WORK}/${l}_test.cpp "${positive}" "${negative}" keep)
    if(keep)
      string(APPEND got ${l})
    endif()
  endforeach()
  if(NOT got STREQUAL want)
    message(SEND_ERROR "filter ${filter}: kept ${got}, expected ${want}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
# A source that does not exist (a generated one, an object list) is kept.
kmo_tsan_keeps(${WORK}/missing_test.cpp "^$" "" keep)
if(NOT keep)
  message(SEND_ERROR "a missing source was left out")
endif()
