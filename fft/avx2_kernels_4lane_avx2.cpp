// The 4-lane kernels of the "AVX2+FMA" set (strides 8j + 4).
// Built with -mavx2 -mfma; nothing here may run before the processor has
// been checked (the tables themselves are plain data).
#include "fft/avx2_lanes.h"
#include "fft/kernel_sets.h"

namespace qv {
namespace {

struct Tables {
    FftKernel family[40]{};
};

constexpr Tables makeTables() {
    Tables t;
    fillFamily<2, A4, Avx2Vector>(t.family + 0);
    fillFamily<3, A4, Avx2Vector>(t.family + 8);
    fillFamily<4, A4, Avx2Vector>(t.family + 16);
    fillFamily<5, A4, Avx2Vector>(t.family + 24);
    fillFamily<8, A4, Avx2Vector>(t.family + 32);
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

#define KMO_COPY40(src)                                                                                      \
    src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10], src[11],        \
        src[12], src[13], src[14], src[15], src[16], src[17], src[18], src[19], src[20], src[21], src[22],   \
        src[23], src[24], src[25], src[26], src[27], src[28], src[29], src[30], src[31], src[32], src[33],   \
        src[34], src[35], src[36], src[37], src[38], src[39]

extern const FftKernel avx2KernelsStride4[40] = {KMO_COPY40(kTables.family)};
#undef KMO_COPY40

} // namespace qv
