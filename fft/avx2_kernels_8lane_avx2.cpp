// The 8-lane kernels of the "AVX2+FMA" set (strides that are multiples of
// 8) and its first-pass kernels (stage 0, eight groups per step).
// Built with -mavx2 -mfma; nothing here may run before the processor has
// been checked (the tables themselves are plain data).
#include "fft/avx2_lanes.h"
#include "fft/kernel_sets.h"

namespace qv {
namespace {

struct Tables {
    FftKernel family[40]{};
    FftKernel first4[4]{};
    FftKernel first8[4]{};
};

constexpr Tables makeTables() {
    Tables t;
    fillFamily<2, A8, Avx2Vector>(t.family + 0);
    fillFamily<3, A8, Avx2Vector>(t.family + 8);
    fillFamily<4, A8, Avx2Vector>(t.family + 16);
    fillFamily<5, A8, Avx2Vector>(t.family + 24);
    fillFamily<8, A8, Avx2Vector>(t.family + 32);
    fillFirstPass<4, A8, A1, Avx2Vector>(t.first4);
    fillFirstPass<8, A8, A1, Avx2Vector>(t.first8);
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

#define KMO_COPY40(src)                                                                                      \
    src[0], src[1], src[2], src[3], src[4], src[5], src[6], src[7], src[8], src[9], src[10], src[11],        \
        src[12], src[13], src[14], src[15], src[16], src[17], src[18], src[19], src[20], src[21], src[22],   \
        src[23], src[24], src[25], src[26], src[27], src[28], src[29], src[30], src[31], src[32], src[33],   \
        src[34], src[35], src[36], src[37], src[38], src[39]

extern const FftKernel avx2KernelsStride8[40] = {KMO_COPY40(kTables.family)};
#undef KMO_COPY40
extern const FftKernel avx2FirstPassRadix4[4] = {kTables.first4[0], kTables.first4[1], kTables.first4[2],
                                                 kTables.first4[3]};
extern const FftKernel avx2FirstPassRadix8[4] = {kTables.first8[0], kTables.first8[1], kTables.first8[2],
                                                 kTables.first8[3]};

} // namespace qv
