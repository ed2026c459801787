// The selector's look: a CSS box per cell from the style-only
// "QVSelectorOption" elements, with the option's image or its label, and
// the label size fitted to the cells.
#include <algorithm>
#include <cmath>

#include "audio_ui/selector.h"
#include "base/font_registry.h"
#include "render/bitmap_fragments.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/style/css_box_painter.h"
#include "ui/style/paint_props.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr uint32_t kHoveredState = 0x4000;
constexpr int32_t kMeasureFlags = 17;
constexpr int32_t kLabelFlags = 66;
const char* const kOptionClasses[3] = {"", "selected", "previous"};

} // namespace

// ---- style-only option elements ----

bool SelectorOptionStyle::setUp(QVWidget& owner, const char* className) {
    release();
    StyleContext* context = owner.styleNode.styleContext;
    if (!context) return false;
    node_ = CssNode{};
    node_.owner = &owner;
    node_.cssTypeId = QVID("QVSelectorOption");
    if (className && *className) node_.textClassIds[0] = QVID(className);
    node_.parentNode = &owner.styleNode;
    node_.styleContext = context;
    context->addRef();
    context_ = context;
    return true;
}

const css::ComputedStyle* SelectorOptionStyle::styleFor(uint32_t state) {
    if (!context_ || !node_.owner) return nullptr;
    context_->updateWidgetStyle(node_, node_.owner->getComputedStyle());
    return node_.styleVariants ? node_.styleVariants->computedStyleFor(state) : nullptr;
}

ImageFragmentTable* SelectorOptionStyle::images() const {
    return node_.styleVariants ? node_.styleVariants->images : nullptr;
}

void SelectorOptionStyle::release() {
    if (!context_) return;
    context_->releaseWidgetStyle(node_);
    context_->release();
    context_ = nullptr;
}

// ---- fonts and fitting ----

Font* widgetFontAtSize(QVWidget& widget, float size) {
    if (Font* current = widget.getFont()) current->release(); // resolves the font description
    jx::FontDescription d = widget.resolvedFont;
    d.setSizeQuarters(uint32_t(std::lround(std::clamp(size, 1.0f, 1000.0f) * 4.0f)));
    FontRegistry* registry = QVWidget::fontRegistrySource ? QVWidget::fontRegistrySource() : nullptr;
    if (!registry)
        if (WidgetContext* c = WidgetContext::current()) registry = c->fontRegistry;
    return (registry ? registry : &processFontRegistry())->getFont(d, 7);
}

Font* QVSelector::labelFont(float size) {
    return widgetFontAtSize(*this, size);
}

void QVSelector::fitFontSize() {
    if (fontSize_ > 0) {
        optionFontSize_ = fontSize_;
        return;
    }
    const SelectorGrid g = grid();
    const jx::Rect c = getContentRect();
    const int32_t inset = gridInset(), gw = c.width - 2 * inset, gh = c.height - 2 * inset;
    if (g.count == 0 || gw <= 1 || gh <= 1) return;
    const float availableW = float(gw) / float(g.columns) - 6.0f,
                availableH = float(gh) / float(g.rows) - 4.0f;
    if (availableW < 1 || availableH < 1) {
        optionFontSize_ = 6;
        return;
    }
    Font* font = labelFont(64);
    if (!font) return;
    TextDrawParams p;
    p.initWithFont(font, kMeasureFlags);
    float widest = 1;
    for (const jx::ImmutableString& label : options_) widest = std::max(widest, measureText(p, label.sv()));
    optionFontSize_ = std::clamp(std::min(availableW * 64.0f / widest, availableH * 0.78f), 5.0f, 22.0f);
}

void QVSelector::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    fitFontSize();
}

// ---- painting ----

bool QVSelector::drawOptionImage(QVWidget& widget, DrawList& list, const jx::ImmutableString& name,
                                 const jx::Rect& r, uint32_t tint, int32_t dpi) {
    if (name.empty() || r.width <= 0 || r.height <= 0) return false;
    StyleContext* context = widget.styleNode.styleContext;
    ImageFragmentTable* table = context ? context->imageTable() : nullptr;
    if (!table) return false;
    const uint16_t resolution = uint16_t(std::clamp(dpi > 0 ? dpi : 96, 1, 65535));
    BitmapFragment* f = table->getOrDecodeFile(QVID(name).value, name.sv(), resolution, 0);
    if (!f) return false;
    const int32_t iw = imageWidth(f->size), ih = imageHeight(f->size);
    if (iw <= 0 || ih <= 0) return false;
    const float scale = std::min(float(r.width) / float(iw), float(r.height) / float(ih));
    const float w = float(iw) * scale, h = float(ih) * scale;
    list.drawImage(f->imageId, float(r.x) + (float(r.width) - w) * 0.5f,
                   float(r.y) + (float(r.height) - h) * 0.5f, w, h, tint, 0);
    return true;
}

void QVSelector::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    if (options_.empty()) return;
    // Set up once a style context is there, and again when it changed.
    for (int32_t i = 0; i < 3; ++i)
        if (optionStyles_[i].context() != styleNode.styleContext)
            optionStyles_[i].setUp(*this, kOptionClasses[i]);
    const uint32_t base = props.textColor ? props.textColor : 0xFFFFFFFFu;
    Font* font = labelFont(optionFontSize_);
    TextDrawParams label;
    label.initWithFontColorFlags(font, base, kLabelFlags);
    const SelectorGrid g = grid();
    const jx::Rect c = getContentRect();
    const int32_t inset = gridInset();
    const float cw = float(c.width - 2 * inset) / float(g.columns),
                ch = float(c.height - 2 * inset) / float(g.rows);
    const int32_t dpi = int32_t(std::lround(getScale() * 96.0f));
    for (int32_t i = 0; i < optionCount(); ++i) {
        const int32_t record = i == selectedIndex_ ? 1 : i == previousSelected_ ? 2 : 0;
        const css::ComputedStyle* style =
            optionStyles_[record].styleFor(i == hoveredIndex_ ? kHoveredState : 0);
        const jx::Rect cell = cellRect(i);
        if (style)
            css::paintCSSBox(painter, {cell.x + 2, cell.y + 2, cell.width - 4, cell.height - 4}, *style, 0,
                             optionStyles_[record].images(), getScale());
        label.colour = style && style->colorSpecified ? style->color : base;
        const jx::Rect image{cell.x + 4, cell.y + 3, cell.width - 8, cell.height - 6};
        if (!optionImage(i).empty() &&
            drawOptionImage(*this, painter, optionImage(i), image, 0xFFFFFFFFu, dpi))
            continue;
        if (!font) continue;
        const float x = float(c.x + inset) + (float(g.columnOf(i)) + 0.5f) * cw;
        const float y = float(c.y + inset) + (float(g.rowOf(i)) + 0.5f) * ch;
        drawText(painter, label, x, y, options_[size_t(i)].sv());
    }
}

QVSelector::~QVSelector() {
    for (SelectorOptionStyle& s : optionStyles_) s.release();
}

} // namespace qv
