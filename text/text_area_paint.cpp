// Painting the text area: the visible lines in the text colour, with the
// selection behind them in the style's selection colour (the text colour
// at 30% of its alpha without one). A selection that runs past a line's end
// shows a small mark after the line, so selected line breaks are visible.
#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "render/draw_list.h"
#include "text/text_area.h"
#include "text/text_draw.h"
#include "ui/core/paint_props.h"

namespace qv {

namespace {

uint32_t selectionColour(const QVWidget& w, uint32_t textColour) {
    const uint32_t own = w.getStyleLength("--edit-selection-bg", 0);
    if (own) return own;
    const uint32_t alpha = uint32_t(std::lround(double(textColour >> 24) * 0.3));
    return (textColour & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace

void QVTextArea::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    updateFont();
    if (!text.empty()) ensureLines();
    const int32_t lh = lineHeight();
    if (!font || lh <= 0 || lines.empty()) return;
    styleTextAlign = props.textAlign;
    int32_t align = textAlign ? textAlign : styleTextAlign;
    if (overflowEllipsis && ellipsisMode == 1) align = 3;
    const int32_t contentWidth = getContentRect().width;
    const float top = float(padding[1] + verticalAlignOffset() + pendingShift - contentOffset.y);
    const int32_t first = std::max(0, (contentOffset.y - padding[1]) / lh);
    const int32_t last = std::min(visualLineCount() - 1, (contentOffset.y + rect.height) / lh + 1);
    const uint32_t selColour = selectionColour(*this, props.textColor);
    // The mark after a line whose break is selected: 0.075 of the font size, at least 1.
    const float mark = std::max(1.0f, std::round(float(font->sizeQuarters()) * 0.075f));
    TextDrawParams p;
    font->addRef();
    p.initWithFontColorFlags(font, props.textColor, 17);
    p.renderMode = renderMode;
    p.tabSize = tabSpaces;
    std::vector<float> pos;
    for (int32_t v = first; v <= last; ++v) {
        if (wrap && !windowRow(v)) continue;
        const jx::StringView t = visualLineText(v);
        const int32_t start = int32_t(t.data() - shownText().data());
        pos.assign(t.length() + 1, 0.0f);
        const float width = glyphPositions(p, t, pos.data());
        const float free = float(contentWidth) - width;
        const float shift = align == 2 ? std::round(free * 0.5f) : (align == 3 ? free : 0.0f);
        const float x = float(padding[0] - contentOffset.x) + std::max(shift, 0.0f);
        const float y = top + float(v * lh);
        const int32_t end = start + int32_t(t.length());
        if (selectionStart >= 0 && selectionEnd > selectionStart && selectionStart <= end &&
            selectionEnd >= start) {
            const int32_t a = std::max(selectionStart, start) - start;
            const int32_t b = std::min(selectionEnd, end) - start;
            float w = pos[b] - pos[a];
            if (selectionEnd > end) w += mark;
            if (w > 0) painter.fillRect(x + pos[a], y, w, float(lh), selColour);
        }
        drawText(painter, p, x, y, t);
    }
}

} // namespace qv
