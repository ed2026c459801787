// Painting the text area: the visible lines, each cut into stretches of one
// style (the computed style, the formatted runs and the context highlight),
// with the selection and the highlight behind them, aligned, and cut with
// an ellipsis at the end or the start when a line does not fit.
//
// A line is laid out in groups of runs that share a font, each group
// continuing at the pen where the one before ended, so a bold stretch
// pushes the text after it along.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/font_face.h"
#include "base/font_registry.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_area.h"
#include "ui/text/text_area_menu.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool matchesAt(jx::StringView text, size_t i, jx::StringView word) {
    for (size_t k = 0; k < word.length(); ++k)
        if (foldAscii(text[i + k]) != foldAscii(word[k])) return false;
    return true;
}

FontRegistry* fontRegistry() {
    if (QVWidget::fontRegistrySource) return QVWidget::fontRegistrySource();
    WidgetContext* ctx = WidgetContext::current();
    return ctx ? ctx->fontRegistry : nullptr;
}

// The description with the non-zero codes of a style word put in.
jx::FontDescription withFontBits(jx::FontDescription d, uint32_t bits) {
    using FD = jx::FontDescription;
    if (bits & FD::kWeightMask) d.setWeightCode(bits & FD::kWeightMask);
    if (bits & FD::kStyleMask) d.setStyle((bits & FD::kStyleMask) >> FD::kStyleShift);
    if (bits & FD::kStretchMask) d.setStretch((bits & FD::kStretchMask) >> FD::kStretchShift);
    return d;
}

uint32_t selectionColour(const QVWidget& w, uint32_t textColour) {
    const uint32_t own = w.getStyleLength("--edit-selection-bg", 0);
    if (own >> 24) return own;
    const uint32_t alpha = uint32_t(std::lround(double(textColour >> 24) * 0.3));
    return (textColour & 0x00FFFFFFu) | (alpha << 24);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// ---- the context highlight ----

void TextAreaBaseStyle::dropFont() {
    if (style.font) style.font->release();
    style.font = nullptr;
}

bool TextAreaRunStyle::addMatches(jx::StringView text, jx::StringView word) {
    if (word.empty() || word.length() > text.length()) return false;
    bool any = false;
    for (size_t i = 0; i + word.length() <= text.length();) {
        if (!matchesAt(text, i, word)) {
            ++i;
            continue;
        }
        const int32_t s = int32_t(i), e = int32_t(i + word.length());
        if (!ranges.empty() && s >= ranges.back().start && s <= ranges.back().end)
            ranges.back().end = std::max(ranges.back().end, e);
        else
            ranges.push_back({s, e});
        any = true;
        i += word.length();
    }
    return any;
}

void TextAreaBaseStyle::buildRanges(jx::StringView text, jx::StringView pattern) {
    ranges.clear();
    if (pattern.empty()) return;
    if (!addMatches(text, pattern)) {
        size_t i = 0;
        while (i < pattern.length()) {
            while (i < pattern.length() && isBlank(pattern[i])) ++i;
            const size_t from = i;
            while (i < pattern.length() && !isBlank(pattern[i])) ++i;
            if (i > from) addMatches(text, jx::StringView(pattern.data() + from, i - from));
        }
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TextAreaRange& a, const TextAreaRange& b) { return a.start < b.start; });
    std::vector<TextAreaRange> kept;
    for (const TextAreaRange& r : ranges) {
        if (!kept.empty() && r.start <= kept.back().end)
            kept.back().end = std::max(kept.back().end, r.end);
        else
            kept.push_back(r);
    }
    ranges = std::move(kept);
}

void TextAreaBaseStyle::update(jx::StringView display) {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx || ctx->textEntryStack.empty() || ctx->textEntryStack.back().text.empty()) {
        reset();
        return;
    }
    const WidgetContext::TextEntry& top = ctx->textEntryStack.back();
    if (top.generation == generation) return;
    generation = top.generation;
    buildRanges(display, top.text);
}

// ---- fonts of the stretches ----

Font* QVTextArea::variantFont(int32_t index) {
    if (index <= 0 || index > 3) return font;
    if (!variantFonts[index]) {
        FontRegistry* registry = fontRegistry();
        jx::FontDescription d = resolvedFont;
        if (index & 1) d.setWeightCode(8);
        if (index & 2) d.setStyle(3);
        variantFonts[index] = registry ? registry->getFont(d, 7) : nullptr;
    }
    return variantFonts[index] ? variantFonts[index] : font;
}

void QVTextArea::dropVariantFonts() {
    for (Font*& f : variantFonts) {
        if (f) f->release();
        f = nullptr;
    }
}

// ---- search highlights ----

void QVTextArea::clearHighlightRanges() {
    if (highlightRanges.empty()) return;
    highlightRanges.clear();
    invalidate();
}

void QVTextArea::addHighlightRange(int32_t start, int32_t end, bool current) {
    if (start < 0 || end <= start) return;
    TextAreaHighlight h;
    h.start = uint32_t(start);
    h.end = uint32_t(end) & 0x7FFFFFFFu;
    h.current = current ? 1u : 0u;
    highlightRanges.push_back(h);
    invalidate();
}

// ---- style runs ----

namespace {

// Appends a run, replacing one that starts at the same offset.
void pushRun(std::vector<StyleRun>& out, const StyleRun& r) {
    if (!out.empty() && out.back().start == r.start)
        out.back() = r;
    else
        out.push_back(r);
}

void applyLayerStyle(StyleRun& r, const TextAreaStyle& s) {
    if (s.font) r.font = s.font;
    if (s.colour) r.colour = s.colour;
    if (s.decorationFlags & 0xF) {
        r.decorationFlags = s.decorationFlags;
        r.decorationColour = s.decorationColour;
        r.decorationThickness = s.decorationThickness;
    }
}

// The first range of a sorted, non-overlapping list that ends at or after an offset.
size_t firstRangeEndingFrom(const std::vector<TextAreaRange>& ranges, int32_t offset) {
    const auto it = std::lower_bound(ranges.begin(), ranges.end(), offset,
                                     [](const TextAreaRange& r, int32_t o) { return r.end < o; });
    return size_t(it - ranges.begin());
}

} // namespace

StyleRun QVTextArea::formattedRunStyle(const FormattedRun& run, const StyleRun& base) {
    StyleRun s = base;
    const FormattedStyle& f = run.style;
    if (f.bold || f.italic) s.font = variantFont((f.bold ? 1 : 0) + (f.italic ? 2 : 0));
    if (f.hasColour) s.colour = f.colour;
    const uint32_t low = base.decorationFlags & 0xF;
    s.decorationFlags = (low ? low : 1) | (f.underline ? 2u : 0u) | (f.strikethrough ? 8u : 0u) |
                        (base.decorationFlags & ~0xFu);
    return s;
}

void QVTextArea::resolveStyleRuns(int32_t a, int32_t b, const StyleRun& base, std::vector<StyleRun>& out) {
    TextAreaMenuState* scratch = textAreaMenuState();
    std::vector<StyleRun> own;
    std::vector<StyleRun>& baseRuns = scratch && &scratch->styleRuns[1] != &out ? scratch->styleRuns[1] : own;
    baseRuns.clear();
    // The formatted runs follow each other in order: the first that ends
    // after a is found by halving.
    auto from = std::upper_bound(formattedRuns.begin(), formattedRuns.end(), a,
                                 [](int32_t o, const FormattedRun& r) { return o < r.end; });
    if (textFormat != kTextFormatNone)
        for (auto it = from; it != formattedRuns.end() && it->start < b; ++it) {
            const FormattedRun& r = *it;
            if (r.end <= a) continue;
            StyleRun s = formattedRunStyle(r, base);
            s.start = baseRuns.empty() ? a : std::max(r.start, a);
            pushRun(baseRuns, s);
        }
    if (baseRuns.empty()) {
        baseRuns.push_back(base);
        baseRuns.back().start = a;
    }
    // Every run start and every range edge inside [a, b) starts a run;
    // inside a range the layer's style wins.
    out.clear();
    const std::vector<TextAreaRange>& ranges = contextHighlight.ranges;
    size_t i = 0, k = firstRangeEndingFrom(ranges, a);
    for (int32_t at = a; at < b;) {
        while (i + 1 < baseRuns.size() && baseRuns[i + 1].start <= at) ++i;
        while (k < ranges.size() && ranges[k].end <= at) ++k;
        StyleRun s = baseRuns[i];
        s.start = at;
        const bool inside = k < ranges.size() && ranges[k].start <= at;
        if (inside) applyLayerStyle(s, contextHighlight.style);
        pushRun(out, s);
        int32_t next = b;
        if (i + 1 < baseRuns.size()) next = std::min(next, baseRuns[i + 1].start);
        if (k < ranges.size()) next = std::min(next, inside ? ranges[k].end : ranges[k].start);
        at = std::max(next, at + 1);
    }
}

// ---- painting ----

namespace {

// A line laid out for painting: its glyphs, the glyph of every byte (plus
// one entry after the last), the bytes that survived culling and the pen.
struct PaintLine {
    GlyphRun run;
    std::vector<int32_t>* map = nullptr;
    int32_t n = 0;
    int32_t visStart = -1, visEnd = -1;
    float layoutEnd = 0; // the pen after layout
    float penEnd = 0;    // the pen the alignment uses (after an ellipsis cut)

    int32_t count() const { return int32_t(run.glyphs.size()); }
    float glyphX(int32_t g) const { return g >= 0 && g < count() ? run.glyphs[size_t(g)].pen : layoutEnd; }
    float rightEdge(int32_t g) const { return glyphX(g + 1); }
    float byteX(int32_t i) const { return glyphX((*map)[size_t(i)]); }
};

// The params of one style run: the base with the run's font, colour and decoration.
void runParams(TextDrawParams& p, const TextDrawParams& base, const StyleRun& r) {
    p = base;
    if (p.font != r.font) {
        r.font->addRef();
        Font::releaseRef(p.font);
        p.font = r.font;
    }
    p.colour = r.colour;
    p.decorationFlags = r.decorationFlags;
    p.decorationColour = r.decorationColour;
    p.decorationThickness = r.decorationThickness;
}

// Lays out [ls, ls + n) of the display text run group by run group (runs
// of one font), from the run at `first`; stops after a group that culling
// cut short.
void layoutPaintLine(PaintLine& l, const char* display, int32_t ls, int32_t n,
                     const std::vector<StyleRun>& runs, size_t first, const TextDrawParams& base,
                     std::vector<int32_t>& local) {
    std::vector<int32_t>& map = *l.map;
    map.assign(size_t(n) + 1, 0);
    l.run.glyphs.clear();
    l.run.glyphs.reserve(std::max<size_t>(64, std::bit_ceil(size_t(n) + 1)));
    l.n = n, l.visStart = l.visEnd = -1;
    const int32_t le = ls + n;
    const bool culling = !(base.flags & (kTextCentre | kTextRight | kTextNoCulling));
    const float cullRight = base.clip[0] + base.clip[2] + base.font->ascent();
    float pen = 0;
    int32_t filled = 0;
    TextDrawParams q;
    for (size_t r = first; r < runs.size() && std::max(runs[r].start, ls) < le;) {
        size_t g = r;
        while (g + 1 < runs.size() && runs[g + 1].start < le && runs[g + 1].font == runs[r].font) ++g;
        const int32_t from = std::max(runs[r].start, ls) - ls;
        const int32_t to = g + 1 < runs.size() ? std::min(runs[g + 1].start, le) - ls : n;
        runParams(q, base, runs[r]);
        const size_t before = l.run.glyphs.size();
        local.assign(size_t(to - from) + 1, 0);
        int32_t range[2];
        layoutGlyphRun(l.run, q, pen, jx::StringView(display + ls + from, size_t(to - from)), local.data(),
                       range);
        pen = l.run.endX;
        for (int32_t i = from; i < to; ++i) map[size_t(i)] = int32_t(before) + local[size_t(i - from)];
        filled = to;
        const bool emitted = range[0] == 0;
        if (emitted) {
            if (l.visStart < 0) l.visStart = from;
            l.visEnd = from + range[1];
        }
        if ((emitted && range[1] < to - from) || (!emitted && culling && pen > cullRight)) break;
        r = g + 1;
    }
    for (int32_t i = filled; i <= n; ++i) map[size_t(i)] = l.count();
    l.layoutEnd = l.penEnd = pen;
}

// The last byte of a glyph: the bytes of a glyph follow each other in the map.
int32_t lastByteOf(const PaintLine& l, int32_t from) {
    const std::vector<int32_t>& map = *l.map;
    const int32_t g = map[size_t(from)];
    int32_t i = from;
    while (i + 1 < l.n && map[size_t(i + 1)] == g) ++i;
    return i;
}

// Cuts a line that does not fit for "..." of width e in a content width w,
// at the end (mode 0) or the start (mode 1). False when no ellipsis fits.
bool ellipsisCut(PaintLine& l, const char* t, std::vector<int32_t>& firstByte, float e, float w, uint8_t mode,
                 float& shift, float& ellipsisX) {
    if (e <= 0 || w < e) return false;
    const float avail = w - e + 0.5f;
    const int32_t count = l.count();
    firstByte.assign(size_t(count), -1);
    for (int32_t i = 0; i < l.n; ++i) {
        const int32_t g = (*l.map)[size_t(i)];
        if (g >= 0 && g < count && firstByte[size_t(g)] < 0) firstByte[size_t(g)] = i;
    }
    shift = 0, ellipsisX = 0;
    if (mode == 1) {
        int32_t g = count;
        while (g > 0 && l.layoutEnd - l.glyphX(g - 1) <= avail) --g;
        if (g == count || firstByte[size_t(g)] < 0) {
            l.visStart = l.visEnd, l.penEnd = e;
            return true;
        }
        int32_t s = std::max(firstByte[size_t(g)], l.visStart);
        while (s < l.visEnd && isBlank(t[s])) ++s;
        l.visStart = s;
        shift = e - l.glyphX(g);
        l.penEnd = l.layoutEnd - l.glyphX(g) + e;
        return true;
    }
    int32_t j = -1;
    while (j + 1 < count && l.rightEdge(j + 1) <= avail) ++j;
    if (j < 0 || firstByte[size_t(j)] < 0) {
        l.visEnd = l.visStart, l.penEnd = e;
        return true;
    }
    // The range ends at glyph j's last byte, so glyph j goes too.
    int32_t end = std::min(lastByteOf(l, firstByte[size_t(j)]), l.visEnd);
    while (end > l.visStart && isBlank(t[end - 1])) --end;
    l.visEnd = std::max(end, l.visStart);
    ellipsisX = l.visEnd > l.visStart ? l.rightEdge((*l.map)[size_t(l.visEnd - 1)]) : 0;
    l.penEnd = ellipsisX + e;
    return true;
}

// Fills [s, e) of a laid-out line, clipped to its visible bytes.
void fillSpan(DrawList& painter, const PaintLine& l, float left, float y, float lh, int32_t s, int32_t e,
              uint32_t colour) {
    s = std::max(s, l.visStart), e = std::min(e, l.visEnd);
    if (e <= s || (colour >> 24) == 0) return;
    const float x0 = std::round(l.byteX(s)), x1 = std::round(l.byteX(e));
    painter.fillRect(left + x0, y, std::max(x1 - x0, 0.0f), lh, colour);
}

// What the lines of one paint share: the parameters, the style runs, the
// highlight layers, the scratch and where each has got to.
struct AreaPaint {
    DrawList& painter;
    const TextDrawParams& base;
    const std::vector<StyleRun>& runs;
    const std::vector<TextAreaRange>& ranges;
    const std::vector<TextAreaHighlight>& highlights;
    const char* display;
    int32_t displayLength;
    float lh, bl, contentWidth, ellipsisWidth;
    int32_t padLeft, align;
    uint8_t ellipsisMode;
    bool overflowEllipsis;
    bool selecting;
    int32_t selectionStart, selectionEnd;
    uint32_t selectionColour, layerBackground;
    float breakMark; // the extra width of a selected line break
    PaintLine line{};
    std::vector<int32_t> local{};
    std::vector<int32_t>* firstByte = nullptr;
    size_t runIndex = 0, rangeIndex = 0;
    GlyphRun slice{};
    TextDrawParams q{};

    void paintLine(jx::StringView t, float y);
    void paintBackgrounds(int32_t ls, float left, float y);
    void paintGlyphs(int32_t ls, float gx, float y);
};

void AreaPaint::paintLine(jx::StringView t, float y) {
    const int32_t ls = int32_t(t.data() - display), n = int32_t(t.length());
    while (runIndex + 1 < runs.size() && runs[runIndex + 1].start <= ls) ++runIndex;
    layoutPaintLine(line, display, ls, n, runs, runIndex, base, local);
    if (line.visStart < 0) return;
    float shift = 0, ellipsisX = 0;
    bool ellipsis = false;
    if (overflowEllipsis && contentWidth > 0 &&
        (line.penEnd > contentWidth + 0.25f * float(line.count()) || line.visEnd < n))
        ellipsis = ellipsisCut(line, t.data(), *firstByte, ellipsisWidth, contentWidth, ellipsisMode, shift,
                               ellipsisX);
    const float freeSpace = contentWidth - line.penEnd;
    const float alignOffset =
        align == 2 ? std::round(freeSpace * 0.5f) : (align == 3 ? std::round(freeSpace) : 0.0f);
    paintBackgrounds(ls, float(padLeft) + std::round(shift) + alignOffset, y);
    paintGlyphs(ls, float(padLeft) + alignOffset + shift, y);
    if (!ellipsis) return;
    TextDrawParams e = base;
    e.flags |= kTextNoCulling;
    slice.glyphs.clear();
    layoutGlyphRun(slice, e, 0, jx::StringView("..."));
    const float ex = float(padLeft) + alignOffset + ellipsisX;
    drawGlyphRun(painter, ex, y + bl, e, slice);
    if ((e.decorationFlags & 0xF) > 1) drawTextDecorations(painter, ex, y + bl, e, slice);
}

// The selection (with a mark after the line when its break is selected
// too), the owner's search highlights and the context highlight.
void AreaPaint::paintBackgrounds(int32_t ls, float left, float y) {
    const int32_t le = ls + line.n;
    if (selecting) {
        const int32_t s = std::max(selectionStart - ls, line.visStart);
        const int32_t e = std::min(selectionEnd - ls, line.visEnd);
        if (e > s) {
            const float x0 = std::round(line.byteX(s));
            float x1 = std::round(line.byteX(e));
            const char after = le < displayLength ? display[le] : 0;
            if (selectionEnd > le && (after == '\n' || after == '\r')) x1 += breakMark;
            painter.fillRect(left + x0, y, x1 - x0, lh, selectionColour);
        }
    }
    for (const TextAreaHighlight& h : highlights)
        fillSpan(painter, line, left, y, lh, int32_t(h.start) - ls, int32_t(h.end) - ls,
                 h.current ? QVTextArea::kCurrentHighlightColour : QVTextArea::kHighlightColour);
    for (size_t k = rangeIndex; k < ranges.size() && ranges[k].start < le; ++k)
        fillSpan(painter, line, left, y, lh, ranges[k].start - ls, ranges[k].end - ls, layerBackground);
    while (rangeIndex < ranges.size() && ranges[rangeIndex].end <= le) ++rangeIndex;
}

// The glyphs of every run on the line, each with its decoration.
void AreaPaint::paintGlyphs(int32_t ls, float gx, float y) {
    const int32_t le = ls + line.n;
    for (size_t r = runIndex; r < runs.size() && runs[r].start < le; ++r) {
        const int32_t s = std::max(runs[r].start - ls, line.visStart);
        const int32_t e = std::min(r + 1 < runs.size() ? runs[r + 1].start - ls : line.n, line.visEnd);
        if (e <= s) continue;
        const int32_t g0 = (*line.map)[size_t(s)], g1 = (*line.map)[size_t(e)];
        if (g1 <= g0) continue;
        slice.glyphs.assign(line.run.glyphs.begin() + g0, line.run.glyphs.begin() + g1);
        runParams(q, base, runs[r]);
        drawGlyphRun(painter, gx, y + bl, q, slice);
        if ((q.decorationFlags & 0xF) > 1) drawTextDecorations(painter, gx, y + bl, q, slice);
    }
}

} // namespace

void QVTextArea::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    updateFont();
    if (!text.empty()) ensureLines();
    const int32_t lh = lineHeight();
    if (text.empty() || !font || lh <= 0 || lines.empty() || (wrap && visualLines.empty())) return;
    if (!contextHighlightOff) contextHighlight.update(shownText());
    // The rows the clip meets, in content coordinates.
    jx::Rect clip = props.clip;
    if (clip.width <= 0 || clip.height <= 0) clip = {0, 0, rect.width, rect.height};
    // Rows are counted from the first row's top: below the padding and,
    // for text aligned to the middle or the bottom, the offset that puts
    // it there (else a repaint of a lower part of such a text finds no row).
    const int32_t padTop = padding[1], valign = verticalAlignOffset(), rowsTop = padTop + valign;
    const int32_t bandTop = contentOffset.y + clip.y - lh;
    const int32_t bandBottom = contentOffset.y + clip.y + clip.height + pendingShift;
    int32_t first = std::max((bandTop - rowsTop) / lh, 0);
    int32_t lastAvailable = int32_t(lines.size()) - 1;
    if (wrap) {
        const int32_t windowFirst = lineCounts.prefix(visualLines.front().line);
        first = std::max(first, windowFirst);
        lastAvailable = windowFirst + int32_t(visualLines.size()) - 1;
    }
    const int32_t last = std::min((bandBottom - rowsTop) / lh, lastAvailable);
    if (first >= visualLineCount() || last < first) return;

    styleTextAlign = int32_t(props.textAlign);
    int32_t align = textAlign ? textAlign : styleTextAlign;
    if (overflowEllipsis && ellipsisMode == 1) align = 3;
    TextDrawParams base;
    font->addRef();
    base.initWithFontColorFlags(font, props.textColor, kTextBaseline | 1);
    base.renderMode = renderMode;
    base.tabSize = tabSpaces;
    base.tabOrigin = 0; // tab stops from the line's start, whatever group a tab is in
    base.setClip({clip.x + contentOffset.x - padding[0], bandTop - padTop, clip.width,
                  clip.height + pendingShift + lh});
    if (align > 1) base.flags |= kTextNoCulling;
    base.decorationFlags = props.decorationBits;
    base.decorationColour = props.decorationColor;
    base.decorationThickness = props.decorationThickness;

    TextAreaStyle& layer = contextHighlight.style;
    if (!contextHighlight.ranges.empty() && !layer.font && layer.fontBits)
        if (FontRegistry* registry = fontRegistry())
            layer.font = registry->getFont(withFontBits(resolvedFont, layer.fontBits), 7);
    const char* display = shownText().data();
    auto startOf = [&](int32_t v) { return int32_t(visualLineText(v).data() - display); };
    const int32_t a = startOf(first), b = startOf(last) + int32_t(visualLineText(last).length());
    TextAreaMenuState* scratch = textAreaMenuState();
    std::vector<StyleRun> ownRuns;
    std::vector<int32_t> ownMap, ownFirst;
    std::vector<StyleRun>& runs = scratch ? scratch->styleRuns[0] : ownRuns;
    resolveStyleRuns(
        a, b,
        {font, props.textColor, props.decorationBits, props.decorationColor, props.decorationThickness, a},
        runs);
    if (runs.empty()) return;

    AreaPaint paint{.painter = painter,
                    .base = base,
                    .runs = runs,
                    .ranges = contextHighlight.ranges,
                    .highlights = highlightRanges,
                    .display = display,
                    .displayLength = textLength(),
                    .lh = float(lh),
                    .bl = std::round(baselineOffset(kTextTop, font, lineHeightFactor)),
                    .contentWidth = float(getContentRect().width),
                    .ellipsisWidth = overflowEllipsis ? measureText(base, jx::StringView("...")) : 0.0f,
                    .padLeft = padding[0],
                    .align = align,
                    .ellipsisMode = ellipsisMode,
                    .overflowEllipsis = overflowEllipsis != 0,
                    .selecting = textSelect && selectionStart >= 0,
                    .selectionStart = selectionStart,
                    .selectionEnd = selectionEnd,
                    .selectionColour = selectionColour(*this, props.textColor),
                    .layerBackground = layer.background,
                    .breakMark = std::max(1.0f, std::round(float(font->sizeQuarters()) * 0.075f))};
    paint.line.map = scratch ? &scratch->glyphMap : &ownMap;
    paint.firstByte = scratch ? &scratch->glyphFirstByte : &ownFirst;
    paint.rangeIndex = firstRangeEndingFrom(contextHighlight.ranges, a);
    const float shiftX = float(contentOffset.x), shiftY = float(contentOffset.y + pendingShift);
    if (shiftX != 0 || shiftY != 0) painter.translate(-shiftX, -shiftY);
    for (int32_t v = first; v <= last; ++v) {
        const float y = float(rowsTop + v * lh);
        if (y >= float(bandBottom)) break;
        if (y < float(bandTop) || (wrap && !windowRow(v))) continue;
        const jx::StringView t = visualLineText(v);
        if (!t.empty()) paint.paintLine(t, y);
    }
    if (shiftX != 0 || shiftY != 0) painter.translate(shiftX, shiftY);
}

} // namespace qv
