/*
 * Pure conversions from token numbers, words and colours to the ranges and packed forms that
 * styles store. None keeps state, so they can be called in any order. A lookup that fails returns
 * false and leaves its out parameter untouched, or returns a value the caller must test for, such
 * as -1. Floats are limited to the target range before they are narrowed to integers, and NaN
 * becomes 0. Colours carry red in the lowest byte and alpha in the highest, as packColor lays them
 * out.
 */
#include "ui/css/value_helpers.h"

#include <algorithm>
#include <cmath>

#include "ui/css/css_tables.h"

namespace qv::css {

namespace {

struct UnitFactor {
    std::string_view unit;
    float factor;
};
constexpr UnitFactor kAbsoluteUnits[] = {{"q", 0.9448819f},  {"px", 1.0f},  {"pt", 1.3333334f},
                                         {"mm", 3.7795277f}, {"in", 96.0f}, {"cm", 37.795277f},
                                         {"pc", 16.0f}};

float srgbDecode(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

} // namespace

// Relative units and percentages also return false, so the caller has to resolve those itself.
bool absoluteLengthToPx(const CSSToken& token, float& px) {
    const std::string_view unit = token.unit();
    for (const UnitFactor& u : kAbsoluteUnits)
        if (equalsLower(unit, u.unit)) {
            // For example, 3pc gives 3 * 16 = 48 px.
            px = token.value * u.factor;
            return true;
        }
    return false;
}

float angleToDegrees(const CSSToken& token) {
    // A token that is not a dimension, such as a bare number, is taken as degrees already.
    if (token.type != CSSTokenType::Dimension) return token.value;
    const std::string_view unit = token.unit();
    if (equalsLower(unit, "turn")) return token.value * 360.0f;
    if (equalsLower(unit, "grad")) return token.value * 0.9f;
    if (equalsLower(unit, "rad")) return token.value * 57.295776f;
    return token.value;
}

int32_t roundToInt16(float x) {
    // The cast below truncates, so moving half a unit away from zero first makes it round: -2.5
    // becomes -3.0 and then -3, while 2.4 becomes 2.9 and then 2.
    const float r = x < 0 ? x - 0.5f : x + 0.5f;
    // Written as a negated comparison so that NaN enters this branch too. Both limits are tested
    // before the cast, since converting an out-of-range float to an integer is undefined.
    if (!(r < 32767.0f)) return r != r ? 0 : 32767;
    if (r <= -32768.0f) return -32768;
    return int32_t(r);
}

// "lighter" and "bolder" map to fixed weights and do not depend on an inherited one. A word
// outside the table leaves weight as it was.
bool fontWeightWord(std::string_view word, uint16_t& weight) {
    static constexpr struct {
        std::string_view name;
        uint16_t weight;
    } kWeights[] = {{"thin", 100},     {"light", 300},  {"lighter", 300},  {"medium", 500},
                    {"semibold", 600}, {"bolder", 700}, {"extrabold", 800}};
    for (const auto& w : kWeights)
        if (equalsLower(word, w.name)) {
            weight = w.weight;
            return true;
        }
    return false;
}

void addFontFeature(std::vector<FontFeatureRecord>& list, std::string_view tag, int32_t value) {
    if (list.size() >= 255) return;
    uint32_t packed = 0;
    for (size_t i = 0; i < 4; ++i) {
        const char c = i < tag.size() ? tag[i] : 0;
        // The first character ends up in the highest byte: "liga" packs to 0x6C696761. Characters
        // after the fourth are ignored, and the uint8_t cast stops a negative char from spreading
        // its sign bits.
        packed = packed << 8 | uint8_t(c ? c : ' ');
    }
    list.push_back({packed, value});
}

float positionKeywordPercent(std::string_view word, bool horizontal) {
    if (equalsLower(word, "center")) return 50;
    if (equalsLower(word, horizontal ? "left" : "top")) return 0;
    if (equalsLower(word, horizontal ? "right" : "bottom")) return 100;
    // Words of the other axis end here as well: "left" with horizontal false gives -1. Since 0 is
    // a valid answer, callers must test for a negative result.
    return -1;
}

StyleValue positionKeywordValue(std::string_view word) {
    if (equalsLower(word, "left") || equalsLower(word, "top")) return StyleValue::number(0, kUnitPercent);
    if (equalsLower(word, "right") || equalsLower(word, "bottom"))
        return StyleValue::number(100, kUnitPercent);
    if (equalsLower(word, "center")) return StyleValue::number(50, kUnitPercent);
    return StyleValue();
}

// The steps depend on their order: the ends are fixed first, then given positions are made
// non-decreasing, then gaps are filled between known neighbours, and hints go in last because they
// compare final positions.
void normalizeGradientStops(std::vector<ParsedStop>& stops, const std::vector<ColorHint>& hints) {
    if (stops.empty()) return;
    if (stops.front().position < 0) stops.front().position = 0;
    if (stops.back().position < 0) stops.back().position = 100;
    float largest = stops.front().position;
    for (ParsedStop& s : stops)
        if (s.position >= 0) {
            // A stop placed before an earlier one is pulled up to it: 0, 60, 40 becomes 0, 60, 60.
            s.position = std::max(s.position, largest);
            largest = s.position;
        }
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].position >= 0) continue;
        size_t k = i;
        while (k < stops.size() && stops[k].position < 0) ++k;
        const float c = stops[i - 1].position;
        const float b = k < stops.size() ? stops[k].position : 100.0f;
        // Stop i - 1 already has a position, because the first stop was set above and earlier runs
        // are filled. For 0, unset, unset, 90 the step is 90 / 3 = 30, which gives 30 and 60.
        const float step = (b - c) / float(k - i + 1);
        for (size_t j = i; j < k; ++j) stops[j].position = c + float(j - i + 1) * step;
        i = k;
    }
    // Going from the last hint to the first keeps the indices of the remaining hints valid while
    // stops are inserted, provided the hints come in ascending index order.
    for (size_t h = hints.size(); h-- > 0;) {
        const ColorHint& hint = hints[h];
        const size_t i = hint.index;
        if (i + 1 >= stops.size()) continue;
        const ParsedStop a = stops[i], b = stops[i + 1];
        if (!(hint.position > a.position && hint.position < b.position)) continue;
        uint32_t mixed = 0;
        // Averages each channel, alpha included, rounding down: 255 and 0 give 127.
        for (int shift = 0; shift < 32; shift += 8)
            mixed |= ((((a.color >> shift) & 0xFF) + ((b.color >> shift) & 0xFF)) >> 1) << shift;
        stops.insert(stops.begin() + std::ptrdiff_t(i + 1), ParsedStop{mixed, hint.position});
    }
}

int32_t clampToInt32(double v) {
    if (v >= 2147483648.0) return 2147483647;
    if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
    return v != v ? 0 : int32_t(v);
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

ShadowValue roundedShadow(const float lengths[4], uint32_t color, uint8_t inset) {
    ShadowValue s;
    s.offsetX = int16_t(roundToInt16(lengths[0]));
    s.offsetY = int16_t(roundToInt16(lengths[1]));
    // Only the blur is held at zero or above; offsets and spread may be negative.
    s.blur = int16_t(roundToInt16(std::max(lengths[2], 0.0f)));
    s.spread = int16_t(roundToInt16(lengths[3]));
    s.color = color;
    s.inset = inset;
    return s;
}

uint8_t byteFromFraction(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    // std::clamp passes NaN through, so it needs its own test before the cast.
    if (f != f) f = 0;
    return uint8_t(f * 255.0f + 0.5f);
}

uint8_t byteFromChannel(float v) {
    v = std::clamp(v, 0.0f, 255.0f);
    if (v != v) v = 0;
    return uint8_t(v + 0.5f);
}

uint8_t linearToSrgbByte(float v) {
    // The negated test sends NaN to 0 together with negative values, which OKLab colours outside
    // the sRGB gamut can produce.
    if (!(v > 0)) v = 0;
    if (v > 1) v = 1;
    float s = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    s = std::clamp(s, 0.0f, 1.0f);
    return uint8_t(std::floor(s * 255.0f + 0.5f));
}

StyleValue oklabToColor(float L, float a, float b, float alpha) {
    float l = L + 0.39633778f * a + 0.21580376f * b;
    float m = L - 0.105561346f * a - 0.06385417f * b;
    float s = L - 0.08948418f * a - 1.2914855f * b;
    // The three sums above are cube roots of cone responses; cubing them gives the linear values
    // the next matrix turns into linear RGB. White, with L 1 and a and b 0, comes out as 1 in each
    // channel.
    l = l * l * l, m = m * m * m, s = s * s * s;
    const float R = 4.0767417f * l - 3.3077116f * m + 0.23096994f * s;
    const float G = -1.268438f * l + 2.6097574f * m - 0.34131938f * s;
    const float B = -0.0041960864f * l - 0.7034186f * m + 1.7076147f * s;
    float A = std::clamp(alpha, 0.0f, 1.0f);
    if (A != A) A = 0;
    const uint32_t ab = uint32_t(std::floor(A * 255.0f + 0.5f));
    return StyleValue::color(packColor(linearToSrgbByte(R), linearToSrgbByte(G), linearToSrgbByte(B), ab));
}

void srgbToOklab(uint32_t color, float& L, float& a, float& b) {
    // The clamp keeps a full byte from ending slightly above 1 through rounding of the scale
    // factor.
    const float r = srgbDecode(std::clamp(float(color & 0xFF) * 0.003921569f, 0.0f, 1.0f));
    const float g = srgbDecode(std::clamp(float((color >> 8) & 0xFF) * 0.003921569f, 0.0f, 1.0f));
    const float bl = srgbDecode(std::clamp(float((color >> 16) & 0xFF) * 0.003921569f, 0.0f, 1.0f));
    const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * bl);
    const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * bl);
    const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * bl);
    L = 0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s;
    a = 1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s;
    b = 0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s;
}

} // namespace qv::css
