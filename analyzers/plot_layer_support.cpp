/*
 * Implements the shared scaling, pointer and text helpers, which mostly accept a null owner or
 * font and then yield a neutral result.
 */
#include "analyzers/plot_layer_support.h"

#include <climits>

#include "base/font_face.h"
#include "render/draw_list.h"
#include "ui/text/text_draw.h"

namespace qv {

int32_t roundAway(double v) {
    // NaN is the one value unequal to itself. It and the range limits are handled before lround,
    // whose result could not hold them.
    if (!(v == v)) return 0;
    if (v >= double(INT32_MAX)) return INT32_MAX;
    if (v <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(std::lround(v));
}

int32_t LayerScale::lineWidth() const {
    const int32_t w = roundAway(s);
    return w < 1 ? 1 : w;
}

LayerScale layerScaleOf(const QVWidget* owner) {
    LayerScale scale;
    if (!owner) return scale;
    const DpiScale d = owner->getDpi();
    // Going from 96 to 144 gives 1.5, so px(5) rounds 7.5 to 8 and lineWidth is 2. A zero source
    // dpi leaves the scale at 1.
    if (d.from > 0) scale.s = double(d.to) / double(d.from);
    return scale;
}

bool styleGenerationChanged(const QVWaveformPlotRoot& owner, int64_t& seen, uint32_t& reads) {
    const int64_t generation = int64_t(owner.styleGeneration());
    if (generation == seen) return false;
    seen = generation;
    ++reads;
    return true;
}

bool pointerOverPlot(const QVWidget* owner, const jx::Rect& plot, WidgetPoint& at) {
    if (!owner) return false;
    const QVWidget* target = QVWidget::getPointerTarget();
    if (!target || !QVWidget::isAncestorOf(owner, target)) return false;
    // The position is written even when the plot test then fails, but stays untouched on the
    // earlier returns.
    at = owner->convertFromRoot(QVWidget::getPointerPosition());
    return plot.containsPoint(at.x, at.y);
}

void initLayerText(TextDrawParams& p, Font* font, uint32_t colour, int32_t flags) {
    if (font) font->addRef();
    p.initWithFontColorFlags(font, colour, flags);
}

TextSize measureLayerText(Font* font, const std::string& text) {
    if (!font || text.empty()) return {};
    TextDrawParams p;
    initLayerText(p, font, 0xFF000000u, kLayerTextFlags);
    jx::RectT<int32_t> box;
    TextDrawParams::measureStringRect(p, jx::StringView(text.data(), text.size()), box);
    return {box.width, box.height};
}

void drawLayerText(DrawList& list, Font* font, uint32_t colour, float x, float y, const std::string& text,
                   int32_t flags) {
    if (!font || text.empty() || !isVisibleColour(colour)) return;
    TextDrawParams p;
    initLayerText(p, font, colour, flags);
    drawText(list, p, x, y, jx::StringView(text.data(), text.size()));
}

// The caller hands over one reference. If the same font is already held, that reference is surplus
// and is dropped at once, so exactly one remains.
void HeldFont::adopt(Font* font) {
    if (font == font_) {
        if (font) font->release();
        return;
    }
    release();
    font_ = font;
}

void HeldFont::release() {
    if (font_) font_->release();
    font_ = nullptr;
}

} // namespace qv
