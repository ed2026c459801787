# Offline tool that computes the circuits' stored operating points.
add_executable(circuit_operating_point ${CMAKE_CURRENT_SOURCE_DIR}/tools/circuit_operating_point.cpp)
kmo_apply_common(circuit_operating_point)
target_compile_options(circuit_operating_point PRIVATE -ffp-contract=off)
target_link_libraries(circuit_operating_point PRIVATE kmo_instrument)

# The solver kernel is the instrument's hottest code.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/circuit_solver_avx2.cpp APPEND PROPERTY COMPILE_OPTIONS -O3)
