#pragma once
// The style image of a widget's current state as the kit's image-driven
// controls draw it, and the kit's conversion of design lengths.
#include <cstdint>

#include "render/draw_commands.h"
#include "ui/core/widget_types.h"

namespace qv {

class QVWidget;

struct KitStyleImage {
    ImageRef image = 0;
    int32_t width = 0, height = 0;
};

// The image the widget's computed style gives for its current state; false
// when it has none. The widget core does not expose state images yet, so
// this answers false and the controls take their image-less paths.
bool kitStyleImage(const QVWidget& widget, KitStyleImage& out);

// Design length to device pixels: (to * v + from / 2) / from clamped to
// +-32767; unset lengths and 0 stay as they are.
int32_t scaleDesignLength(DpiScale dpi, int32_t v);

} // namespace qv
