/*
 * Reads a style image's pixel size and draws a part of the image, with the size check run first so
 * that a null or empty image never reaches the draw list.
 */
#include "audio_ui/style_image.h"

#include "render/bitmap_fragments.h"
#include "render/draw_list.h"

namespace qv {

bool styleImageSize(const BitmapFragment* image, int32_t& width, int32_t& height) {
    // Both outputs are written even when the result is false, as 0 for a null image.
    width = image ? imageWidth(image->size) : 0;
    height = image ? imageHeight(image->size) : 0;
    return width > 0 && height > 0;
}

bool drawStyleImageRegion(DrawList& list, const BitmapFragment* image, const jx::Rect& source,
                          const jx::RectF& dest, uint32_t tint, uint32_t flags) {
    int32_t iw = 0, ih = 0;
    if (!styleImageSize(image, iw, ih) || source.width <= 0 || source.height <= 0 || dest.width <= 0 ||
        dest.height <= 0)
        return false;
    list.drawImageRegion(image->imageId, dest.x, dest.y, dest.width, dest.height, float(source.x),
                         float(source.y), float(source.width), float(source.height), tint, flags);
    return true;
}

} // namespace qv
