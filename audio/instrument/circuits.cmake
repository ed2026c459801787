# The solver kernel is the instrument's hottest code.
# Unrolling changes no result; it saves the loop overhead of the short
# per-unknown loops.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_avx2.cpp APPEND PROPERTY COMPILE_OPTIONS -O3 -funroll-loops)
# The AVX-512 build of the same kernel, chosen at run time where the machine
# has it.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_avx512.cpp APPEND PROPERTY COMPILE_OPTIONS
             -mavx2 -mfma -mavx512f -mavx512vl -mavx512dq -mavx512bw -O3 -funroll-loops)

# The kernel builds hold the generated straight-line eliminations:
# functions of thousands of statements on which sanitizer instrumentation and
# variable tracking take minutes per file. In sanitizer builds they are
# compiled plain and without debug information; the tests still run them,
# and the netlist compilation and the circuits around them stay instrumented.
if(KMO_SANITIZE)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_portable.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_avx2.cpp
                      ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_avx512.cpp
               APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=all -g0)
endif()

# g++ 12 schedules the kernel's long straight-line eliminations worse than
# clang 14 (the instrument renders about a tenth faster with clang's build).
# Release builds with g++ compile the two vector kernels with clang++ where
# it is installed, with the same flags: the arithmetic is the same, without
# contraction, and the bits agree with the portable build
# (SolveSample.EveryKernelBuildAgreesBitForBit).
find_program(KMO_KERNEL_CLANG NAMES clang++-14 clang++)
if(KMO_KERNEL_CLANG AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT KMO_SANITIZE
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(KMO_KERNEL_CCACHE ccache)
  separate_arguments(kmo_release_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}")
  set(kmo_kernel_flags ${kmo_release_flags} -fPIC -fvisibility=hidden -fvisibility-inlines-hidden
                       ${KMO_WARNINGS} -ffp-contract=off -std=c++20 -O3 -funroll-loops)
  foreach(kernel avx2 avx512)
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_${kernel}.cpp)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/circuit_solver_${kernel}.clang.o)
    if(kernel STREQUAL "avx2")
      set(isa -mavx2 -mfma)
    else()
      set(isa -mavx2 -mfma -mavx512f -mavx512vl -mavx512dq -mavx512bw)
    endif()
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${KMO_KERNEL_CCACHE} ${KMO_KERNEL_CLANG} -I${PROJECT_SOURCE_DIR} ${kmo_kernel_flags} ${isa}
              -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPFILE ${obj}.d
      DEPENDS ${src}
      COMMENT "Building the ${kernel} circuit solver kernel with clang++"
      VERBATIM)
    set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(kmo_instrument PRIVATE ${obj})
  endforeach()
endif()
