# Offline tool that computes the circuits' stored operating points.
add_executable(circuit_operating_point ${CMAKE_CURRENT_SOURCE_DIR}/tools/circuit_operating_point.cpp)
kmo_apply_common(circuit_operating_point)
target_compile_options(circuit_operating_point PRIVATE -ffp-contract=off)
target_link_libraries(circuit_operating_point PRIVATE kmo_instrument)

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
