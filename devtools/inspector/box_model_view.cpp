#include "devtools/inspector/box_model_view.h"

#include <algorithm>
#include <cstdio>

#include "base/font_registry.h"
#include "devtools/log_view/log_view_library.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

struct Box {
    float x, y, w, h;
    Box shrunk(float dx, float dy) const { return {x + dx, y + dy, w - 2 * dx, h - 2 * dy}; }
    bool shows() const { return w > 0 && h > 0; }
};

// Ring colours (opaque), the texts' colours.
constexpr uint32_t kMarginFill = 0xFF6BB2F6u, kBorderFill = 0xFFA8D8FDu, kPaddingFill = 0xFFA0D6B7u,
                   kContentFill = 0xFFDBB38Cu;
constexpr uint32_t kOutline = 0x3C000000u, kRingText = 0xFF181414u, kLineText = 0xFF9E9696u,
                   kNoSelection = 0xFF807878u;

int32_t toDesign(int32_t v, int32_t s) {
    return s > 0 ? int32_t((int64_t(v) * 96 + s / 2) / s) : v;
}

int32_t constraintToDesign(int32_t v, int32_t s) {
    return v == 0 || v <= -5555 ? v : toDesign(v, s);
}

std::string number(int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

std::string sizeText(int32_t w, int32_t h) {
    char text[48];
    std::snprintf(text, sizeof text, "%d x %d", w, h);
    return text;
}

jx::EdgeInset unscaled(jx::EdgeInset e, DpiScale dpi) {
    int16_t v[4] = {e.left, e.top, e.right, e.bottom};
    dpi.unscaleEdges(v);
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

std::string formatRangeTriple(int32_t minimum, int32_t preferred, int32_t maximum) {
    return std::to_string(minimum) + " / " + std::to_string(preferred) + " / " +
           (maximum >= CSSBoxModelView::kUnbounded ? std::string("-") : std::to_string(maximum));
}

CSSBoxModelView::CSSBoxModelView() {
    flags |= kIgnoreInput;
}

QVID CSSBoxModelView::getCssTypeId(QVID& out) {
    out = QVID("CSSBoxModelView");
    return out;
}

jx::ImmutableString& CSSBoxModelView::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("CSSBoxModelView");
    return out;
}

void CSSBoxModelView::setWidget(QVWidget* widget) {
    margins = borders = paddings = {};
    contentWidth = contentHeight = boxWidth = boxHeight = 0;
    widthRange[0] = widthRange[1] = heightRange[0] = heightRange[1] = 0;
    widthRange[2] = heightRange[2] = kUnbounded;
    dependency = 0;
    hasWidget = widget != nullptr;
    if (widget) {
        const DpiScale dpi = widget->getDpi();
        margins = unscaled(widget->getMargins(), dpi);
        borders = unscaled(widget->getBorderInsets(), dpi);
        paddings =
            unscaled({widget->padding[0], widget->padding[1], widget->padding[2], widget->padding[3]}, dpi);
        boxWidth = dpi.unscaleLength(widget->getRect().width);
        boxHeight = dpi.unscaleLength(widget->getRect().height);
        contentWidth = boxWidth - paddings.left - paddings.right - borders.left - borders.right;
        contentHeight = boxHeight - paddings.top - paddings.bottom - borders.top - borders.bottom;
        PreferredSize size;
        {
            UIContextNestingGuard guard;
            widget->calculateLayoutConstraints(size, {30000, 30000});
        }
        const int32_t s = dpi.to;
        widthRange[0] = constraintToDesign(size.minWidth, s),
        widthRange[1] = constraintToDesign(size.prefWidth, s);
        heightRange[0] = constraintToDesign(size.minHeight, s);
        heightRange[1] = constraintToDesign(size.prefHeight, s);
        widthRange[2] = size.maxWidth < kUnbounded ? toDesign(size.maxWidth, s) : size.maxWidth;
        heightRange[2] = size.maxHeight < kUnbounded ? toDesign(size.maxHeight, s) : size.maxHeight;
        dependency = size.sizeDependency;
    }
    invalidate();
}

Font* CSSBoxModelView::labelFont() {
    const int32_t s = getDpi().to;
    const int32_t n = std::min<int64_t>((int64_t(10) * s + 48) / 96, INT32_MAX);
    if (!font_ || n != fontSize_) {
        jx::FontDescription d = getDefaultFontDescription();
        d.setSize(double(n));
        font_ = processFontRegistry().getFont(d, 7);
        fontSize_ = n;
    }
    return font_;
}

CSSBoxModelView::Measures CSSBoxModelView::measure() {
    const float k = float(getDpi().to) / 96.0f;
    Measures m;
    m.ringWidth = 16 * k, m.ringHeight = 14 * k;
    Font* font = labelFont();
    if (!font) return m;
    TextDrawParams p;
    p.initWithFontColorFlags(font, 0xFFFFFFFFu, 17);
    float th = 0;
    if (measureText(p, "0") > 0) {
        jx::RectT<int32_t> r;
        TextDrawParams::measureRect(p, 0, 0, jx::StringView("0"), r);
        th = float(r.height);
    }
    float mw = 0;
    for (const jx::EdgeInset* e : {&margins, &borders, &paddings})
        for (int16_t v : {e->left, e->top, e->right, e->bottom})
            mw = std::max(mw, measureText(p, jx::StringView(number(v))));
    const float cw = measureText(p, jx::StringView(sizeText(contentWidth, contentHeight)));
    m.ringWidth = std::max(mw + 7 * k, 16 * k);
    m.ringHeight = th + 5 * k;
    m.contentWidth = cw + 14 * k, m.contentHeight = m.ringHeight;
    m.totalWidth = 6 * m.ringWidth + m.contentWidth;
    m.totalHeight = 6 * m.ringHeight + m.contentHeight;
    return m;
}

void CSSBoxModelView::calculateContentPreferredSize(PreferredSize& out, AvailableSize /*available*/) {
    const Measures m = measure();
    const float k = float(getDpi().to) / 96.0f;
    out.minWidth = out.prefWidth = int32_t(m.totalWidth);
    out.maxWidth = kUnbounded;
    out.minHeight = out.prefHeight = out.maxHeight = int32_t(m.totalHeight + 30 * k);
    out.sizeDependency = 0;
}

std::string CSSBoxModelView::sizeLine() const {
    return "border box " + std::to_string(boxWidth) + " x " + std::to_string(boxHeight) + "   dep " +
           std::to_string(dependency);
}

std::string CSSBoxModelView::constraintLine() const {
    return "pref w " + formatRangeTriple(widthRange[0], widthRange[1], widthRange[2]) + "   h " +
           formatRangeTriple(heightRange[0], heightRange[1], heightRange[2]) + "   (min / pref / max)";
}

void CSSBoxModelView::onPaint(DrawList& painter, PaintProps& /*props*/) {
    Font* font = labelFont();
    if (!font) return;
    const float k = float(getDpi().to) / 96.0f;
    TextDrawParams lines;
    lines.initWithFontColorFlags(font, hasWidget ? kLineText : kNoSelection, 17);
    if (!hasWidget) {
        drawText(painter, lines, 4 * k, 4 * k, jx::StringView("(no selection)"));
        return;
    }
    const jx::Rect r = getContentRect();
    const Measures m = measure();
    const float x0 = float(r.x) + std::max(0.0f, (float(r.width) - m.totalWidth) / 2), y0 = float(r.y);
    const Box boxes[4] = {{x0, y0, m.totalWidth, m.totalHeight},
                          Box{x0, y0, m.totalWidth, m.totalHeight}.shrunk(m.ringWidth, m.ringHeight),
                          Box{x0, y0, m.totalWidth, m.totalHeight}.shrunk(2 * m.ringWidth, 2 * m.ringHeight),
                          Box{x0, y0, m.totalWidth, m.totalHeight}.shrunk(3 * m.ringWidth, 3 * m.ringHeight)};
    const uint32_t fills[4] = {kMarginFill, kBorderFill, kPaddingFill, kContentFill};
    const float line = std::max(k, 1.0f);
    for (int i = 0; i < 4; ++i) {
        if (!boxes[i].shows()) continue;
        painter.beginPath();
        painter.rect(boxes[i].x, boxes[i].y, boxes[i].w, boxes[i].h);
        painter.fillColor(fills[i], 4);
        if (i == 0 || i == 2)
            painter.strokeColorDashed(kOutline, line, 16, 6 * k, 0.5f, 0);
        else
            painter.strokeColor(kOutline, line, 16);
    }
    TextDrawParams names, values;
    names.initWithFontColorFlags(font, kRingText, 65);
    values.initWithFontColorFlags(font, kRingText, 66);
    const char* ringNames[3] = {"margin", "border", "padding"};
    const jx::EdgeInset* ringValues[3] = {&margins, &borders, &paddings};
    for (int i = 0; i < 3; ++i) {
        const Box& o = boxes[i];
        const Box& n = boxes[i + 1];
        if (!o.shows()) continue;
        const float ym = (o.y + n.y) / 2, cx = o.x + o.w / 2, cy = o.y + o.h / 2;
        drawText(painter, names, o.x + 5 * k, ym, jx::StringView(ringNames[i]));
        drawText(painter, values, cx, ym, jx::StringView(number(ringValues[i]->top)));
        drawText(painter, values, cx, (n.y + n.h + o.y + o.h) / 2,
                 jx::StringView(number(ringValues[i]->bottom)));
        drawText(painter, values, (o.x + n.x) / 2, cy, jx::StringView(number(ringValues[i]->left)));
        drawText(painter, values, (n.x + n.w + o.x + o.w) / 2, cy,
                 jx::StringView(number(ringValues[i]->right)));
    }
    if (boxes[3].shows())
        drawText(painter, values, boxes[3].x + boxes[3].w / 2, boxes[3].y + boxes[3].h / 2,
                 jx::StringView(sizeText(contentWidth, contentHeight)));
    const float ty = y0 + m.totalHeight + 5 * k;
    drawText(painter, lines, x0, ty, jx::StringView(sizeLine()));
    drawText(painter, lines, x0, ty + m.ringHeight, jx::StringView(constraintLine()));
}

void registerDeveloperToolWidgets(WidgetFactoryRegistry& registry) {
    if (!registry.findFactory("CSSBoxModelView"))
        registry.registerClass<CSSBoxModelView>("CSSBoxModelView", 0);
    registerLogViewWidgets(registry);
}

} // namespace qv
