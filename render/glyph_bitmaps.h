#pragma once
// Placing a rasterised glyph bitmap into the texture atlas.
#include <cstdint>

#include "base/font_face.h"
#include "render/texture_atlas.h"

namespace qv {

// Allocates a glyph region (1 pixel of padding) of width x height in the
// atlas, uploads the rows (stride in bytes, format 0 coverage or 2 RGBA) and
// stores the region in the glyph; false (the glyph untouched) when the atlas
// has no room or there is nothing to place.
bool placeGlyphBitmap(TextureAtlas& atlas, FontGlyph& glyph, uint32_t width, uint32_t height, uint32_t stride,
                      const uint8_t* pixels, uint32_t format);

} // namespace qv
