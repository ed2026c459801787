/*
 * Reads the size of a style image, draws a region of it and scales design lengths; the image
 * functions rely on styleImageSize to reject a null or empty image before they touch its id.
 */
#include "audio_ui/kit_style_image.h"

#include <algorithm>

#include "render/bitmap_fragments.h"
#include "render/draw_list.h"
#include "ui/core/widget.h"

namespace qv {

bool kitStyleImage(const QVWidget& widget, KitStyleImage& out) {
    // Cleared first, so the image id is 0 whenever the result is false.
    out = {};
    const BitmapFragment* image = widget.getStyleImage();
    if (!styleImageSize(image, out.width, out.height)) return false;
    out.image = image->imageId;
    return true;
}

bool styleImageSize(const BitmapFragment* image, int32_t& width, int32_t& height) {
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

int32_t scaleDesignLength(DpiScale dpi, int32_t v) {
    if (v <= kUnsetLength || v == 0 || dpi.from == 0) return v;
    // Adding half the divisor rounds to nearest: 5 at 144/96 is (720 + 48) / 96 = 8. The 64-bit
    // product cannot overflow before the clamp.
    const int64_t scaled = (int64_t(dpi.to) * v + dpi.from / 2) / dpi.from;
    return int32_t(std::clamp<int64_t>(scaled, -32767, 32767));
}

} // namespace qv
