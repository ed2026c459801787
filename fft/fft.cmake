# The FFT tests once more with the processor check overridden, so the
# fallback to the portable kernels is exercised on AVX2 machines too.
if(TARGET kmo_fft_tests)
  add_test(NAME kmo_fft_tests_forced_scalar
           COMMAND kmo_fft_tests --gtest_filter=FftBackend.*:FftPlan.*:RealFft.*)
  set_tests_properties(kmo_fft_tests_forced_scalar PROPERTIES ENVIRONMENT "KMO_FFT_FORCE_SCALAR=1")
endif()
