// Mixed-radix complex FFT plan for sizes whose only prime factors are 2, 3
// and 5: Stockham stages of radix 8, 4, 3, 5 and 2 running on one back end.
#pragma once

#include <cstdint>

#include "fft/fft_types.h"

namespace qv {

struct FftStage {
    // kernels[direction][firstStage]: direction 0 forward, 1 inverse;
    // firstStage 1 reads interleaved input (stage 0 only). `kernel` writes
    // split output, `lastKernel` interleaved output (last stage only).
    struct KernelPair {
        FftKernel kernel = nullptr;
        FftKernel lastKernel = nullptr;
    };
    KernelPair kernels[2][2];
    const float* twRe = nullptr; // r - 1 rows of l cosines
    const float* twIm = nullptr; // the same rows of minus-sines, twRe + (r - 1) * l
    uint32_t m = 0;              // stride product of the earlier stages
    uint32_t l = 0;              // butterflies per lane
};

class FftPlan {
public:
    static constexpr int kMaxStages = 32;

    FftPlan() = default;
    ~FftPlan();
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;

    // Builds the plan for n points on the back end that `mode` selects
    // (backendForMode: 2 scalar, 4 SSE2, anything else the widest set the
    // processor runs). True at once, changing nothing, when already built
    // for the same n and mode.
    bool init(uint32_t n, uint8_t mode);
    void freeBuffers();

    // Forward DFT (e^-) of n interleaved complex values into split output.
    // n = 1 runs no kernel: the caller copies the single value itself.
    void runForward(const float* interleavedIn, float* outRe, float* outIm) const;
    // Inverse DFT (e^+), unscaled, of split input into interleaved output.
    void runInverse(const float* inRe, const float* inIm, float* interleavedOut) const;

    FftStage stages[kMaxStages];
    uint32_t stageCount = 0;
    uint32_t size = 0;
    float* twiddles = nullptr; // 64-byte aligned, owned
    float* work = nullptr;     // 64-byte aligned, owned
    uint8_t mode = 0;

    // Byte sizes of the two buffers for a plan of n points with T twiddle floats.
    static uint64_t twiddleBytes(uint64_t twiddleFloats) { return (4 * twiddleFloats + 127) & ~uint64_t(63); }
    static uint64_t workBytes(uint64_t n) { return (16 * n + 1407) & ~uint64_t(63); }
    // The radix of a built stage (from its twiddle layout and the plan size).
    uint32_t radixOf(uint32_t stage) const;

private:
    float* bufferARe() const { return work; }
    float* bufferAIm() const { return work + size + 80; }
    float* bufferBRe() const { return work + 2 * size + 160; }
    float* bufferBIm() const { return work + 3 * size + 240; }
};

// True when n > 0 has no prime factor other than 2, 3 and 5.
bool isFftSize(uint32_t n);

// cos(2 pi k / n) and -sin(2 pi k / n) in double precision, by reduction to
// one octant: cosine and sine are taken of an angle of at most pi/4 and the
// octant's swaps and sign changes give the result (exact at multiples of pi/2).
// n = 0 gives (1, -0).
void fftTwiddle(uint64_t k, uint64_t n, double& cosine, double& minusSine);

// The radix list FftPlan::init uses for n (eights and fours, threes, fives,
// at most one two last). Returns the count written to `radices` (at most 32);
// 0 for n < 2 or for a size that is not an FFT size.
int fftFactorize(uint32_t n, uint32_t* radices);

} // namespace qv
