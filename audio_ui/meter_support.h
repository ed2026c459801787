#pragma once
// What the kit's meters and small controls share: the style stamp that
// tells them to look their colour custom properties up again, the held
// font, and single-line text drawn at a point.
#include <cstdint>

#include "base/immutable_string.h"
#include "base/ref_count_object.h"
#include "ui/text/text_draw.h"

namespace qv {

class QVWidget;
struct PaintProps;

// The colour with its alpha byte replaced.
constexpr uint32_t withAlpha(uint32_t colour, uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// The style state the colours were last read in: the style context's
// generation and the paint properties' text and second colours.
struct KitStyleCache {
    int64_t stamp = -1;
    uint32_t text = 0, second = 0;
    // True (and the new state remembered) when any of them changed.
    bool refresh(const QVWidget& widget, const PaintProps& props);
};

using KitFont = jx::RefPtrT<Font>;

// The widget's current font, held (empty without one).
KitFont currentKitFont(QVWidget& widget);

// One line of text at (x, y) placed by the text-draw flags; nothing without a font.
void drawKitText(DrawList& list, Font* font, uint32_t colour, int32_t flags, float x, float y,
                 jx::StringView text);
// The advance of one line of text; 0 without a font.
float measureKitText(Font* font, jx::StringView text);

} // namespace qv
