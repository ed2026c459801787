// Fitting one BC7 subset: a principal axis through the pixels, its ends
// rounded to the mode's endpoint levels, optionally refined by least
// squares, and single colours coded by table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "ui/image/texcomp/bc7_encoder_parts.h"
#include "ui/image/texcomp/bc7_tables.h"

namespace qv::texcomp {

namespace {

// The endpoint pair that best reproduces one 8-bit channel value at a fixed index. lo and hi are
// stored without their p-bits; error is the squared difference, at most 255 * 255 = 65025, so it
// fits 16 bits.
struct SolidEntry {
    uint8_t lo, hi;
    uint16_t error;
};

struct Tables {
    // Indexed by channel value, then by the shared p-bit.
    SolidEntry mode1[256][2];
    // Indexed by channel value, then by k, whose bit 0 is the low endpoint's p-bit and bit 1 the
    // high endpoint's.
    SolidEntry mode7[256][4];
    // The mid tables hold, on a 0 to 1 scale, the halfway point between endpoint level i and the
    // next one. The quantisers truncate to a level and step up when the value lies above this
    // point. The second index of mid6 and mid5 is the p-bit.
    float mid7[128];
    float mid6[64][2];
    float mid5[32][2];
    float lsq[3][16][4]; // per index size (2, 3, 4 bits): t^2, t(1 - t), (1 - t)^2, t
};

Tables gTables;
std::once_flag gTablesOnce;

// Replicates the top bits into the low ones, so 0 maps to 0 and the highest level to 255. For n =
// 7, 100 becomes 200 | 1 = 201. n must be at least 4, or the right shift count would go negative.
uint32_t widenBits(uint32_t v, unsigned n) {
    if (n >= 8) return v;
    return (v << (8 - n)) | (v >> (2 * n - 8));
}

const uint8_t* weightTable(uint32_t count) {
    return count == 4 ? kWeights2 : count == 8 ? kWeights3 : kWeights4;
}

const float (*lsqTable(uint32_t count))[4] {
    return gTables.lsq[count == 4 ? 0 : count == 8 ? 1 : 2];
}

// Tries the N x N endpoint pairs for one channel value c at the fixed weights wl and wh, which add
// up to 64. The strict comparison keeps the first pair found on a tie, so the tables come out the
// same on each run.
template <unsigned N>
void solidSearch(uint32_t c, uint32_t lowP, uint32_t highP, unsigned bits, unsigned wl, unsigned wh,
                 SolidEntry& out) {
    uint32_t best = UINT32_MAX;
    for (uint32_t lo = 0; lo < N; ++lo)
        for (uint32_t hi = 0; hi < N; ++hi) {
            const uint32_t level =
                (widenBits(2 * lo + lowP, bits) * wl + widenBits(2 * hi + highP, bits) * wh + 32) >> 6;
            const int32_t d = int32_t(level) - int32_t(c);
            if (uint32_t(d * d) < best) {
                best = uint32_t(d * d);
                out = {uint8_t(lo), uint8_t(hi), uint16_t(best)};
            }
        }
}

void buildTables() {
    for (uint32_t c = 0; c < 256; ++c) {
        // The weights 46 and 18 belong to index 2 of the 3-bit weights, the index
        // fitMode1SolidColor writes for its pixels; the two must change together.
        for (uint32_t p = 0; p < 2; ++p) solidSearch<64>(c, p, p, 7, 46, 18, gTables.mode1[c][p]);
        // Here 43 and 21 belong to index 1 of the 2-bit weights, matching the index
        // fitMode7SolidColor writes.
        for (uint32_t k = 0; k < 4; ++k) solidSearch<32>(c, k & 1, k >> 1, 6, 43, 21, gTables.mode7[c][k]);
    }
    for (uint32_t i = 0; i < 127; ++i)
        gTables.mid7[i] = float(widenBits(i, 7) + widenBits(i + 1, 7)) / 510.0f;
    // The top level has no neighbour above. With 1.0 here, an input of at most 1 cannot compare
    // greater, so the index never steps past the table; mid6 and mid5 end the same way.
    gTables.mid7[127] = 1.0f;
    for (uint32_t p = 0; p < 2; ++p) {
        for (uint32_t i = 0; i < 63; ++i)
            gTables.mid6[i][p] = float(widenBits(2 * i + p, 7) + widenBits(2 * i + 2 + p, 7)) / 510.0f;
        gTables.mid6[63][p] = 1.0f;
        for (uint32_t i = 0; i < 31; ++i)
            gTables.mid5[i][p] = float(widenBits(2 * i + p, 6) + widenBits(2 * i + 2 + p, 6)) / 510.0f;
        gTables.mid5[31][p] = 1.0f;
    }
    const uint32_t counts[3] = {4, 8, 16};
    for (uint32_t s = 0; s < 3; ++s)
        for (uint32_t i = 0; i < counts[s]; ++i) {
            // t is the high endpoint's share of the palette entry, 1 - t the low endpoint's.
            const float t = float(weightTable(counts[s])[i]) / 64.0f;
            float* e = gTables.lsq[s][i];
            e[0] = t * t;
            e[1] = t * (1 - t);
            e[2] = (1 - t) * (1 - t);
            e[3] = t;
        }
}

float clamp01(float x) {
    return x < 0 ? 0 : x > 1 ? 1 : x;
}

// Without alpha the fourth channel is still quantised and stored, but it adds nothing to the
// error.
uint32_t channelsOf(const FitParams& p) {
    return p.alpha ? 4 : 3;
}

uint32_t colorDistance(const uint8_t* a, const uint8_t* b) {
    uint32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t d = int32_t(a[c]) - int32_t(b[c]);
        sum += uint32_t(d * d);
    }
    return sum;
}

// Scores a candidate and keeps it when it beats the best.
uint64_t scoreEndpoints(const FitParams& params, const uint8_t lo[4], const uint8_t hi[4], uint32_t pLo,
                        uint32_t pHi, FitResult& result, uint8_t* scratch) {
    const uint32_t n = params.weightCount, channels = channelsOf(params);
    const uint8_t* w = weightTable(n);
    int32_t low[4], high[4];
    // Mode 1 has one p-bit for both endpoints, so pHi is ignored there.
    const uint32_t pHigh = params.mode == 1 ? pLo : pHi;
    for (int c = 0; c < 4; ++c) {
        low[c] = widenEndpoint(params.mode, lo[c], pLo);
        high[c] = widenEndpoint(params.mode, hi[c], pHigh);
    }
    int32_t palette[16][4];
    // Same formula and rounding as the decoder's interpolate, so the error below is measured on
    // the values a decoder will produce.
    for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c) palette[i][c] = (low[c] * (64 - w[i]) + high[c] * w[i] + 32) >> 6;
    float d[4] = {}, dd = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        d[c] = float(high[c] - low[c]);
        dd += d[c] * d[c];
    }
    // Scales a projection on the low to high line to the range 0 to n. The small constant avoids a
    // division by zero when both endpoints are equal; the dot product is then 0 as well.
    const float f = float(n) / (dd + 1.25e-6f);
    uint64_t error = 0;
    for (uint32_t k = 0; k < params.count; ++k) {
        const uint8_t* px = params.pixels + 4 * k;
        float dot = 0;
        for (uint32_t c = 0; c < channels; ++c) dot += float(int32_t(px[c]) - low[c]) * d[c];
        // The nearest entry is one of two neighbours, s - 1 and s. With n = 16, a pixel halfway
        // along gives 8 + 0.5, truncated to 8, so entries 7 and 8 are compared. The clamp keeps
        // both inside the palette for pixels beyond either end.
        int32_t s = int32_t(dot * f + 0.5f);
        s = std::clamp<int32_t>(s, 1, int32_t(n) - 1);
        uint32_t e0 = 0, e1 = 0;
        for (uint32_t c = 0; c < channels; ++c) {
            const int32_t a = int32_t(px[c]) - palette[s - 1][c], b = int32_t(px[c]) - palette[s][c];
            e0 += uint32_t(a * a);
            e1 += uint32_t(b * b);
        }
        scratch[k] = uint8_t(e0 < e1 ? s - 1 : s);
        error += std::min(e0, e1);
    }
    // Strictly smaller, so an equal later candidate does not replace the earlier one. The p-bits
    // and indices are copied together with the endpoints because they are valid only as a set.
    if (error < result.error) {
        result.error = error;
        std::memcpy(result.lo, lo, 4);
        std::memcpy(result.hi, hi, 4);
        result.pLo = pLo;
        result.pHi = params.mode == 1 ? 0 : pHi;
        std::memcpy(result.indices, scratch, params.count);
    }
    return error;
}

// Mode 1: pulls apart channels whose two quantised values met although the
// float endpoints differ.
void separateEqualEndpoints(const float e0[4], const float e1[4], uint8_t lo[4], uint8_t hi[4]) {
    // Equal ends would leave a single level for the channel. The upper half lowers lo and the rest
    // raises hi, so values stay in 0 to 63: 40, 40 becomes 39, 40 and 20, 20 becomes 20, 21.
    for (int c = 0; c < 3; ++c) {
        if (lo[c] != hi[c] || e0[c] == e1[c]) continue;
        if (lo[c] > 31)
            --lo[c];
        else if (hi[c] < 63)
            ++hi[c];
        else if (lo[c] > 0)
            --lo[c];
    }
}

// One endpoint with its own p-bit (modes 6 and 7); returns the p-bit. An
// opaque mode 6 fit keeps p-bit 1 so that alpha 1.0 stays 255.
uint32_t quantizeWithPBit(const FitParams& params, const float x[4], uint8_t out[4]) {
    const uint32_t channels = channelsOf(params);
    const bool opaque6 = params.mode == 6 && !params.alpha;
    float bestError = 0;
    uint32_t bestP = 0;
    // Both p-bits are tried because one bit serves the four channels of the endpoint: it forces
    // their lowest bits to be alike, and the better choice depends on the channels together.
    for (uint32_t p = opaque6 ? 1 : 0; p < 2; ++p) {
        uint8_t v[4];
        float error = 0;
        for (uint32_t c = 0; c < 4; ++c) {
            uint32_t q;
            if (params.mode == 7) {
                // For x = 0.5 and p = 0, 15.5 truncates to 15; the midpoint between levels 30 and
                // 32 is (121 + 130) / 510 = 0.492, below x, so i becomes 16 and q is 32.
                uint32_t i = uint32_t(31 * x[c]);
                if (gTables.mid5[i][p] < x[c]) ++i;
                q = std::min(2 * i, 62u) + p;
            } else {
                // Rounds to the nearest 8-bit value whose lowest bit is p. At x = 1 and p = 0 this
                // gives 256, which the clamp brings back to 254.
                q = uint32_t(int32_t((255 * x[c] - float(p)) / 2 + 0.5f)) * 2 + p;
                q = std::clamp(q, p, 254 + p);
            }
            v[c] = uint8_t(q);
            if (c < channels) {
                const float e = float(widenBits(q, params.mode == 7 ? 6 : 8)) - 255 * x[c];
                error += e * e;
            }
        }
        // bestError starts at 0, so the first candidate has to be accepted by its p value, not by
        // its error.
        if (p == (opaque6 ? 1u : 0u) || error < bestError) {
            bestError = error;
            bestP = p;
            // Drops the p-bit again, since endpoints are stored without it and widenEndpoint puts
            // it back.
            for (int c = 0; c < 4; ++c) out[c] = uint8_t(v[c] >> 1);
        }
    }
    return bestP;
}

// Mode 1: one p-bit shared by both endpoints.
uint32_t quantizeShared(const float e0[4], const float e1[4], uint8_t lo[4], uint8_t hi[4]) {
    float bestError = 0;
    uint32_t bestP = 0;
    for (uint32_t p = 0; p < 2; ++p) {
        uint8_t v[2][4];
        float error = 0;
        const float* ends[2] = {e0, e1};
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 4; ++c) {
                const float x = ends[e][c];
                uint32_t i = uint32_t(63 * x);
                if (gTables.mid6[i][p] < x) ++i;
                const uint32_t q = std::min(2 * i, 126u) + p;
                v[e][c] = uint8_t(q);
                // Mode 1 stores no alpha, so the fourth channel must not influence the choice of
                // p-bit.
                if (c < 3) {
                    const float d = float(widenBits(q, 7)) / 255.0f - x;
                    error += d * d;
                }
            }
        if (p == 0 || error < bestError) {
            bestError = error;
            bestP = p;
            for (int c = 0; c < 4; ++c) {
                lo[c] = uint8_t(v[0][c] >> 1);
                hi[c] = uint8_t(v[1][c] >> 1);
            }
        }
    }
    return bestP;
}

} // namespace

void buildBc7Tables() {
    // Concurrent first callers wait here until the tables are filled; later calls return at once.
    std::call_once(gTablesOnce, buildTables);
}

// Rebuilds the decoder's 8-bit endpoint value. Mode 5 has no p-bit and ignores the argument; mode
// 6 reaches a full 8 bits with its p-bit and needs no replication.
uint8_t widenEndpoint(uint32_t mode, uint32_t value, uint32_t pbit) {
    switch (mode) {
    case 1:
        return uint8_t(widenBits(value << 1 | pbit, 7));
    case 5:
        return uint8_t(widenBits(value, 7));
    case 7:
        return uint8_t(widenBits(value << 1 | pbit, 6));
    default:
        return uint8_t(value << 1 | pbit);
    }
}

// May be called repeatedly with the same result, which keeps the best candidate so far. Its error
// must be UINT64_MAX before the first call, and the value returned is that best error, not the
// error of these endpoints.
uint64_t quantizeEndpoints(const FitParams& params, const float in0[4], const float in1[4],
                           FitResult& result) {
    float e0[4], e1[4];
    for (int c = 0; c < 4; ++c) {
        // Least squares can overshoot the range, and the level indices computed below would then
        // run outside the mid tables.
        e0[c] = clamp01(in0[c]);
        e1[c] = clamp01(in1[c]);
    }
    uint8_t lo[4], hi[4];
    uint32_t pLo = 0, pHi = 0;
    if (params.mode == 5) {
        for (int c = 0; c < 4; ++c) {
            const float* ends[2] = {e0, e1};
            uint8_t* outs[2] = {lo, hi};
            for (int e = 0; e < 2; ++e) {
                uint32_t i = uint32_t(127 * ends[e][c]);
                // A value exactly on the midpoint stays down: 0.5 gives i = 63, and mid7[63] is
                // (126 + 129) / 510 = 0.5, so 63 is kept.
                if (gTables.mid7[i] < ends[e][c]) ++i;
                outs[e][c] = uint8_t(std::min(i, 127u));
            }
        }
    } else if (params.mode == 1) {
        pLo = quantizeShared(e0, e1, lo, hi);
        separateEqualEndpoints(e0, e1, lo, hi);
    } else {
        pLo = quantizeWithPBit(params, e0, lo);
        pHi = quantizeWithPBit(params, e1, hi);
    }
    // A refit often rounds to the endpoints already held, and scoring them again would give the
    // same error. The error test comes first because an empty result holds zeros that could match
    // real endpoints.
    const bool same = result.error != UINT64_MAX && std::memcmp(lo, result.lo, 4) == 0 &&
                      std::memcmp(hi, result.hi, 4) == 0 && pLo == result.pLo &&
                      (params.mode == 1 || pHi == result.pHi);
    uint8_t scratch[16];
    if (!same) scoreEndpoints(params, lo, hi, pLo, pHi, result, scratch);
    return result.error;
}

// Solves the 2 x 2 normal equations for pixel = (1 - t) * lo + t * hi, with t set by the pixel's
// index. For values 10 and 20 at t = 0 and 50 at t = 1, oo is 2, tt is 1 and t1 is 0, so lo is 30
// / 2 = 15 and hi is 50 * 2 / 2 = 50. Results may fall outside 0 to 255.
void leastSquaresEndpoints(const FitParams& params, const uint8_t* indices, unsigned channels, float lo[4],
                           float hi[4]) {
    const float(*lsq)[4] = lsqTable(params.weightCount);
    float tt = 0, t1 = 0, oo = 0;
    float bLo[4] = {}, bHi[4] = {};
    for (uint32_t k = 0; k < params.count; ++k) {
        const float* e = lsq[indices[k]];
        tt += e[0];
        t1 += e[1];
        oo += e[2];
        for (unsigned c = 0; c < channels; ++c) {
            const float v = params.pixels[4 * k + c];
            bLo[c] += (1 - e[3]) * v;
            bHi[c] += e[3] * v;
        }
    }
    // Zero when the pixels share one weight, as two endpoints cannot be told apart from a single
    // position; both ends are then set to 0 below instead of dividing.
    const float det = oo * tt - t1 * t1;
    for (unsigned c = 0; c < 4; ++c) {
        if (c >= channels) {
            // Full alpha for the channels not fitted, so an opaque fit keeps 255 when these
            // endpoints are quantised.
            lo[c] = hi[c] = 255;
            continue;
        }
        lo[c] = det == 0 ? 0 : (bLo[c] * tt - bHi[c] * t1) / det;
        hi[c] = det == 0 ? 0 : (bHi[c] * oo - bLo[c] * t1) / det;
        // The negated comparison is also true for NaN. A channel with one value across the subset
        // needs no solving and takes that value at both ends; others are left for the caller to
        // clamp.
        if (!(lo[c] >= 0) || !(hi[c] <= 255) || std::isnan(hi[c])) {
            bool shared = true;
            for (uint32_t k = 1; k < params.count; ++k)
                shared &= params.pixels[4 * k + c] == params.pixels[c];
            if (shared) lo[c] = hi[c] = params.pixels[c];
        }
    }
}

// count may be at most 16, the room in the copy below. lo and hi come back on the 0 to 255 scale,
// not clamped.
void leastSquaresAlpha(const uint8_t* pixels, uint32_t count, const uint8_t* indices, uint32_t weightCount,
                       float& lo, float& hi) {
    // The alpha channel alone, moved into the first channel of a copy.
    uint8_t alphas[64] = {};
    for (uint32_t k = 0; k < count; ++k) alphas[4 * k] = pixels[4 * k + 3];
    FitParams params;
    params.weightCount = weightCount;
    params.pixels = alphas;
    params.count = count;
    float l[4], h[4];
    leastSquaresEndpoints(params, indices, 1, l, h);
    lo = l[0];
    hi = h[0];
}

// Overwrites result without comparing it with what was there, so a caller holding a better fit
// must pass a separate one.
uint64_t fitMode1SolidColor(const FitParams& params, FitResult& result, const uint8_t color[3],
                            uint8_t* indices) {
    uint32_t error0 = 0, error1 = 0;
    for (int c = 0; c < 3; ++c) {
        error0 += gTables.mode1[color[c]][0].error;
        error1 += gTables.mode1[color[c]][1].error;
    }
    // p-bit 0 wins when it is exact or ties. For white, p-bit 0 reaches at most 253, an error of 4
    // per channel, while p-bit 1 reaches 255 exactly, so p is 1.
    const uint32_t p = error0 != 0 && error1 < error0 ? 1 : 0;
    uint8_t level[4] = {0, 0, 0, 255};
    for (int c = 0; c < 3; ++c) {
        const SolidEntry& e = gTables.mode1[color[c]][p];
        result.lo[c] = e.lo;
        result.hi[c] = e.hi;
        level[c] = uint8_t((widenEndpoint(1, e.lo, p) * 46 + widenEndpoint(1, e.hi, p) * 18 + 32) >> 6);
    }
    result.lo[3] = result.hi[3] = 0;
    result.pLo = p;
    result.pHi = 0;
    uint64_t error = 0;
    for (uint32_t k = 0; k < params.count; ++k) {
        indices[k] = 2;
        // Measured against the actual pixels, so the error also holds when color is just the mean
        // of a varied subset.
        error += colorDistance(params.pixels + 4 * k, level);
    }
    result.error = error;
    return error;
}

// The mode 7 counterpart of fitMode1SolidColor: alpha counts too, and each endpoint has its own
// p-bit, giving four combinations. It overwrites result in the same way.
uint64_t fitMode7SolidColor(const FitParams& params, FitResult& result, const uint8_t color[4],
                            uint8_t* indices) {
    uint32_t bestK = 0, bestSum = UINT32_MAX;
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t sum = 0;
        for (int c = 0; c < 4; ++c) sum += gTables.mode7[color[c]][k].error;
        if (sum < bestSum) {
            bestSum = sum;
            bestK = k;
        }
    }
    // Undoes the packing used in buildTables: bestK = 2 means low p-bit 0 and high p-bit 1.
    const uint32_t pLo = bestK & 1, pHi = bestK >> 1;
    int32_t level[4];
    for (int c = 0; c < 4; ++c) {
        const SolidEntry& e = gTables.mode7[color[c]][bestK];
        result.lo[c] = e.lo;
        result.hi[c] = e.hi;
        level[c] = (widenEndpoint(7, e.lo, pLo) * 43 + widenEndpoint(7, e.hi, pHi) * 21 + 32) >> 6;
    }
    result.pLo = pLo;
    result.pHi = pHi;
    uint64_t error = 0;
    for (uint32_t k = 0; k < params.count; ++k) {
        indices[k] = 1;
        for (int c = 0; c < 4; ++c) {
            const int32_t d = int32_t(params.pixels[4 * k + c]) - level[c];
            error += uint64_t(d * d);
        }
    }
    result.error = error;
    return error;
}

namespace {

void normalize(float v[4]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    // A zero vector is left as it is; callers detect it by its length.
    if (len != 0)
        for (int c = 0; c < 4; ++c) v[c] /= len;
}

float dot4(const float a[4], const float b[4]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Estimates the main direction in a single pass: each deviation from the mean is added, scaled by
// its projection on the axis so far. The projection's sign makes opposite deviations reinforce
// each other instead of cancelling. The result has unit length or is zero, which fitSubset
// handles.
void alphaAxis(const FitParams& params, const float mean[4], float axis[4]) {
    for (int c = 0; c < 4; ++c) axis[c] = 0;
    for (uint32_t k = 0; k < params.count; ++k) {
        float d[4], n[4];
        for (int c = 0; c < 4; ++c) d[c] = float(params.pixels[4 * k + c]) - mean[c];
        for (int c = 0; c < 4; ++c) n[c] = k == 0 ? d[c] : axis[c];
        normalize(n);
        const float s = dot4(d, n);
        for (int c = 0; c < 4; ++c) axis[c] += d[c] * s;
    }
    normalize(axis);
}

// Finds the main colour direction by three power iterations on the covariance sums. These are not
// divided by the pixel count, which would change the length but not the direction.
void colorAxis(const FitParams& params, const float mean[4], float axis[4]) {
    float cov[6] = {}; // rr, rg, rb, gg, gb, bb
    for (uint32_t k = 0; k < params.count; ++k) {
        const uint8_t* px = params.pixels + 4 * k;
        const float r = px[0] - mean[0], g = px[1] - mean[1], b = px[2] - mean[2];
        cov[0] += r * r;
        cov[1] += r * g;
        cov[2] += r * b;
        cov[3] += g * g;
        cov[4] += g * b;
        cov[5] += b * b;
    }
    float v[3] = {0.9f, 1.0f, 0.7f};
    for (int i = 0; i < 3; ++i) {
        const float r = v[0] * cov[0] + v[1] * cov[1] + v[2] * cov[2];
        const float g = v[0] * cov[1] + v[1] * cov[3] + v[2] * cov[4];
        const float b = v[0] * cov[2] + v[1] * cov[4] + v[2] * cov[5];
        v[0] = r;
        v[1] = g;
        v[2] = b;
        const float m = std::max({std::fabs(r), std::fabs(g), std::fabs(b)});
        // Rescaling keeps the numbers near 1 between rounds; a vector close to zero is left alone,
        // as dividing by it would only magnify rounding noise.
        if (m > 1e-10f)
            for (float& x : v) x /= m;
    }
    const float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    for (int c = 0; c < 3; ++c) axis[c] = len2 >= 1e-10f ? v[c] / std::sqrt(len2) : 0;
    axis[3] = 0;
}

// Compares the first channels bytes of each pixel, so with 3 a difference in alpha is ignored.
bool allSame(const FitParams& params, uint32_t channels) {
    for (uint32_t k = 1; k < params.count; ++k)
        if (std::memcmp(params.pixels + 4 * k, params.pixels, channels) != 0) return false;
    return true;
}

} // namespace

// Chains the candidates from cheap to costly, with result holding the best so far: solid colour
// table, ends of the principal axis, least-squares refit, then the mean as a solid colour.
// params.count must be 1 to 16, since the mean divides by it and the index arrays hold 16.
uint64_t fitSubset(const FitParams& params, FitResult& result, const EncodeSettings& settings) {
    result.error = UINT64_MAX;
    if (params.mode == 1 && allSame(params, 3))
        return fitMode1SolidColor(params, result, params.pixels, result.indices);
    if (params.mode == 7 && allSame(params, 4))
        return fitMode7SolidColor(params, result, params.pixels, result.indices);
    float mean[4] = {}, meanColor[4];
    for (uint32_t k = 0; k < params.count; ++k)
        for (int c = 0; c < 4; ++c) mean[c] += params.pixels[4 * k + c];
    for (int c = 0; c < 4; ++c) {
        mean[c] /= float(params.count);
        meanColor[c] = clamp01(mean[c] / 255.0f);
    }
    float axis[4];
    if (params.alpha)
        alphaAxis(params, mean, axis);
    else
        colorAxis(params, mean, axis);
    // The axis is either of unit length or zero, so 0.5 separates the two. The fallback is the
    // diagonal with equal parts of the fitted channels.
    if (dot4(axis, axis) < 0.5f) {
        for (int c = 0; c < 4; ++c) axis[c] = c < 3 || params.alpha ? 1.0f : 0.0f;
        normalize(axis);
    }
    // The lowest and highest projection relative to the mean. With mean red 100, a pure red axis
    // and reds from 80 to 130, l is -20 and h is 30, so the ends land on 80 and 130.
    float l = 1e9f, h = -1e9f;
    for (uint32_t k = 0; k < params.count; ++k) {
        float d[4];
        for (int c = 0; c < 4; ++c) d[c] = float(params.pixels[4 * k + c]) - mean[c];
        const float t = dot4(d, axis);
        l = std::min(l, t);
        h = std::max(h, t);
    }
    float e0[4], e1[4];
    for (int c = 0; c < 4; ++c) {
        e0[c] = clamp01(meanColor[c] + axis[c] * l / 255.0f);
        e1[c] = clamp01(meanColor[c] + axis[c] * h / 255.0f);
    }
    // The sign of the axis is arbitrary; ordering by channel sum puts the darker end first
    // whichever way it points.
    if (e0[0] + e0[1] + e0[2] + e0[3] > e1[0] + e1[1] + e1[2] + e1[3]) std::swap(e0, e1);
    // An error of 0 cannot be improved, so the later candidates are skipped.
    if (quantizeEndpoints(params, e0, e1, result) == 0) return 0;
    if (settings.leastSquares) {
        float lo[4], hi[4];
        uint8_t current[16];
        std::memcpy(current, result.indices, params.count);
        leastSquaresEndpoints(params, current, params.alpha ? 4 : 3, lo, hi);
        for (int c = 0; c < 4; ++c) {
            lo[c] /= 255.0f;
            hi[c] /= 255.0f;
        }
        // The refit minimises the error before rounding, so it can score worse once quantised;
        // result then keeps the first fit.
        if (quantizeEndpoints(params, lo, hi, result) == 0) return 0;
    }
    // The table pairs are tuned for a single interior index, so for nearly flat subsets the
    // rounded mean can beat a fitted line.
    if (params.mode == 1 || params.mode == 7) {
        uint8_t color[4];
        for (int c = 0; c < 4; ++c) color[c] = uint8_t(int32_t(meanColor[c] * 255.0f + 0.5f));
        // A separate result is needed because the solid fitters overwrite what they are given.
        FitResult scratch;
        const uint64_t e = params.mode == 1 ? fitMode1SolidColor(params, scratch, color, scratch.indices)
                                            : fitMode7SolidColor(params, scratch, color, scratch.indices);
        if (e < result.error) result = scratch;
    }
    return result.error;
}

} // namespace qv::texcomp
