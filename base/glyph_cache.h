#pragma once
// The glyph cache of a sized font as the drawing code uses it: one entry
// per glyph index saying where the glyph's bitmap lies in the texture atlas
// (and at which atlas generation it was placed there), where it sits
// relative to the pen and whether it has been rasterised, and the bitmap a
// rasteriser hands over for the atlas upload.
#include <cstdint>
#include <vector>

namespace qv {

struct GlyphCacheEntry {
    static constexpr uint16_t kNoRegion = 0x8000;   // bit 15 of the region word
    static constexpr uint16_t kRasterised = 0x8000; // height word
    static constexpr uint16_t kColour = 0x4000;     // height word: drawn untinted
    static constexpr uint16_t kSizeMask = 0x3FFF;
    static constexpr uint16_t kNoBitmap = 0x1;   // state
    static constexpr uint16_t kBakeQueued = 0x2; // state

    uint16_t region = kNoRegion;
    int16_t offsetX = 0; // pen position to the bitmap's top-left
    int16_t offsetY = 0;
    uint16_t stamp = 0; // atlas generation the region belongs to
    uint16_t widthWord = 0;
    uint16_t heightWord = 0;
    uint16_t state = 0;

    bool hasRegion() const { return (region & kNoRegion) == 0; }
    bool rasterised() const { return (heightWord & kRasterised) != 0; }
    bool colour() const { return (heightWord & kColour) != 0; }
    uint16_t width() const { return widthWord & kSizeMask; }
    uint16_t height() const { return heightWord & kSizeMask; }
};

// A rasterised glyph: rows of pixels in a source format of
// TextureAtlas::uploadRegion (0 coverage, 1 RGB, 2 RGBA, 3 BGRA).
struct GlyphBitmap {
    std::vector<uint8_t> pixels;
    int32_t rowStride = 0;
    uint32_t format = 0;
    bool colour = false;
};

} // namespace qv
