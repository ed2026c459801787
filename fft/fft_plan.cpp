/*
 * Builds and runs mixed-radix FFT plans. init factorizes n, lays out the twiddles of all stages in
 * one buffer and stores the kernels picked from the back end, so the run methods only fill an
 * argument record and call through pointers. Data moves from the caller's input through halves A
 * and B of the work buffer in turn, and the last stage writes to the caller's output. Because that
 * buffer belongs to the plan, runs with several stages must not overlap on one plan.
 */
#include "fft/fft_plan.h"

#include <cmath>
#include <cstdlib>

#include "fft/fft_backend.h"

namespace qv {

bool isFftSize(uint32_t n) {
    // Zero must leave here: it stays even when halved, so the first loop would never end.
    if (n == 0) return false;
    while (n % 2 == 0) n /= 2;
    while (n % 3 == 0) n /= 3;
    while (n % 5 == 0) n /= 5;
    return n == 1;
}

void fftTwiddle(uint64_t k, uint64_t n, double& cosine, double& minusSine) {
    if (n == 0) { // no angle; answer the unit value instead of dividing by zero
        cosine = 1.0;
        minusSine = -0.0;
        return;
    }
    // Integer arithmetic finds the octant q and the exact remainder; only e is rounded. Odd
    // octants measure the angle back from their upper end. For k = 3, n = 8: q = 3 and e = 0, so
    // phi is pi/4 and case 3 gives about (-0.707, -0.707).
    const uint64_t kr = k % n;
    const uint64_t q = (8 * kr) / n;
    const double e = double(8 * kr - q * n) / double(n);
    const double quarterPi = 0.7853981633974483;
    const double phi = (q % 2 == 0 ? e : 1.0 - e) * quarterPi;
    const double C = std::cos(phi);
    const double S = std::sin(phi);
    switch (q) {
    case 0:
        cosine = C;
        minusSine = -S;
        break;
    case 1:
        cosine = S;
        minusSine = -C;
        break;
    case 2:
        cosine = -S;
        minusSine = -C;
        break;
    case 3:
        cosine = -C;
        minusSine = -S;
        break;
    case 4:
        cosine = -C;
        minusSine = S;
        break;
    case 5:
        cosine = -S;
        minusSine = C;
        break;
    case 6:
        cosine = S;
        minusSine = C;
        break;
    default:
        cosine = C;
        minusSine = S;
        break;
    }
}

int fftFactorize(uint32_t n, uint32_t* radices) {
    if (n < 2 || !isFftSize(n)) return 0;
    int count = 0;
    uint32_t rest = n;
    int twos = 0;
    while (rest % 2 == 0) {
        rest /= 2;
        ++twos;
    }
    uint64_t product = 1;
    bool pendingTwo = false;
    while (twos >= 1) {
        if (twos == 1) {
            pendingTwo = true;
            break;
        }
        // Four twos left become 4, 4 instead of 8 and a stray 2. From a product of 2048 on, only
        // fours are taken: 2^15 gives 8, 8, 8, 8, 4, 2, while 480 gives 8, 4, 3, 5.
        const uint32_t r = (product >= 2048 || twos < 3 || twos == 4) ? 4 : 8;
        radices[count++] = r;
        product *= r;
        twos -= r == 8 ? 3 : 2;
    }
    while (rest % 3 == 0) {
        rest /= 3;
        radices[count++] = 3;
    }
    while (rest % 5 == 0) {
        rest /= 5;
        radices[count++] = 5;
    }
    if (pendingTwo) radices[count++] = 2;
    return count;
}

namespace {

void freeAligned(float*& p) {
    std::free(p);
    p = nullptr;
}

// aligned_alloc expects a multiple of the alignment; twiddleBytes and workBytes both round to 64.
float* allocAligned(uint64_t bytes) {
    return static_cast<float*>(std::aligned_alloc(64, bytes));
}

} // namespace

FftPlan::~FftPlan() {
    freeBuffers();
}

// Zeroing size keeps init's early return from accepting freed buffers, and zeroing stageCount
// turns a run into a no-op.
void FftPlan::freeBuffers() {
    freeAligned(twiddles);
    freeAligned(work);
    stageCount = 0;
    size = 0;
}

uint32_t FftPlan::radixOf(uint32_t s) const {
    const FftStage& st = stages[s];
    // The cosine rows fill (r - 1) * l floats before twIm, so the quotient is r - 1. The stage
    // must be built, as l is 0 before that.
    return uint32_t(st.twIm - st.twRe) / st.l + 1;
}

bool FftPlan::init(uint32_t n, uint8_t newMode) {
    if (n == size && n != 0 && newMode == mode) return true;
    freeBuffers();
    mode = newMode;
    if (!isFftSize(n)) return false;
    const FftBackend* backend = backendForMode(newMode);

    uint32_t radices[kMaxStages];
    const int count = fftFactorize(n, radices);

    uint64_t twiddleFloats = 0;
    {
        uint64_t m = 1;
        for (int s = 0; s < count; ++s) {
            const uint64_t l = n / (m * radices[s]);
            // Must match the fill loop below. For n = 32 (8, 4) the stages take 2 * 7 * 4 = 56 and
            // 2 * 3 * 1 = 6 floats.
            twiddleFloats += 2 * (radices[s] - 1) * l;
            m *= radices[s];
        }
    }
    twiddles = allocAligned(twiddleBytes(twiddleFloats));
    work = allocAligned(workBytes(n));
    if (twiddles == nullptr || work == nullptr) {
        freeBuffers();
        return false;
    }

    float* next = twiddles;
    uint64_t m = 1;
    for (int s = 0; s < count; ++s) {
        const uint32_t r = radices[s];
        const uint64_t ns = n / m;
        const uint64_t l = ns / r;
        FftStage& st = stages[s];
        float* re = next;
        float* im = next + (r - 1) * l;
        for (uint32_t p = 1; p < r; ++p) {
            for (uint64_t j = 0; j < l; ++j) {
                double c, ms;
                fftTwiddle(p * j, ns, c, ms);
                re[(p - 1) * l + j] = float(c);
                im[(p - 1) * l + j] = float(ms);
            }
        }
        next += 2 * (r - 1) * l;
        st.twRe = re;
        st.twIm = im;
        st.m = uint32_t(m);
        st.l = uint32_t(l);
        // At stage 0 m is 1, so the ordinary choice would be the one-lane family. First-pass
        // kernels replace it when l reaches the back end's threshold: n = 32 has l = 4, enough for
        // scalar and SSE2 but not for AVX2.
        const bool firstPass =
            s == 0 && (r == 4 || r == 8) && l >= uint64_t(int64_t(backend->firstPassThreshold));
        const bool last = s == count - 1;
        for (int d = 0; d < 2; ++d) {
            for (int f = 0; f < 2; ++f) {
                FftStage::KernelPair& kp = st.kernels[d][f];
                if (f == 1 && s > 0) {
                    kp.kernel = nullptr;
                    kp.lastKernel = nullptr;
                    continue;
                }
                kp.kernel = backend->chooseKernel(r, m, firstPass, d == 1, f == 1, false);
                // Interleaved output is requested with firstPass false, since the chooser would
                // otherwise ignore the last-stage flag.
                kp.lastKernel = last ? backend->chooseKernel(r, m, false, d == 1, f == 1, true) : nullptr;
            }
        }
        m *= r;
    }
    size = n;
    stageCount = uint32_t(count);
    return true;
}

void FftPlan::runForward(const float* interleavedIn, float* outRe, float* outIm) const {
    FftKernelArgs a{};
    a.in0 = interleavedIn;
    a.in1 = nullptr;
    for (uint32_t s = 0; s < stageCount; ++s) {
        const FftStage& st = stages[s];
        const bool last = s + 1 == stageCount;
        // Even stages write A and odd ones B, so a stage never overwrites the buffer it reads.
        a.out0 = last ? outRe : (s % 2 == 0 ? bufferARe() : bufferBRe());
        a.out1 = last ? outIm : (s % 2 == 0 ? bufferAIm() : bufferBIm());
        a.twRe = st.twRe;
        a.twIm = st.twIm;
        a.m = st.m;
        a.l = st.l;
        st.kernels[0][s == 0 ? 1 : 0].kernel(&a);
        a.in0 = a.out0;
        a.in1 = a.out1;
    }
}

void FftPlan::runInverse(const float* inRe, const float* inIm, float* interleavedOut) const {
    FftKernelArgs a{};
    a.in0 = inRe;
    a.in1 = inIm;
    for (uint32_t s = 0; s < stageCount; ++s) {
        const FftStage& st = stages[s];
        const bool last = s + 1 == stageCount;
        a.out0 = last ? interleavedOut : (s % 2 == 0 ? bufferARe() : bufferBRe());
        a.out1 = last ? nullptr : (s % 2 == 0 ? bufferAIm() : bufferBIm());
        a.twRe = st.twRe;
        a.twIm = st.twIm;
        a.m = st.m;
        a.l = st.l;
        // The inverse reads split input even at stage 0, hence index [1][0] throughout; only the
        // last stage interleaves.
        if (last)
            st.kernels[1][0].lastKernel(&a);
        else
            st.kernels[1][0].kernel(&a);
        a.in0 = a.out0;
        a.in1 = a.out1;
    }
}

} // namespace qv
