// Painting the text area: the visible lines, each cut into stretches of one
// style (the computed style, the formatted runs and the context highlight),
// with the selection and the highlight behind them, aligned, and cut with
// an ellipsis at the end or the start when a line does not fit.
//
// Glyph positions come from the area's own font; a bold or italic stretch
// is drawn in its variant font from the position where it starts.
#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "base/font_registry.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"
#include "ui/text/text_area.h"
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

bool isLeadByte(char c) {
    return (uint8_t(c) & 0xC0) != 0x80;
}

// One stretch of uniform style within a line, [start, end) of the line.
struct Stretch {
    int32_t start, end;
    Font* font;
    uint32_t colour, decorationFlags, decorationColour;
    float decorationThickness;
};

} // namespace

// ---- the context highlight ----

void TextAreaBaseStyle::dropFont() {
    if (font) font->release();
    font = nullptr;
}

bool TextAreaBaseStyle::addMatches(jx::StringView text, jx::StringView word) {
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

// ---- painting ----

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

void QVTextArea::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    updateFont();
    if (!text.empty()) ensureLines();
    const int32_t lh = lineHeight();
    if (!font || lh <= 0 || lines.empty() || (wrap && visualLines.empty())) return;
    if (!contextHighlightOff) contextHighlight.update(shownText());
    if (!contextHighlight.ranges.empty() && !contextHighlight.font) {
        if (FontRegistry* registry = fontRegistry())
            contextHighlight.font =
                registry->getFont(withFontBits(resolvedFont, TextAreaBaseStyle::kFontBits), 7);
    }
    styleTextAlign = props.textAlign;
    int32_t align = textAlign ? textAlign : styleTextAlign;
    if (overflowEllipsis && ellipsisMode == 1) align = 3;
    const int32_t contentWidth = getContentRect().width;
    const float top = float(padding[1] + verticalAlignOffset() + pendingShift - contentOffset.y);
    const int32_t first = std::max(0, (contentOffset.y - padding[1]) / lh);
    const int32_t last = std::min(visualLineCount() - 1, (contentOffset.y + rect.height) / lh + 1);
    const uint32_t selColour = selectionColour(*this, props.textColor);
    TextDrawParams base;
    initDrawParams(base);
    base.colour = props.textColor;
    base.decorationFlags = props.decorationBits;
    base.decorationColour = props.decorationColor;
    base.decorationThickness = props.decorationThickness;
    const float ellipsisWidth = overflowEllipsis ? measureText(base, jx::StringView("...")) : 0.0f;
    std::vector<float> pos;
    std::vector<Stretch> stretches;
    for (int32_t v = first; v <= last; ++v) {
        if (wrap && !windowRow(v)) continue;
        const jx::StringView t = visualLineText(v);
        if (t.empty()) continue;
        const int32_t lineStart = int32_t(t.data() - shownText().data());
        const int32_t n = int32_t(t.length());
        pos.assign(size_t(n) + 1, 0.0f);
        float penEnd = glyphPositions(base, t, pos.data());
        // The part shown, and where the text and the ellipsis go.
        int32_t vs = 0, ve = n;
        float shift = 0, ellipsisX = -1;
        const bool cut = overflowEllipsis && contentWidth > 0 && ellipsisWidth > 0 &&
                         float(contentWidth) >= ellipsisWidth &&
                         penEnd > float(contentWidth) + 0.25f * float(n);
        if (cut) {
            const float avail = float(contentWidth) - ellipsisWidth + 0.5f;
            if (ellipsisMode == 1) {
                int32_t i = n;
                for (int32_t k = n - 1; k >= 0; --k)
                    if (isLeadByte(t[k]) && penEnd - pos[k] <= avail) i = k;
                vs = i;
                while (vs < n && isBlank(t[vs])) ++vs;
                shift = ellipsisWidth - (i < n ? pos[i] : penEnd);
                penEnd = (i < n ? penEnd - pos[i] : 0) + ellipsisWidth;
                ellipsisX = 0;
            } else {
                int32_t j = -1;
                for (int32_t k = 0; k < n; ++k)
                    if (isLeadByte(t[k]) && pos[k + 1] <= avail) j = k;
                ve = std::max(j, 0);
                while (ve > 0 && isBlank(t[ve - 1])) --ve;
                ellipsisX = ve > 0 ? pos[ve] : 0;
                penEnd = ellipsisX + ellipsisWidth;
            }
        }
        const float freeSpace = float(contentWidth) - penEnd;
        const float alignOffset =
            align == 2 ? std::round(freeSpace * 0.5f) : (align == 3 ? std::round(freeSpace) : 0.0f);
        const float x = float(padding[0]) + std::round(shift) + alignOffset;
        const float y = top + float(v * lh);
        auto spanX = [&](int32_t a, int32_t b) {
            return std::make_pair(std::round(pos[a]), std::round(pos[b]));
        };
        // The selection, with a mark after the line when its break is selected.
        if (textSelect && selectionStart >= 0) {
            const int32_t a = std::clamp(selectionStart - lineStart, vs, ve);
            const int32_t b = std::clamp(selectionEnd - lineStart, vs, ve);
            if (b > a || selectionEnd > lineStart + n) {
                auto [x0, x1] = spanX(a, b);
                const char after = lineStart + n < textLength() ? shownText()[lineStart + n] : 0;
                if (selectionEnd > lineStart + n && (after == '\n' || after == '\r'))
                    x1 += std::max(1.0f, std::round(float(font->sizeQuarters()) * 0.075f));
                if (x1 > x0) painter.fillRect(x + x0, y, x1 - x0, float(lh), selColour);
            }
        }
        // The search highlights, then the context highlight, behind their ranges.
        for (const TextAreaHighlight& r : highlightRanges) {
            const int32_t a = std::clamp(int32_t(r.start) - lineStart, vs, ve);
            const int32_t b = std::clamp(int32_t(r.end) - lineStart, vs, ve);
            if (b <= a) continue;
            auto [x0, x1] = spanX(a, b);
            painter.fillRect(x + x0, y, std::max(x1 - x0, 0.0f), float(lh),
                             r.current ? kCurrentHighlightColour : kHighlightColour);
        }
        for (const TextAreaRange& r : contextHighlight.ranges) {
            const int32_t a = std::clamp(r.start - lineStart, vs, ve);
            const int32_t b = std::clamp(r.end - lineStart, vs, ve);
            if (b <= a) continue;
            auto [x0, x1] = spanX(a, b);
            painter.fillRect(x + x0, y, std::max(x1 - x0, 0.0f), float(lh), TextAreaBaseStyle::kBackground);
        }
        // Stretches of one style: cut at formatted runs and highlight ranges.
        std::vector<int32_t> cuts{vs, ve};
        for (const FormattedRun& r : formattedRuns) cuts.push_back(r.start - lineStart);
        for (const TextAreaRange& r : contextHighlight.ranges) {
            cuts.push_back(r.start - lineStart);
            cuts.push_back(r.end - lineStart);
        }
        std::sort(cuts.begin(), cuts.end());
        stretches.clear();
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const int32_t a = std::max(cuts[k], vs), b = std::min(cuts[k + 1], ve);
            if (b <= a) continue;
            const int32_t at = lineStart + a;
            Stretch s{a,
                      b,
                      font,
                      props.textColor,
                      props.decorationBits,
                      props.decorationColor,
                      props.decorationThickness};
            if (textFormat != kTextFormatNone)
                for (const FormattedRun& r : formattedRuns) {
                    if (at < r.start || at >= r.end) continue;
                    const FormattedStyle& f = r.style;
                    s.font = variantFont((f.bold ? 1 : 0) + (f.italic ? 2 : 0));
                    if (f.hasColour) s.colour = f.colour;
                    const uint32_t low = props.decorationBits & 0xF;
                    s.decorationFlags = (low ? low : 1) | (f.underline ? 2 : 0) | (f.strikethrough ? 8 : 0) |
                                        (props.decorationBits & ~0xFu);
                    break;
                }
            for (const TextAreaRange& r : contextHighlight.ranges)
                if (at >= r.start && at < r.end) {
                    if (contextHighlight.font) s.font = contextHighlight.font;
                    s.colour = TextAreaBaseStyle::kColour;
                    s.decorationFlags = TextAreaBaseStyle::kDecorationFlags;
                    s.decorationColour = 0;
                    s.decorationThickness = 0;
                }
            stretches.push_back(s);
        }
        for (const Stretch& s : stretches) {
            TextDrawParams p;
            s.font->addRef();
            p.initWithFontColorFlags(s.font, s.colour, 17);
            p.renderMode = renderMode;
            p.tabSize = tabSpaces;
            p.decorationFlags = s.decorationFlags;
            p.decorationColour = s.decorationColour;
            p.decorationThickness = s.decorationThickness;
            drawText(painter, p, x + pos[s.start], y,
                     jx::StringView(t.data() + s.start, size_t(s.end - s.start)));
        }
        if (ellipsisX >= 0) drawText(painter, base, float(padding[0]) + alignOffset + ellipsisX, y, "...");
    }
}

} // namespace qv
