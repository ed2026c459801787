// The kernel sets of the three back ends, as tables of function pointers in
// chooser order. Family tables hold 40 kernels: radix 2, 3, 4, 5, 8, each
// with its eight members at kernelPosition(inverse, firstStage, lastStage).
// First-pass tables hold four members at firstPassPosition(inverse, firstStage).
//
// The AVX2 tables point at code built for AVX2 and FMA, the SSE2 tables at
// code that needs SSE2 (every x86-64 processor); the tables themselves are
// plain data and may be read on any processor.
#pragma once

#include "fft/fft_types.h"

namespace qv {

// Portable ("scalar") back end.
extern const FftKernel scalarKernelsAnyStride[40]; // one-lane family, m % 4 != 0
extern const FftKernel scalarKernelsStride4[40];   // four-lane family, m % 4 == 0
extern const FftKernel scalarFirstPassRadix4[4];
extern const FftKernel scalarFirstPassRadix8[4];
void scalarRealForwardPostPass(const RealPassArgs* args);
void scalarRealInversePrePass(const RealPassArgs* args);
void scalarMultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                       float* cIm, uint64_t count);
void scalarMultiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                    float* cIm, uint64_t count);

// "AVX2+FMA" back end.
extern const FftKernel avx2KernelsAnyStride[40]; // 1-lane kernels, m % 4 != 0
extern const FftKernel avx2KernelsStride4[40];   // 4-lane kernels, m % 8 == 4
extern const FftKernel avx2KernelsStride8[40];   // 8-lane kernels, m % 8 == 0
extern const FftKernel avx2FirstPassRadix4[4];
extern const FftKernel avx2FirstPassRadix8[4];
void avx2RealForwardPostPass(const RealPassArgs* args);
void avx2RealInversePrePass(const RealPassArgs* args);
void avx2MultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                     float* cIm, uint64_t count);
void avx2Multiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                  float* cIm, uint64_t count);

// "SSE2" back end: x86-64 without AVX2 and FMA.
extern const FftKernel sse2KernelsAnyStride[40]; // 1-lane kernels, m % 4 != 0
extern const FftKernel sse2KernelsStride4[40];   // 4-lane kernels, m % 4 == 0
extern const FftKernel sse2FirstPassRadix4[4];
extern const FftKernel sse2FirstPassRadix8[4];
void sse2RealForwardPostPass(const RealPassArgs* args);
void sse2RealInversePrePass(const RealPassArgs* args);
void sse2MultiplyAdd(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                     float* cIm, uint64_t count);
void sse2Multiply(const float* aRe, const float* aIm, const float* bRe, const float* bIm, float* cRe,
                  float* cIm, uint64_t count);

// Dispatchers: the member of one family for a radix and the three flags,
// null for a radix other than 2, 3, 4, 5 and 8.
FftKernel selectScalarKernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage);
FftKernel selectScalarKernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage);
FftKernel selectAvx2KernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage);
FftKernel selectAvx2KernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage);
FftKernel selectAvx2KernelStride8(uint32_t radix, bool inverse, bool firstStage, bool lastStage);
FftKernel selectSse2KernelAnyStride(uint32_t radix, bool inverse, bool firstStage, bool lastStage);
FftKernel selectSse2KernelStride4(uint32_t radix, bool inverse, bool firstStage, bool lastStage);

} // namespace qv
