#pragma once
// The style image of a widget's current state as the kit's image-driven
// controls draw it, the one drawing path of such images (a source
// rectangle in image pixels into a destination rectangle with a tint and
// image flags: knob strips, sprite buttons, LEDs, the instrument panel's
// caps), and the kit's conversion of design lengths.
#include <cstdint>

#include "base/rect.h"
#include "render/draw_commands.h"
#include "ui/core/widget_types.h"

namespace qv {

class BitmapFragment;
class DrawList;
class QVWidget;

struct KitStyleImage {
    ImageRef image = 0;
    int32_t width = 0, height = 0;
};

// The image the widget's computed style gives for its current state; false
// when it has none or an empty one.
bool kitStyleImage(const QVWidget& widget, KitStyleImage& out);

// The pixel size of a style image; false for none or an empty one.
bool styleImageSize(const BitmapFragment* image, int32_t& width, int32_t& height);

// Draws source (image pixels) of image into dest; false when there is no
// image or either rectangle is empty.
bool drawStyleImageRegion(DrawList& list, const BitmapFragment* image, const jx::Rect& source,
                          const jx::RectF& dest, uint32_t tint, uint32_t flags);

// Design length to device pixels: (to * v + from / 2) / from clamped to
// +-32767; unset lengths and 0 stay as they are.
int32_t scaleDesignLength(DpiScale dpi, int32_t v);

} // namespace qv
