#pragma once
// Colour arithmetic of the box painter: a style's colour filter functions
// and the background blend modes. Colours are u32 with red in the lowest
// byte, then green, blue and alpha in the top byte.
#include <cstdint>
#include <vector>

#include "ui/style/computed_style.h"

namespace qv::css {

// Blend mode ids, four bits each in ComputedStyle::backgroundBlendModes.
enum : uint8_t {
    kBlendNormal = 0,
    kBlendMultiply = 1,
    kBlendScreen = 2,
    kBlendOverlay = 3,
    kBlendDarken = 4,
    kBlendLighten = 5,
    kBlendColorDodge = 6,
    kBlendColorBurn = 7,
    kBlendHardLight = 8,
    kBlendSoftLight = 9,
    kBlendDifference = 10,
    kBlendExclusion = 11,
    kBlendHue = 12,
    kBlendSaturation = 13,
    kBlendColor = 14,
    kBlendLuminosity = 15,
};

// The style's filter functions applied in order; unknown kinds are skipped.
uint32_t applyFilterFunctions(uint32_t colour, const FilterFunction* functions, uint32_t count);
// A colour through the style's filters, or unchanged without any.
inline uint32_t filteredColor(const ComputedStyle& s, uint32_t colour) {
    return s.filterFunctionCount ? applyFilterFunctions(colour, s.filterFunctions, s.filterFunctionCount)
                                 : colour;
}

// Separable modes 1 to 11 on one channel in 0..1 (other modes: the source).
float blendChannel(uint32_t mode, float backdrop, float source);
struct RGBf {
    float r, g, b;
};
// Non-separable modes 12 to 15 (other modes: the source).
RGBf blendNonSeparable(uint32_t mode, RGBf backdrop, RGBf source);
RGBf setLuminosity(RGBf c, float lum);

// The source pixel blended onto the backdrop and composited source-over;
// the result is not premultiplied.
uint32_t blendPixel(uint32_t mode, uint32_t backdrop, uint32_t source, bool sourceIsNormal);

// Mixes one value into a cache key (the blended-background and blended-stop keys).
inline uint32_t mixCacheKey(uint32_t v, uint32_t value) {
    const uint32_t t = v ^ 0x811c9dc5u;
    return v ^ (value + 0x9e3779b9u + (t << 6) + (t >> 2));
}

// The style's gradient stops blended with its background colour by the
// main layer's blend mode, resampled (16 stops per pair for linear
// gradients, at most 128 in all); cached per distinct stop set. Null
// without a gradient or a blend mode.
const GradientStop* blendGradientStops(const ComputedStyle& style, uint32_t& count);

// One layer of a blended background: pixels of width × height and its mode.
struct BlendLayer {
    const uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    uint32_t mode = kBlendNormal;
};
// Composites the layers (bottom first) over the background colour into a
// buffer of at most 512 × 512. Tiling axes follow the repeat mode when the
// size is auto; stretching otherwise, or when the tiles' common period is
// too large.
bool compositeLayers(const ComputedStyle& style, const BlendLayer* layers, uint32_t count,
                     std::vector<uint32_t>& out, int32_t& width, int32_t& height);

} // namespace qv::css
