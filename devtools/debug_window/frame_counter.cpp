#include "devtools/debug_window/frame_counter.h"

#include <algorithm>
#include <cstdio>

#include "base/c_numbers.h"
#include "base/font_face.h"
#include "render/draw_list.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget.h"
#include "ui/text/text_draw.h"

namespace qv {

void formatFrameCounter(char (&text)[32], const FrameCounterFigures& figures) {
    if (figures.continuousRepaint)
        jx::snprintfC(text, sizeof text, "fps %.1f\t (%.2f ms)", double(figures.fps),
                      figures.frameDelta * 1000.0);
    else
        snprintf(text, sizeof text, "%d", int32_t(figures.frameNumber) % 10);
}

void drawFrameCounter(DrawList& list, QVWidget* root, int32_t corner, int32_t insetX, int32_t insetY,
                      const FrameCounterFigures& figures) {
    if (!root) return;
    Font* font = root->getFont();
    if (!font) return;
    char text[32];
    formatFrameCounter(text, figures);
    const DpiScale dpi = root->getDpi();
    const int32_t p = std::max((int32_t(dpi.to) + 48) / 96, 1);
    const int32_t ix = dpi.scaleLength(insetX), iy = dpi.scaleLength(insetY);
    TextDrawParams params;
    params.initWithFontColorFlags(font, 0xFFFFFFFFu, 17);
    jx::RectT<int32_t> box;
    TextDrawParams::measureRect(params, 0, 0, jx::StringView(text), box);
    box.width += 2 * p;
    box.height += 2 * p;
    const jx::Rect& r = root->getRect();
    const bool right = corner == 1 || corner == 3, bottom = corner == 2 || corner == 3;
    box.x = right ? r.width - box.width - ix : ix;
    box.y = bottom ? r.height - box.height - iy : iy;
    list.fillRectInt(box, 0x96000000u);
    drawText(list, params, float(box.x + p), float(box.y + p), jx::StringView(text));
}

void paintFrameCounterOverlay(DrawList& list, Viewport& viewport, int32_t corner, int32_t insetX,
                              int32_t insetY, const FrameCounterFigures& figures) {
    drawFrameCounter(list, viewport.root, corner, insetX, insetY, figures);
}

} // namespace qv
