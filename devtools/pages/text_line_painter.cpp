#include "devtools/pages/text_line_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/c_numbers.h"
#include "base/font_face.h"
#include "base/font_registry.h"
#include "render/draw_list.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr size_t kRoom = 2048;

int32_t roundHalfAway(float v) {
    return int32_t(std::lround(v));
}

FontRegistry* registryOfWidgets() {
    if (QVWidget::fontRegistrySource) return QVWidget::fontRegistrySource();
    WidgetContext* context = WidgetContext::current();
    return context ? context->fontRegistry : nullptr;
}

// A padding scaled from design to device pixels (rounded half up).
int32_t scaledPadding(int32_t value, DpiScale dpi) {
    if (dpi.from == dpi.to || dpi.from == 0) return value;
    return (value * dpi.to + dpi.from / 2) / dpi.from;
}

void sortedUnique(jx::BlockAllocVector<int32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

} // namespace

void decomposeRectUnion(const jx::RectT<int32_t>* boxes, size_t count,
                        jx::BlockAllocVector<jx::RectT<int32_t>>& out) {
    out.clear();
    jx::BlockAllocVector<int32_t> xs, ys;
    xs.reserve(count * 2);
    ys.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        xs.push_back(boxes[i].x);
        xs.push_back(boxes[i].x + boxes[i].width);
        ys.push_back(boxes[i].y);
        ys.push_back(boxes[i].y + boxes[i].height);
    }
    sortedUnique(xs);
    sortedUnique(ys);
    if (xs.size() < 2 || ys.size() < 2) return;
    out.reserve((xs.size() - 1) * (ys.size() - 1));
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int32_t cx = xs[i] + (xs[i + 1] - xs[i]) / 2;
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const int32_t cy = ys[j] + (ys[j + 1] - ys[j]) / 2;
            const bool inside = std::any_of(boxes, boxes + count, [&](const jx::RectT<int32_t>& b) {
                return cx >= b.x && cx <= b.x + b.width && cy >= b.y && cy <= b.y + b.height;
            });
            if (inside) out.push_back({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]});
        }
    }
}

TextLinePainter::TextLinePainter(DrawList& list, QVWidget* widget) : list_(list) {
    lines_.reserve(kRoom);
    boxes_.reserve(kRoom);
    if (widget) {
        contentRect = widget->getContentRect();
        dpi = widget->getDpi();
    }
    if (FontRegistry* registry = registryOfWidgets()) {
        jx::FontDescription d = registry->defaultMonospaceScaled(uint32_t(dpi.to) << 16 | dpi.from);
        d.fillDefaults();
        font_ = registry->getFont(d, FontRegistry::kCreate);
    }
}

TextLinePainter::~TextLinePainter() {
    flush();
    if (font_) font_->release();
}

void TextLinePainter::print(const char* format, ...) {
    if (!font_) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = jx::vsnprintfC(buffer, sizeof buffer, format, args);
    va_end(args);
    Line line;
    if (n >= 0) line.text.assign(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
    const int32_t height = roundHalfAway(font_->lineHeight());
    line.x = originX + cursorX;
    line.y = originY + cursorY;
    if (backgroundColour >> 24) {
        TextDrawParams params;
        params.initWithFont2(font_);
        const int32_t width =
            roundHalfAway(measureText(params, jx::StringView(line.text.data(), line.text.size())));
        const int32_t padX = scaledPadding(5, dpi), padY = scaledPadding(2, dpi);
        boxes_.push_back({line.x - padX, line.y - padY, width + 2 * padX, height + 2 * padY});
    }
    lines_.push_back(std::move(line));
    cursorX = 0;
    cursorY += height;
}

void TextLinePainter::flush() {
    if (lines_.empty()) {
        boxes_.clear();
        return;
    }
    int32_t shiftX = 0, shiftY = 0;
    if (anchor != 0 && !boxes_.empty()) {
        int32_t right = INT32_MIN, bottom = INT32_MIN;
        for (const auto& b : boxes_) {
            right = std::max(right, b.x + b.width);
            bottom = std::max(bottom, b.y + b.height);
        }
        if (anchor == 1 || anchor == 3) shiftX = contentRect.width - marginX - right;
        if (anchor == 2 || anchor == 3) shiftY = contentRect.height - marginY - bottom;
    }
    const int32_t ox = contentRect.x + shiftX, oy = contentRect.y + shiftY;
    if (clip) {
        list_.save();
        list_.clipRectInt(contentRect);
    }
    if (!boxes_.empty()) {
        jx::BlockAllocVector<jx::RectT<int32_t>> cells;
        decomposeRectUnion(boxes_.data(), boxes_.size(), cells);
        for (const auto& c : cells)
            list_.fillRectInt({c.x + ox, c.y + oy, c.width, c.height}, backgroundColour);
        boxes_.clear();
    }
    TextDrawParams params;
    font_->addRef();
    params.initWithFontColorFlags(font_, textColour, 17);
    for (const Line& line : lines_)
        drawText(list_, params, float(ox + line.x), float(oy + line.y),
                 jx::StringView(line.text.data(), line.text.size()));
    lines_.clear();
    if (clip) list_.restore();
}

} // namespace qv
