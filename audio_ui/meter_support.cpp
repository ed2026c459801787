/*
 * Gives the kit's meters a check for whether their cached colours are stale, an owned font handle,
 * and text drawing and measuring that tolerate a null font.
 */
#include "audio_ui/meter_support.h"

#include "ui/core/widget.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_context.h"

namespace qv {

bool KitStyleCache::refresh(const QVWidget& widget, const PaintProps& props) {
    const StyleContext* context = widget.styleNode.styleContext;
    // Without a style context the generation counts as 0, which still differs from the initial
    // stamp of -1, so the first call reports a change.
    const int64_t now = context ? int64_t(context->generation) : 0;
    if (now == stamp && props.textColor == text && props.secondColor == second) return false;
    stamp = now;
    text = props.textColor;
    second = props.secondColor;
    return true;
}

KitFont currentKitFont(QVWidget& widget) {
    Font* font = widget.getFont();
    KitFont held(font);
    // The holder takes the font before this reference is given back, so the font stays alive
    // across the hand-over.
    if (font) font->release();
    return held;
}

void drawKitText(DrawList& list, Font* font, uint32_t colour, int32_t flags, float x, float y,
                 jx::StringView text) {
    if (!font || text.empty()) return;
    TextDrawParams p;
    p.initWithFont2(font);
    p.colour = colour;
    p.flags = flags;
    drawText(list, p, x, y, text);
}

float measureKitText(Font* font, jx::StringView text) {
    if (!font) return 0;
    TextDrawParams p;
    p.initWithFont2(font);
    p.flags = 17;
    return measureText(p, text);
}

} // namespace qv
