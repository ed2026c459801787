// Colour filter functions, blend modes and the blended-background composite.
#include "ui/css/css_blend.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ui/css/css_gradients.h"

namespace qv::css {

namespace {

constexpr float kInv255 = 0.003921569f;
constexpr int32_t kMaxComposite = 512;
constexpr uint8_t kKwCover = 46, kKwContain = 47, kKwStretch = 22, kKwRepeatX = 24, kKwRepeatY = 25;

float clamp01(float v) {
    return v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
} // NaN becomes 0
uint32_t toByte(float v) {
    return uint32_t(clamp01(v) * 255 + 0.5f);
}

struct RGBAf {
    float c[4];
};
// Each byte as the float unpack gives it (the same product, looked up).
struct ByteFloats {
    float v[256];
    ByteFloats() {
        // 255 * kInv255 rounds to exactly 1.0f, so an opaque byte compares equal to 1.0f in
        // blendPixelInline.
        for (int i = 0; i < 256; ++i) v[i] = float(i) * kInv255;
    }
};
const ByteFloats& byteFloats() {
    static const ByteFloats table;
    return table;
}

RGBAf unpack(uint32_t p) {
    const float* f = byteFloats().v;
    return {{f[p & 0xFF], f[(p >> 8) & 0xFF], f[(p >> 16) & 0xFF], f[p >> 24]}};
}
uint32_t pack(const RGBAf& v) {
    return toByte(v.c[0]) | toByte(v.c[1]) << 8 | toByte(v.c[2]) << 16 | toByte(v.c[3]) << 24;
}

// At 0 degrees the matrix is the identity (0.213 + 0.787 = 1, 0.715 - 0.715 = 0). Each row sums to
// 1 at any angle, so greys keep their value apart from rounding.
void hueRotate(float* c, float degrees) {
    const float a = degrees * 0.017453294f, cs = std::cos(a), sn = std::sin(a);
    const float m[9] = {0.213f + cs * 0.787f - sn * 0.213f, 0.715f - cs * 0.715f - sn * 0.715f,
                        0.072f - cs * 0.072f + sn * 0.928f, 0.213f - cs * 0.213f + sn * 0.143f,
                        0.715f + cs * 0.285f + sn * 0.140f, 0.072f - cs * 0.072f - sn * 0.283f,
                        0.213f - cs * 0.213f - sn * 0.787f, 0.715f - cs * 0.715f + sn * 0.715f,
                        0.072f + cs * 0.928f + sn * 0.072f};
    const float r = c[0], g = c[1], b = c[2];
    for (int i = 0; i < 3; ++i) c[i] = m[3 * i] * r + m[3 * i + 1] * g + m[3 * i + 2] * b;
}

void applyOne(float* c, const FilterFunction& fn) {
    // Functions that mix towards a target, and opacity, use the amount limited to 0 to 1 (k);
    // brightness, contrast, saturate and hue rotation take it as given (f), so brightness 2
    // doubles.
    const float f = fn.amount, k = clamp01(f);
    const float L = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    switch (fn.function) {
    case kFilterBrightness:
        for (int i = 0; i < 3; ++i) c[i] *= f;
        break;
    case kFilterContrast:
        for (int i = 0; i < 3; ++i) c[i] = (c[i] - 0.5f) * f + 0.5f;
        break;
    case kFilterGrayscale:
        for (int i = 0; i < 3; ++i) c[i] += k * (L - c[i]);
        break;
    case kFilterInvert:
        for (int i = 0; i < 3; ++i) c[i] += k * (1 - 2 * c[i]);
        break;
    case kFilterOpacity:
        c[3] *= k;
        break;
    case kFilterSaturate:
        for (int i = 0; i < 3; ++i) c[i] = L + f * (c[i] - L);
        break;
    case kFilterSepia: {
        const float r = c[0], g = c[1], b = c[2];
        const float s[3] = {0.393f * r + 0.769f * g + 0.189f * b, 0.349f * r + 0.686f * g + 0.168f * b,
                            0.272f * r + 0.534f * g + 0.131f * b};
        for (int i = 0; i < 3; ++i) c[i] += k * (s[i] - c[i]);
        break;
    }
    case kFilterHueRotate:
        hueRotate(c, f);
        break;
    default:
        return;
    }
    // Clamping after each function makes their order matter: 0.8 through brightness 2 and then 0.5
    // goes 1.6, 1, 0.5 and does not return to 0.8.
    for (int i = 0; i < 4; ++i) c[i] = clamp01(c[i]);
}

float lum(RGBf c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Pulls the channels towards the luminosity l until they fit 0 to 1, which keeps l. For the
// largest channel the second step gives l + (x - l) * (1 - l) / (x - l) = 1. The tests on l - n
// and x - l also keep the divisors above zero.
RGBf clipColor(RGBf c) {
    const float l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
    float* ch[3] = {&c.r, &c.g, &c.b};
    if (n < 0 && l - n > 0)
        for (float* v : ch) *v = l + (*v - l) * l / (l - n);
    if (x > 1 && x - l > 0)
        for (float* v : ch) *v = l + (*v - l) * (1 - l) / (x - l);
    return c;
}

float sat(RGBf c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

RGBf setSat(RGBf c, float s) {
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(ch, ch + 3, [](const float* a, const float* b) { return *a < *b; });
    float &mn = *ch[0], &mid = *ch[1], &mx = *ch[2];
    if (mx > mn) {
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        mid = mx = 0;
    }
    mn = 0;
    return c;
}

float softLight(float b, float s) {
    if (s <= 0.5f) return b - (1 - 2 * s) * b * (1 - b);
    // The two curves meet at b = 0.25, where both give 0.5.
    const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

// Multiplies by 2s for the dark half of s and screens with 2s - 1 for the light half: b = 0.5, s =
// 0.75 gives 0.5 + 0.5 - 0.25 = 0.75. Overlay is the same function with the arguments swapped.
float hardLight(float b, float s) {
    return s <= 0.5f ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
}

} // namespace

uint32_t applyFilterFunctions(uint32_t colour, const FilterFunction* functions, uint32_t count) {
    if (!functions || count == 0) return colour;
    RGBAf v = unpack(colour);
    for (uint32_t i = 0; i < count; ++i) applyOne(v.c, functions[i]);
    return pack(v);
}

namespace {

// b is the backdrop, s the source, both from 0 to 1. lanes::separable repeats these formulas
// operation by operation, so a change here has to be made there as well, or pixels in groups of
// four and the leftover ones of a row will differ.
inline float blendChannelInline(uint32_t mode, float b, float s) {
    switch (mode) {
    case kBlendMultiply:
        return b * s;
    case kBlendScreen:
        return b + s - b * s;
    case kBlendOverlay:
        return hardLight(s, b);
    case kBlendDarken:
        return std::min(b, s);
    case kBlendLighten:
        return std::max(b, s);
    case kBlendColorDodge:
        // The order of the tests decides the corner: a black backdrop stays 0 even under a source
        // of 1. The second test also keeps 1 - s from being a zero divisor.
        return b == 0 ? 0.0f : s >= 1 ? 1.0f : std::min(1.0f, b / (1 - s));
    case kBlendColorBurn:
        return b >= 1 ? 1.0f : s <= 0 ? 0.0f : 1 - std::min(1.0f, (1 - b) / s);
    case kBlendHardLight:
        return hardLight(b, s);
    case kBlendSoftLight:
        return softLight(b, s);
    case kBlendDifference:
        return std::fabs(b - s);
    case kBlendExclusion:
        return b + s - 2 * b * s;
    default:
        return s;
    }
}

} // namespace

float blendChannel(uint32_t mode, float b, float s) {
    return blendChannelInline(mode, b, s);
}

RGBf setLuminosity(RGBf c, float l) {
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

// Luminosity is set last because setSat changes it. Hue, for instance, first gives the source the
// backdrop's saturation and then the backdrop's luminosity.
RGBf blendNonSeparable(uint32_t mode, RGBf b, RGBf s) {
    switch (mode) {
    case kBlendHue:
        return setLuminosity(setSat(s, sat(b)), lum(b));
    case kBlendSaturation:
        return setLuminosity(setSat(b, sat(s)), lum(b));
    case kBlendColor:
        return setLuminosity(s, lum(b));
    case kBlendLuminosity:
        return setLuminosity(b, lum(s));
    default:
        return s;
    }
}

namespace {

inline uint32_t blendPixelInline(uint32_t mode, uint32_t backdrop, uint32_t source, bool sourceIsNormal) {
    // An opaque source in normal mode hides the backdrop, so its bytes are returned untouched.
    // sourceIsNormal has no effect beyond this test: a translucent source is still blended with
    // mode.
    if ((mode == kBlendNormal || sourceIsNormal) && (source >> 24) == 0xFF) return source;
    const RGBAf cb = unpack(backdrop), cs = unpack(source);
    const float ab = cb.c[3], as = cs.c[3];
    const float ao = clamp01(as + ab * (1 - as));
    // Nothing is visible, and the division by ao below would be by zero.
    if (!(ao > 0)) return 0;
    float B[3] = {cs.c[0], cs.c[1], cs.c[2]};
    if (mode >= kBlendHue && mode <= kBlendLuminosity) {
        const RGBf r = blendNonSeparable(mode, {cb.c[0], cb.c[1], cb.c[2]}, {cs.c[0], cs.c[1], cs.c[2]});
        B[0] = r.r, B[1] = r.g, B[2] = r.b;
    } else if (mode != kBlendNormal) {
        for (int i = 0; i < 3; ++i) B[i] = blendChannelInline(mode, cb.c[i], cs.c[i]);
    }
    RGBAf out;
    // Both opaque, the mix is the blend result itself (every other term is
    // a product with 0); dividing by an alpha of exactly 1 changes nothing.
    if (ab == 1.0f && as == 1.0f) {
        for (int i = 0; i < 3; ++i) out.c[i] = B[i];
    } else if (ao == 1.0f) {
        for (int i = 0; i < 3; ++i)
            out.c[i] = (ab * B[i] + (1 - ab) * cs.c[i]) * as + (1 - as) * ab * cb.c[i];
    } else {
        // Colours are not premultiplied, so the weighted sum is divided by the result's alpha. In
        // normal mode, source 1 over backdrop 0 with both alphas 0.5 gives ao = 0.75 and 0.5 /
        // 0.75 = 0.667.
        for (int i = 0; i < 3; ++i)
            out.c[i] = ((ab * B[i] + (1 - ab) * cs.c[i]) * as + (1 - as) * ab * cb.c[i]) / ao;
    }
    out.c[3] = ao;
    return pack(out);
}

} // namespace

uint32_t blendPixel(uint32_t mode, uint32_t backdrop, uint32_t source, bool sourceIsNormal) {
    return blendPixelInline(mode, backdrop, source, sourceIsNormal);
}

namespace {

// The common period of the layers along one axis, or 0 when it exceeds the
// composite's limit.
int32_t tilePeriod(const BlendLayer* layers, uint32_t count, bool height) {
    // Widths 12 and 8 give 24; 100 and 64 give 1600, over the limit, so 0. Layers without area are
    // passed over as in blendLayerOnto, and the limit check after each step keeps the product
    // small.
    int64_t period = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t side = height ? layers[i].height : layers[i].width;
        if (layers[i].width <= 0 || layers[i].height <= 0) continue;
        if (side > kMaxComposite) return 0;
        period = std::lcm(period, int64_t(side));
        if (period > kMaxComposite) return 0;
    }
    return int32_t(period);
}

#if defined(__SSE2__)
// Four pixels at a time, one channel a register, with the same float
// operations in the same order as blendPixelInline: the results are the
// same bytes.
namespace lanes {

using V = __m128;

inline V add(V a, V b) {
    return _mm_add_ps(a, b);
}
inline V sub(V a, V b) {
    return _mm_sub_ps(a, b);
}
inline V mul(V a, V b) {
    return _mm_mul_ps(a, b);
}
inline V div(V a, V b) {
    return _mm_div_ps(a, b);
}
inline V all(float v) {
    return _mm_set1_ps(v);
}
// Where the mask is set, a; elsewhere b.
inline V pick(V mask, V a, V b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
// std::min(a, b) and std::max(a, b) as the scalar code calls them.
inline V stdMin(V a, V b) {
    // The operands are swapped because _mm_min_ps returns its second one for equal or unordered
    // values, where std::min(a, b) returns a.
    return _mm_min_ps(b, a);
}
inline V stdMax(V a, V b) {
    return _mm_max_ps(b, a);
}

struct RGB {
    V r, g, b;
};

// Both halves are computed for all four lanes and the mask picks one for each, as a lane cannot
// branch. The operations keep the scalar order, since regrouping could change the rounding.
inline V hardLight(V b, V s) {
    const V s2 = sub(mul(all(2), s), all(1));
    return pick(_mm_cmple_ps(s, all(0.5f)), mul(mul(b, all(2)), s), sub(add(b, s2), mul(b, s2)));
}

inline V softLight(V b, V s) {
    const V low = sub(b, mul(mul(sub(all(1), mul(all(2), s)), b), sub(all(1), b)));
    const V cubic = mul(add(mul(sub(mul(all(16), b), all(12)), b), all(4)), b);
    const V d = pick(_mm_cmple_ps(b, all(0.25f)), cubic, _mm_sqrt_ps(b));
    const V high = add(b, mul(sub(mul(all(2), s), all(1)), sub(d, b)));
    return pick(_mm_cmple_ps(s, all(0.5f)), low, high);
}

template <uint32_t Mode> inline V separable(V b, V s) {
    const V one = all(1), zero = _mm_setzero_ps();
    switch (Mode) {
    case kBlendMultiply:
        return mul(b, s);
    case kBlendScreen:
        return sub(add(b, s), mul(b, s));
    case kBlendOverlay:
        return hardLight(s, b);
    case kBlendDarken:
        return stdMin(b, s);
    case kBlendLighten:
        return stdMax(b, s);
    case kBlendColorDodge: {
        // Lanes with s at 1 may divide by zero; pick throws that quotient away. The test on b
        // comes last here so that it wins, as the first test does in the scalar code.
        const V v = pick(_mm_cmpge_ps(s, one), one, stdMin(one, div(b, sub(one, s))));
        return pick(_mm_cmpeq_ps(b, zero), zero, v);
    }
    case kBlendColorBurn: {
        const V v = pick(_mm_cmple_ps(s, zero), zero, sub(one, stdMin(one, div(sub(one, b), s))));
        return pick(_mm_cmpge_ps(b, one), one, v);
    }
    case kBlendHardLight:
        return hardLight(b, s);
    case kBlendSoftLight:
        return softLight(b, s);
    case kBlendDifference:
        return _mm_andnot_ps(all(-0.0f), sub(b, s));
    case kBlendExclusion:
        return sub(add(b, s), mul(mul(all(2), b), s));
    default:
        return s;
    }
}

inline V lum(const RGB& c) {
    return add(add(mul(all(0.3f), c.r), mul(all(0.59f), c.g)), mul(all(0.11f), c.b));
}
inline V maxOf(const RGB& c) {
    return stdMax(stdMax(c.r, c.g), c.b);
}
inline V minOf(const RGB& c) {
    return stdMin(stdMin(c.r, c.g), c.b);
}

RGB clipColor(RGB c) {
    const V l = lum(c), n = minOf(c), x = maxOf(c), zero = _mm_setzero_ps();
    // Both masks come from the channels as they were on entry, as in the scalar version, so the
    // first correction does not affect whether the second applies.
    const V lowMask = _mm_and_ps(_mm_cmplt_ps(n, zero), _mm_cmpgt_ps(sub(l, n), zero));
    const V highMask = _mm_and_ps(_mm_cmpgt_ps(x, all(1)), _mm_cmpgt_ps(sub(x, l), zero));
    for (V* v : {&c.r, &c.g, &c.b}) *v = pick(lowMask, add(l, div(mul(sub(*v, l), l), sub(l, n))), *v);
    for (V* v : {&c.r, &c.g, &c.b})
        *v = pick(highMask, add(l, div(mul(sub(*v, l), sub(all(1), l)), sub(x, l))), *v);
    return c;
}

RGB setLuminosity(const RGB& c, V l) {
    const V d = sub(l, lum(c));
    return clipColor({add(c.r, d), add(c.g, d), add(c.b, d)});
}

// The three channels ranked as a stable sort ranks them: the smallest is
// the first of equal minima, the largest the last of equal maxima.
RGB setSat(const RGB& c, V s) {
    // Equal channels must still get three different ranks. For {0.5, 0.5, 0.5} the maximum goes to
    // b, the minimum to r and the middle to g, so no channel carries two masks; spread is then
    // clear and all three become 0.
    const V maxB = _mm_and_ps(_mm_cmpge_ps(c.b, c.r), _mm_cmpge_ps(c.b, c.g));
    const V maxG = _mm_andnot_ps(maxB, _mm_cmpge_ps(c.g, c.r));
    const V maxR = _mm_andnot_ps(_mm_or_ps(maxB, maxG), _mm_castsi128_ps(_mm_set1_epi32(-1)));
    const V minR = _mm_and_ps(_mm_cmple_ps(c.r, c.g), _mm_cmple_ps(c.r, c.b));
    const V minG = _mm_andnot_ps(minR, _mm_cmple_ps(c.g, c.b));
    const V minB = _mm_andnot_ps(_mm_or_ps(minR, minG), _mm_castsi128_ps(_mm_set1_epi32(-1)));
    const V mx = pick(maxB, c.b, pick(maxG, c.g, c.r)), mn = pick(minR, c.r, pick(minG, c.g, c.b));
    const V midMask[3] = {_mm_andnot_ps(_mm_or_ps(maxR, minR), _mm_castsi128_ps(_mm_set1_epi32(-1))),
                          _mm_andnot_ps(_mm_or_ps(maxG, minG), _mm_castsi128_ps(_mm_set1_epi32(-1))),
                          _mm_andnot_ps(_mm_or_ps(maxB, minB), _mm_castsi128_ps(_mm_set1_epi32(-1)))};
    const V mid = pick(midMask[0], c.r, pick(midMask[1], c.g, c.b));
    const V spread = _mm_cmpgt_ps(mx, mn);
    // Where the channels are equal this divides 0 by 0; the spread mask turns the NaN into 0.
    const V midOut = _mm_and_ps(spread, div(mul(sub(mid, mn), s), sub(mx, mn)));
    const V maxOut = _mm_and_ps(spread, s);
    const V maxMask[3] = {maxR, maxG, maxB}, minMask[3] = {minR, minG, minB};
    const V in[3] = {c.r, c.g, c.b};
    V out[3];
    for (int i = 0; i < 3; ++i)
        out[i] =
            pick(maxMask[i], maxOut, pick(minMask[i], _mm_setzero_ps(), pick(midMask[i], midOut, in[i])));
    return {out[0], out[1], out[2]};
}

template <uint32_t Mode> RGB blendColors(const RGB& b, const RGB& s) {
    switch (Mode) {
    case kBlendHue:
        return setLuminosity(setSat(s, sub(maxOf(b), minOf(b))), lum(b));
    case kBlendSaturation:
        return setLuminosity(setSat(b, sub(maxOf(s), minOf(s))), lum(b));
    case kBlendColor:
        return setLuminosity(s, lum(b));
    case kBlendLuminosity:
        return setLuminosity(b, lum(s));
    default:
        return {separable<Mode>(b.r, s.r), separable<Mode>(b.g, s.g), separable<Mode>(b.b, s.b)};
    }
}

inline V channel(__m128i px, int shift) {
    const __m128i v = _mm_and_si128(_mm_srli_epi32(px, shift), _mm_set1_epi32(0xFF));
    return mul(_mm_cvtepi32_ps(v), all(kInv255));
}

inline __m128i toBytes(V v) {
    // _mm_max_ps returns its second operand for NaN, so the 0 / 0 of a transparent pixel becomes
    // 0, as in clamp01.
    const V c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), all(1));
    return _mm_cvttps_epi32(add(mul(c, all(255)), all(0.5f)));
}

template <uint32_t Mode> void blendFour(uint32_t* dst, const uint32_t* src) {
    const __m128i bp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const RGB cb{channel(bp, 0), channel(bp, 8), channel(bp, 16)},
        cs{channel(sp, 0), channel(sp, 8), channel(sp, 16)};
    const V ab = channel(bp, 24), as = channel(sp, 24), one = all(1);
    const V ao = _mm_min_ps(_mm_max_ps(add(as, mul(ab, sub(one, as))), _mm_setzero_ps()), one);
    const RGB B = blendColors<Mode>(cb, cs);
    // Both opaque, or the result opaque, the general form gives what the
    // scalar shortcuts give (products with 0 and a division by 1).
    auto mix = [&](V bl, V s, V d) {
        return div(add(mul(add(mul(ab, bl), mul(sub(one, ab), s)), as), mul(mul(sub(one, as), ab), d)), ao);
    };
    __m128i out = _mm_or_si128(
        _mm_or_si128(toBytes(mix(B.r, cs.r, cb.r)), _mm_slli_epi32(toBytes(mix(B.g, cs.g, cb.g)), 8)),
        _mm_or_si128(_mm_slli_epi32(toBytes(mix(B.b, cs.b, cb.b)), 16), _mm_slli_epi32(toBytes(ao), 24)));
    // Pixels with ao at 0 become 0 as a whole, as in the scalar early return.
    out = _mm_and_si128(out, _mm_castps_si128(_mm_cmpgt_ps(ao, _mm_setzero_ps())));
    if (Mode == kBlendNormal) {
        const __m128i opaque = _mm_cmpeq_epi32(_mm_srli_epi32(sp, 24), _mm_set1_epi32(0xFF));
        out = _mm_or_si128(_mm_and_si128(opaque, sp), _mm_andnot_si128(opaque, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
}

} // namespace lanes
#endif

template <uint32_t Mode> void blendRowOf(uint32_t* dst, const uint32_t* src, int32_t n) {
    int32_t x = 0;
#if defined(__SSE2__)
    // A row of 10 pixels takes two groups of four here and leaves two to the scalar loop, which
    // handles the whole row without SSE2.
    for (; x + 4 <= n; x += 4) lanes::blendFour<Mode>(dst + x, src + x);
#endif
    for (; x < n; ++x) dst[x] = blendPixelInline(Mode, dst[x], src[x], Mode == kBlendNormal);
}

using BlendRow = void (*)(uint32_t*, const uint32_t*, int32_t);

// The sequence runs from 0 upwards, so a mode is its own index in the table. The mode is looked up
// once for a layer rather than for each pixel.
template <uint32_t... Modes> BlendRow rowFunction(uint32_t mode, std::integer_sequence<uint32_t, Modes...>) {
    static constexpr BlendRow kRows[] = {&blendRowOf<Modes>...};
    return mode < sizeof...(Modes) ? kRows[mode] : nullptr;
}

// buf holds the w * h composite so far and is both backdrop and result, so layers have to come
// bottom first. A layer without area or pixels leaves it unchanged.
void blendLayerOnto(std::vector<uint32_t>& buf, int32_t w, int32_t h, const BlendLayer& l, bool stretch,
                    bool tileX, bool tileY) {
    if (l.width <= 0 || l.height <= 0 || !l.pixels) return;
    const bool scaled = stretch || (l.width == w && l.height == h);
    BlendRow row = rowFunction(l.mode, std::make_integer_sequence<uint32_t, 16>{});
    if (!row) row = &blendRowOf<kBlendNormal + 16>; // unknown modes draw the source
    // Source pixels in the row's columns, when they are not the layer's own row.
    std::vector<uint32_t> gathered;
    for (int32_t y = 0; y < h; ++y) {
        // Scaling picks the source row at or before the position: height 2 onto 5 rows gives 0, 0,
        // 0, 1, 1. The 64-bit product cannot overflow.
        int32_t sy = scaled ? int32_t(int64_t(y) * l.height / h) : y;
        if (!scaled && sy >= l.height) {
            // Without vertical tiling all later rows lie below the layer too, so the rest of the
            // buffer stays as it is.
            if (!tileY) return;
            sy %= l.height;
        }
        const uint32_t* source = l.pixels + size_t(sy) * size_t(l.width);
        int32_t n = w;
        if (scaled && l.width != w) {
            gathered.resize(size_t(w));
            for (int32_t x = 0; x < w; ++x) gathered[size_t(x)] = source[int64_t(x) * l.width / w];
            source = gathered.data();
        } else if (!scaled && l.width < w) {
            if (!tileX) {
                // Only the layer's own columns are blended; those to its right keep what is below.
                n = l.width;
            } else {
                gathered.resize(size_t(w));
                for (int32_t x = 0; x < w; ++x) gathered[size_t(x)] = source[x % l.width];
                source = gathered.data();
            }
        }
        row(buf.data() + size_t(y) * size_t(w), source, n);
    }
}

} // namespace

// Chooses between drawing layers at their own size, possibly tiled, and stretching each over the
// whole buffer, then blends them in array order, layers[0] first over the background colour.
bool compositeLayers(const ComputedStyle& s, const BlendLayer* layers, uint32_t count,
                     std::vector<uint32_t>& out, int32_t& width, int32_t& height) {
    if (!layers || count == 0) return false;
    int32_t mw = 0, mh = 0;
    for (uint32_t i = 0; i < count; ++i)
        mw = std::max(mw, layers[i].width), mh = std::max(mh, layers[i].height);
    const bool autoSize = s.backgroundSizeMode != kKwCover && s.backgroundSizeMode != kKwContain &&
                          s.backgroundSizeX < 0 && s.backgroundSizeY < 0;
    const uint32_t repeat = s.backgroundRepeat;
    bool stretch = !autoSize || repeat == kKwStretch || repeat == 0;
    const bool tileX = !stretch && (repeat == kKwRepeatX || repeat == kKwRepeat);
    const bool tileY = !stretch && (repeat == kKwRepeatY || repeat == kKwRepeat);
    width = std::clamp(mw, 1, kMaxComposite), height = std::clamp(mh, 1, kMaxComposite);
    if (!stretch) {
        const int32_t w = tileX ? tilePeriod(layers, count, false) : mw;
        const int32_t h = tileY ? tilePeriod(layers, count, true) : mh;
        // A period of 0 means that the tiles have no common size within the limit. The layers are
        // then stretched over the size set above: tiled widths 100 and 64 would need 1600 and end
        // up at 100. The tile flags may stay set, because blendLayerOnto ignores them when
        // stretching.
        if (w >= 1 && w <= kMaxComposite && h >= 1 && h <= kMaxComposite)
            width = w, height = h;
        else
            stretch = true;
    }
    out.assign(size_t(width) * size_t(height), s.backgroundColor);
    for (uint32_t i = 0; i < count; ++i) blendLayerOnto(out, width, height, layers[i], stretch, tileX, tileY);
    return true;
}

namespace {

constexpr uint32_t kMaxBlendedStops = 128, kStopCacheEntries = 16;

// An entry with count 0 has never been filled. The limit of 128 stops keeps the count within
// uint8_t.
struct StopCacheEntry {
    uint32_t key = 0;
    uint8_t count = 0;
    GradientStop stops[kMaxBlendedStops];
};

uint32_t lerpColor(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const float ca = float((a >> k) & 0xFF), cb = float((b >> k) & 0xFF);
        out |= uint32_t(std::clamp(int(std::lround(ca + (cb - ca) * t)), 0, 255)) << k;
    }
    return out;
}

} // namespace

// Returns the gradient's stops already blended with the background colour, or null with count 0
// when there is nothing to blend. The pointer leads into a static table whose entries are reused
// in turn, so callers must use or copy the stops before further calls replace them. The table has
// no lock, so calls belong on one thread.
const GradientStop* blendGradientStops(const ComputedStyle& s, uint32_t& count) {
    count = 0;
    const uint32_t m = s.backgroundBlendModes & 0xF;
    if (!s.hasGradient || !s.gradientStops || s.gradientStopCount == 0 || m == 0) return nullptr;
    static StopCacheEntry cache[kStopCacheEntries];
    static uint32_t next = 0;
    uint32_t key = s.backgroundColor + 94769770u;
    const uint32_t t = key ^ 0x811c9dc5u;
    key ^= (m | t << 6) + 0x9e3779b9u + (t >> 2);
    key = mixCacheKey(mixCacheKey(key, s.gradientStopCount), s.gradientKind);
    for (uint32_t i = 0; i < s.gradientStopCount; ++i)
        key = mixCacheKey(mixCacheKey(key, s.gradientStops[i].color),
                          uint32_t(int32_t(100 * s.gradientStops[i].position)));
    // Testing count first keeps a key of 0 from matching an entry not yet filled.
    for (StopCacheEntry& e : cache)
        if (e.count && e.key == key) return count = e.count, e.stops;

    GradientStop expanded[kMaxExpandedStops];
    uint32_t n = 0;
    const GradientStop* in = s.gradientStops;
    if (expandTransparentStops(s.gradientStops, s.gradientStopCount, expanded, n))
        in = expanded;
    else
        n = s.gradientStopCount;
    StopCacheEntry& e = cache[next];
    next = (next + 1) % kStopCacheEntries;
    e.key = key;
    const uint32_t bg = s.backgroundColor;
    // A single stop has no interval, and the spacing below would come to 0 / 0.
    if (n == 1) {
        e.stops[0] = {blendPixel(m, bg, in[0].color, false), in[0].position};
        e.count = 1;
        return count = 1, e.stops;
    }
    // A blend result need not run linearly between two stops, so each interval of a linear
    // gradient is split into up to 16 steps. Ten stops would need 9 * 16 + 1 = 145, so k drops to
    // 14, which gives 127. Other kinds keep one step per interval.
    uint32_t k = s.gradientKind == kGradientLinear ? 16 : 1;
    while (k > 1 && (n - 1) * k + 1 > kMaxBlendedStops) --k;
    // Caps the case where even k = 1 gives too many stops; the last entry stays free for the end
    // stop.
    const uint32_t steps = std::min((n - 1) * k, kMaxBlendedStops - 1);
    const float g = float(n - 1) / float(steps);
    for (uint32_t i = 0; i < steps; ++i) {
        // With 3 stops and 32 steps g is 0.0625, so i = 20 lands at 1.25: interval 1, a quarter of
        // the way. The cap at n - 2 keeps in[a + 1] inside the list.
        const uint32_t a = std::min(n - 2, uint32_t(g * float(i)));
        const float f = std::clamp(g * float(i) - float(a), 0.0f, 1.0f);
        const float position = in[a].position + (in[a + 1].position - in[a].position) * f;
        e.stops[i] = {blendPixel(m, bg, lerpColor(in[a].color, in[a + 1].color, f), false), position};
    }
    // Taken straight from the last input so that rounding in g cannot move the end.
    e.stops[steps] = {blendPixel(m, bg, in[n - 1].color, false), in[n - 1].position};
    e.count = uint8_t(steps + 1);
    return count = e.count, e.stops;
}

} // namespace qv::css
