#include "ui/text/text_area.h"

#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr int32_t kMeasuredAtOnce = 10;
constexpr int32_t kMeasureMargin = 5;

} // namespace

QVTextArea::QVTextArea() = default;

QVID QVTextArea::getCssTypeId(QVID& out) {
    out = QVID("QVTextArea");
    return out;
}

jx::ImmutableString& QVTextArea::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVTextArea");
    return out;
}

QVTextArea::~QVTextArea() {
    dropVariantFonts();
    contextHighlight.dropFont();
    if (font) font->release();
    font = nullptr;
    leaveArea();
}

// ---- lines ----

void QVTextArea::initDrawParams(TextDrawParams& p) const {
    if (!font) return;
    font->addRef();
    p.initWithFont(font, 17);
    p.renderMode = renderMode;
    p.tabSize = tabSpaces;
}

int32_t QVTextArea::lineHeight() const {
    return font ? int32_t(std::lround(font->scaledLineHeight(lineHeightFactor))) : 0;
}

jx::StringView QVTextArea::lineText(int32_t i) const {
    const int32_t n = int32_t(lines.size());
    if (i < 0 || i >= n) return {};
    const jx::StringView t = shownText();
    int32_t start = lines[i].start;
    int32_t end = i + 1 < n ? lines[i + 1].start : int32_t(t.length());
    if (end > start && t[end - 1] == '\n') --end;
    if (end > start && t[end - 1] == '\r') --end;
    return jx::StringView(t.data() + start, size_t(end - start));
}

int32_t QVTextArea::locateOffset(int32_t offset) {
    if (lines.empty() || textLength() == 0) return -1;
    offset = std::clamp(offset, 0, textLength());
    auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                               [](int32_t o, const TextAreaLine& l) { return o < l.start; });
    const int32_t line = int32_t(it - lines.begin()) - 1;
    if (!wrap) return line;
    if (!font || wrapWidth == 0) return -1;
    std::vector<TextAreaVisualLine> rows;
    wrapLineRows(line, rows);
    int32_t row = 0;
    for (int32_t k = 0; k < int32_t(rows.size()); ++k)
        if (rows[size_t(k)].start <= offset) row = k;
    return lineCounts.prefix(line) + row;
}

void QVTextArea::splitLines() {
    const jx::StringView t = shownText();
    const int32_t n = int32_t(t.length());
    if (n == 0) return;
    lines.push_back({});
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (t[i] == '\n') {
            lines.push_back({i + 1});
        } else if (t[i] == '\r') {
            if (t[i + 1] != '\n') {
                lines.push_back({i + 1});
            } else {
                if (i + 2 < n) lines.push_back({i + 2});
                ++i;
            }
        }
    }
    maxLineWidth = 0;
    widestGlyphCount = 0;
    measuredCount = 0;
    wrapWidth = 0;
    topLine = topLineRowsBefore = 0;
    visualLines.clear();
    lineCounts.reset(int32_t(lines.size()));
    measureRange(0, std::min(kMeasuredAtOnce, int32_t(lines.size())) - 1);
}

void QVTextArea::measureRange(int32_t first, int32_t last) {
    if (!font) return;
    for (int32_t i = std::max(first, 0); i <= last && i < int32_t(lines.size()); ++i) measureLine(i);
}

void QVTextArea::measureLine(int32_t i) {
    if (!font || i < 0 || i >= int32_t(lines.size()) || lines[i].width > 0) return;
    TextDrawParams p;
    initDrawParams(p);
    int32_t glyphs = 0;
    const float w = measureTextUnits(p, lineText(i), &glyphs);
    lines[i].width = std::max(w, 0.001f);
    ++measuredCount;
    if (12.0f * maxLineWidth + 0.25f * float(widestGlyphCount) < 12.0f * w + 0.25f * float(glyphs))
        widestGlyphCount = glyphs;
    maxLineWidth = std::max(maxLineWidth, w);
}

void QVTextArea::ensureLines() {
    if (lines.empty()) {
        splitLines();
        return;
    }
    if (measuredCount == 0) measureRange(0, std::min(kMeasuredAtOnce, int32_t(lines.size())) - 1);
}

void QVTextArea::measureVisibleLines() {
    // Without a font there is no line height: nothing is measured.
    const int32_t lh = lineHeight();
    if (lh <= 0 || lines.empty()) return;
    const float oldMax = maxLineWidth;
    const int32_t oldGlyphs = widestGlyphCount;
    const int32_t first = std::max((viewRect.y - padding[1]) / lh, 0);
    topLine = topLineRowsBefore = first;
    const int32_t last = std::min((viewRect.y - padding[1] + viewRect.height) / lh + kMeasureMargin,
                                  int32_t(lines.size()) - 1);
    measureRange(first - kMeasureMargin, last);
    if (std::lround((maxLineWidth - oldMax) * font->scale()) != 0 || widestGlyphCount != oldGlyphs)
        invalidateLayout(3, true);
}

void QVTextArea::resetMeasurements() {
    maxLineWidth = 0;
    widestGlyphCount = 0;
    if (!measuredCount) return;
    measuredCount = 0;
    for (TextAreaLine& l : lines) l.width = 0, l.wrapKey = 0;
}

// ---- sizes ----

WidgetSize QVTextArea::contentSize() const {
    if (!font) return {};
    int32_t w = int32_t(std::ceil(maxLineWidth * font->scale() + 0.25f * float(widestGlyphCount)));
    if (wrap && wrapWidth > 0) w = std::min(w, wrapWidth);
    return {w, lineHeight() * visualLineCount()};
}

WidgetSize QVTextArea::contentSizeWithPadding() const {
    const WidgetSize s = contentSize();
    return {s.width + padding[0] + padding[2], s.height + padding[1] + padding[3]};
}

int32_t QVTextArea::verticalAlignOffset() const {
    if (verticalAlign != 2 && verticalAlign != 3) return 0;
    const int32_t b = rect.height - visualLineCount() * lineHeight() - padding[3] - padding[1];
    if (b <= 0) return 0;
    return verticalAlign == 3 ? b : b / 2;
}

void QVTextArea::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    updateFont();
    if (!text.empty()) ensureLines();
    out = PreferredSize{};
    out.maxWidth = out.maxHeight = 10000;
    if (!font) return;
    const int32_t lh = lineHeight();
    if (textLength() == 0 || lines.empty()) {
        out.minHeight = out.prefHeight = lh;
        return;
    }
    int32_t w = int32_t(std::ceil(maxLineWidth * font->scale() + 0.25f * float(widestGlyphCount)));
    int32_t rows = int32_t(lines.size());
    if (wrap) {
        const int32_t avail = int32_t(available.width) - padding[0] - padding[2];
        if (visualLines.empty() || wrapWidth != avail || (viewRect.width < 1 && available.width > 0))
            updateWrapWindow(viewRect.x, viewRect.y, avail, viewRect.height);
        w = std::min(w, std::max(avail, 0));
        rows = visualLineCount();
    }
    const int32_t h = lh * rows;
    out.minWidth = squeezable ? 0 : w;
    out.prefWidth = w;
    out.maxWidth = std::max(w, 10000);
    out.minHeight = out.prefHeight = h;
    out.maxHeight = ((flags >> 26) & 3) == 3 ? std::max(h, 10000) : h;
    out.sizeDependency = wrap ? 2 : 0;
}

// ---- fonts ----

void QVTextArea::updateFont() {
    const int32_t mode = getTextRenderMode();
    if (mode != renderMode) setRenderMode(mode);
    // The widget core clears its resolved mark when the style's font (an
    // ancestor's class) or the scale changes: the area then asks again, or
    // it would keep the font it first had.
    if (fontInitialised && (flags & kFontResolved)) return;
    if (Font* f = getFont()) setFont(f, false);
}

void QVTextArea::setRenderMode(int32_t mode) {
    if (mode == renderMode) return;
    renderMode = mode;
    resetMeasurements();
    invalidateLayout(3, true);
}

void QVTextArea::setFont(Font* newFont, bool scroll) {
    fontInitialised = 1;
    if (newFont == font) {
        if (newFont) newFont->release();
        return;
    }
    const int32_t oldLineHeight = lineHeight();
    if (!font || !newFont || font->face() != newFont->face()) resetMeasurements();
    wrapWidth = 0;
    contextHighlight.dropFont();
    dropVariantFonts();
    if (font) font->release();
    font = newFont;
    if (font) keepTopLineOnLineHeight(oldLineHeight, scroll);
}

void QVTextArea::onFontChanged() {
    QVWidget::onFontChanged();
    Font* f = getFont();
    if (f == font) {
        if (f) f->release();
        return;
    }
    if (!text.empty()) invalidateLayout(3, true);
    setFont(f, true);
}

void QVTextArea::keepTopLineOnLineHeight(int32_t a, bool scroll) {
    const int32_t d = lineHeight();
    const int32_t top = padding[1];
    if (a <= 0 || viewRect.y <= top || viewRect.height <= 0 || d <= 0 || d == a) return;
    const int32_t y = viewRect.y;
    const int64_t rel = y - top;
    const int32_t moved = int32_t(top + int64_t(d) * (rel / a) + (rel % a) * d / a);
    viewRect.y = moved;
    wrapWidth = 0;
    if (!scroll || moved == y) return;
    const WidgetPoint rest = scrollChainBy(moved - y);
    viewRect.x -= rest.x;
    viewRect.y -= rest.y;
}

WidgetPoint QVTextArea::scrollChainBy(int32_t dy) {
    // An ancestor that scrolls by rows of its own (a tree or virtual list)
    // may take the whole delta first.
    return QVWidget::applyScrollDelta(this, 0, dy);
}

// ---- text ----

void QVTextArea::clearTextState() {
    lines.clear();
    visualLines.clear();
    lineCounts.reset(0);
    measuredCount = 0;
    wrapWidth = 0;
    maxLineWidth = 0;
    widestGlyphCount = 0;
    topLine = topLineRowsBefore = 0;
    selectionStart = selectionEnd = -1;
    anchorStart = anchorEnd = -1;
    pointerSelecting = 0;
    contextHighlight.reset();
}

void QVTextArea::reparseText(bool dropFonts) {
    if (dropFonts) dropVariantFonts();
    displayText.clear();
    formattedRuns.clear();
    if (textFormat != kTextFormatNone) {
        jx::StringBuilder built;
        if (parseFormattedText(textFormat, text, built, formattedRuns)) displayText = built.take();
    }
    clearTextState();
}

void QVTextArea::setText(const jx::ImmutableString& newText) {
    if (newText.empty() && text.empty()) return;
    text = newText;
    reparseText(false);
    invalidateLayout(3, true);
}

// ---- layout ----

void QVTextArea::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    viewRect = {rect.x + contentOffset.x, rect.y + contentOffset.y, rect.width, rect.height};
    if (pointerSelecting && QVWidget::getCapturedWidget() == this) {
        autoscrollSelection();
        invalidateLayout(1, false);
    }
    if (pendingShift) {
        pendingShift = 0;
        invalidate();
    }
    if (textSelect && useSelectArea) attachToOpenArea();
    if (!text.empty() && viewRect.height > 0) {
        const int32_t old = visualLineCount();
        const int32_t oldY = viewRect.y;
        updateFont();
        ensureLines();
        if (wrap)
            layoutWrapped();
        else if (measuredCount < int32_t(lines.size()))
            measureVisibleLines();
        if (visualLineCount() != old) invalidateLayout(3, true);
        // Anchoring moved the view: the scroll containers follow.
        if (viewRect.y != oldY) {
            const WidgetPoint rest = scrollChainBy(viewRect.y - oldY);
            viewRect.x -= rest.x;
            viewRect.y -= rest.y;
        }
    }
    if (pointerSelecting) {
        if (!textSelect || anchorStart < 0) {
            pointerSelecting = 0;
        } else {
            WidgetPoint p = convertFromRoot(QVWidget::getPointerPosition());
            p.x = std::clamp(p.x + contentOffset.x, viewRect.x, viewRect.x + std::max(viewRect.width - 1, 0));
            p.y =
                std::clamp(p.y + contentOffset.y, viewRect.y, viewRect.y + std::max(viewRect.height - 1, 0));
            int32_t line = -1;
            const int32_t o = offsetAtPoint(p, line);
            if (o >= 0) setSelection(std::min(o, anchorStart), std::max(anchorEnd, o));
        }
    }
    QVWidget::layoutChildren(context, force, underTransform);
}

void QVTextArea::onResized(WidgetSize oldSize) {
    if (pendingShift) {
        scrollChainBy(pendingShift);
        pendingShift = 0;
    }
    if (!text.empty() && wrap && rect.width != oldSize.width) invalidateLayout(3, true);
    QVWidget::onResized(oldSize);
}

// ---- points and offsets ----

int32_t QVTextArea::offsetAtPoint(WidgetPoint p, int32_t& line) {
    line = -1;
    const int32_t lh = lineHeight();
    if (textLength() == 0 || !font || lh <= 0 || visualLineCount() == 0) return -1;
    const int32_t v = std::clamp((p.y - padding[1] - verticalAlignOffset()) / lh, 0, visualLineCount() - 1);
    line = v;
    if (wrap && !windowRow(v)) return -1;
    const jx::StringView t = visualLineText(v);
    const int32_t start = int32_t(t.data() - shownText().data());
    const float x = float(p.x - padding[0]);
    if (x < 0) return start;
    const int32_t n = int32_t(t.length());
    std::vector<float> pos(size_t(n) + 1, 0.0f);
    TextDrawParams params;
    initDrawParams(params);
    const float total = glyphPositions(params, t, pos.data());
    if (total < x) return start + n;
    int32_t i = 1;
    while (i < n && x > pos[i]) ++i;
    const float l = pos[i - 1];
    int32_t j = i;
    while (j <= n && pos[j] == l) ++j;
    if (j <= n && std::round(pos[j]) - x < x - std::round(l)) return start + j;
    int32_t k = i - 1;
    while (k > 0 && pos[k - 1] == l) --k;
    return start + k;
}

bool QVTextArea::isPointOnText(WidgetPoint p) {
    const int32_t lh = lineHeight();
    if (textLength() == 0 || !font || lh <= 0 || visualLineCount() == 0) return false;
    const int32_t y = p.y - padding[1] - verticalAlignOffset();
    if (y < 0 || y >= visualLineCount() * lh) return false;
    const int32_t v = std::min(y / lh, visualLineCount() - 1);
    int32_t e = 0;
    if (wrap) {
        const TextAreaVisualLine* row = windowRow(v);
        if (!row) return false;
        e = row->width;
    } else {
        measureLine(v);
        e = int32_t(std::lround(lines[size_t(v)].width * font->scale()));
    }
    int32_t align = textAlign ? textAlign : styleTextAlign;
    if (overflowEllipsis && ellipsisMode == 1) align = 3;
    const int32_t w = getContentRect().width;
    const bool clipped = overflowEllipsis && w > 0 && e >= w;
    const int32_t free = w - (clipped ? w : e);
    const int32_t offset = align == 2 ? int32_t(std::lround(free * 0.5)) : (align == 3 ? free : 0);
    if (overflowEllipsis && w > 0) e = std::min(e, w);
    const int32_t x = p.x - padding[0];
    return x >= offset && x < offset + e;
}

} // namespace qv
