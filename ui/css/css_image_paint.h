#pragma once
// Background images, extra background layers and the nine-slice border
// image as the box painter draws them. A fragment is either a region of
// the texture atlas, tiled with one quad per visible tile under a budget,
// or a texture of its own, repeated by the GPU through an image pattern.
#include <cstdint>

#include "base/rect.h"
#include "render/draw_commands.h"
#include "ui/style/computed_style.h"

namespace qv {
class DrawList;
class BitmapFragment;
class ImageFragmentTable;
} // namespace qv

namespace qv::css {

constexpr uint32_t kMaxAtlasTiles = 4096;
constexpr float kMaxBorderImageEdgeTiles = 512;

// The drawn size of one image tile: cover (46), contain (47), lengths or
// percentages of the box, one side keeping the aspect ratio, or the
// image's pixel size when both are auto.
void resolveBackgroundSize(uint32_t mode, float sizeX, float sizeY, bool xIsPercent, bool yIsPercent,
                           float imageWidth, float imageHeight, float boxWidth, float boxHeight, float scale,
                           float& width, float& height);

// The image stretched over (x, y, w, h), only where it meets the clip.
void drawImageClipped(DrawList& list, ImageRef id, float x, float y, float w, float h, float imageWidth,
                      float imageHeight, bool allowWhole, const jx::RectF& clip, uint32_t tint);

// Tiles an atlas region over the origin box (offsets relative to it),
// drawing only the tiles inside the clip; at most kMaxAtlasTiles.
void drawAtlasTiles(DrawList& list, ImageRef id, const jx::RectF& origin, const jx::RectF& clip,
                    float tileWidth, float tileHeight, float imageWidth, float imageHeight, float offsetX,
                    float offsetY, bool repeatX, bool repeatY, uint32_t tint);

// The background image (main true: rounded by the clip shape when it is a
// texture of its own) or one layer, with the style's size, position and
// repeat.
void paintBackgroundFragment(DrawList& list, const ComputedStyle& style, const BitmapFragment& fragment,
                             const jx::RectF& origin, const float originRadii[4], const jx::RectF& clip,
                             const float clipRadii[4], bool main, uint32_t tint, float scale);

// Border-image edges: 0 top, 1 bottom, 2 left, 3 right.
struct BorderImageFrame {
    ImageRef id = 0;
    float x = 0, y = 0, width = 0, height = 0;
    float iw = 0, ih = 0;
    int32_t slice[4] = {0, 0, 0, 0}; // top, right, bottom, left, image pixels
    int32_t widths[4] = {0, 0, 0, 0};
};
void tileBorderImageEdge(DrawList& list, const BorderImageFrame& frame, int edge, uint32_t mode, float start,
                         float length, float tileLength, float sourceStart, float sourceLength);
void warnBorderImageTileBudget();
// The tiling budgets warn once per process; tests that run again in the
// same process (a repeat) arm them afresh.
void rearmTilingWarningsForTesting();

// The style's border image; false when its fragment is missing (the
// plain borders are painted instead).
bool paintBorderImage(DrawList& list, const jx::RectF& box, const ComputedStyle& style,
                      ImageFragmentTable& images, float scale);

// The image tint of a style: its icon colour when set and visible, else
// opaque white, filtered.
uint32_t backgroundTint(const ComputedStyle& style);

} // namespace qv::css
