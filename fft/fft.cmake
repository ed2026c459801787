# The FFT tests twice more with the processor check overridden, so the
# fallbacks to the SSE2 and to the portable kernels are exercised on AVX2
# machines too.
if(TARGET kmo_fft_tests)
  add_test(NAME kmo_fft_tests_forced_scalar
           COMMAND kmo_fft_tests --gtest_filter=FftBackend.*:FftPlan.*:RealFft.*)
  set_tests_properties(kmo_fft_tests_forced_scalar PROPERTIES ENVIRONMENT "KMO_FFT_FORCE_SCALAR=1")
  add_test(NAME kmo_fft_tests_forced_sse2
           COMMAND kmo_fft_tests --gtest_filter=FftBackend.*:FftPlan.*:RealFft.*:FftConcurrency.*)
  set_tests_properties(kmo_fft_tests_forced_sse2 PROPERTIES ENVIRONMENT "KMO_FFT_FORCE_SSE2=1")
endif()
