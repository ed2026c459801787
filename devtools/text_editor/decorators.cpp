// The text editor's highlighters and gutter decorators.
#include "devtools/text_editor/decorators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/rect_list.h"
#include "ui/text/text_draw.h"

namespace qv::decorators {

namespace {

bool selectionIsEmpty(const StyleEdit& doc) {
    return !doc.hasSelection() || doc.selectionStart == doc.selectionEnd;
}

// The caret band: the block's whole height across the document width.
void fillBand(QVWidget* widget, const BlockPaintContext& line, uint32_t colour) {
    if (line.listener)
        line.listener->fillRect(widget, {0, line.y, line.visibleWidth, line.block->height}, colour);
}

float measured(Font* font, jx::StringView text) {
    if (!font) return 0;
    TextDrawParams p;
    p.initWithFont2(font);
    return measureText(p, text);
}

} // namespace

// ---- the caret line ------------------------------------------------------------------------------

void LineHighlighter::paintBlock(QVWidget* widget, StyleEdit& doc, BlockPaintContext& line, bool) {
    if (line.block != doc.caret.block || !selectionIsEmpty(doc)) return;
    fillBand(widget, line, colour);
}

// ---- indentation guides --------------------------------------------------------------------------

bool IndentGuideHighlighter::isBlank(const TextBlock& block) {
    for (const TextFragment& f : block.fragments)
        if (f.content || (f.kind() != kFragmentTab && f.kind() != kFragmentBreak)) return false;
    return true;
}

void IndentGuideHighlighter::paintBackground(QVWidget*, StyleEdit& doc, TextBlock* first, const jx::Rect&,
                                             int32_t ox, int32_t, FragmentStyleStack&) {
    reference_ = doc.caret;
    guides_.clear();
    thickness_ = std::max(1, (int32_t(doc.dpi) + 48) / 96);
    textTop_ = doc.blockTextTop();
    startY_ = 0;
    // An indentation that began above the view: its guides start at the top.
    TextBlock* b = first;
    while (b && isBlank(*b) && b != reference_.block) b = b->prev();
    if (!b) return;
    const int32_t depth = doc.leadingTabCount(*b);
    for (int32_t i = 0; i < depth; ++i)
        guides_.push_back({int32_t(std::lround(float(ox) + b->fragments[size_t(i)].x)), 0, 0});
}

void IndentGuideHighlighter::processBlock(QVWidget* widget, StyleEdit& doc, TextBlock& block, int32_t top,
                                          const BlockPaintContext& line) {
    const bool blank = isBlank(block);
    const bool caretBlank = blank && &block == reference_.block;
    if (blank && !caretBlank) return;
    const int32_t lineHeight = doc.lineHeightFor();
    const int32_t blockStart = startY_;
    size_t level = 0;
    for (const TextFragment& f : block.fragments) {
        if (caretBlank && int32_t(f.offset) >= reference_.offset) break;
        const int32_t bottom = textTop_ + f.y + top + lineHeight;
        if (f.content || f.kind() != kFragmentTab) {
            startY_ = bottom;
            break;
        }
        ++level;
        if (guides_.size() < level) {
            guides_.push_back({int32_t(std::lround(line.ox + f.x)), blockStart, bottom});
            startY_ = bottom;
            if (caretBlank) break;
        } else {
            guides_[level - 1].bottom = bottom;
        }
    }
    if (!blank) closeAbove(widget, size_t(doc.leadingTabCount(block)), line.listener);
}

void IndentGuideHighlighter::closeAbove(QVWidget* widget, size_t depth, StyleEditListener* out) {
    for (size_t i = depth; i < guides_.size(); ++i) {
        const Guide& g = guides_[i];
        if (out && g.bottom > g.top)
            out->fillRect(widget, {g.x, g.top, thickness_, g.bottom - g.top}, colour);
    }
    if (depth < guides_.size()) guides_.resize(depth);
}

void IndentGuideHighlighter::paintBlock(QVWidget* widget, StyleEdit& doc, BlockPaintContext& line,
                                        bool lastVisible) {
    processBlock(widget, doc, *line.block, line.y, line);
    if (!lastVisible) return;
    // Guides that go on below the view reach its last line.
    for (TextBlock* b = line.block->next(); b; b = b->next()) {
        const bool blank = isBlank(*b);
        if (blank && b != reference_.block) continue;
        processBlock(widget, doc, *b, line.y, line);
        if (!blank) break;
    }
    closeAbove(widget, 0, line.listener);
}

void IndentGuideHighlighter::paintOverlay(QVWidget*, StyleEdit&) {
    guides_.clear();
}

// ---- line numbers --------------------------------------------------------------------------------

int32_t LineNumberDecorator::digitsFor(int32_t blocks) {
    int32_t digits = 1;
    for (int64_t n = std::max(blocks, 1000); n >= 10; n /= 10) ++digits;
    return std::min(digits, 10);
}

int32_t LineNumberDecorator::width(StyleEdit& doc) {
    const int32_t digits = digitsFor(doc.blockCount());
    if (doc.font) {
        char zeros[16];
        std::snprintf(zeros, sizeof zeros, "%0*d", digits, 0);
        return int32_t(std::lround(measured(doc.font.get(), zeros)));
    }
    return digits * ((int32_t(doc.dpi) * 5 + 48) / 96);
}

void LineNumberDecorator::paint(QVWidget* widget, StyleEdit& doc, TextBlock* first, int32_t index,
                                const jx::Rect& column, int32_t yOffset, FragmentStyleStack& styles) {
    if (!doc.listener) return;
    Font* font = styles.currentFont();
    const int32_t textTop = doc.blockTextTop();
    int32_t number = index + 1;
    for (TextBlock* b = first; b && b->y + yOffset <= column.y + column.height; b = b->next(), ++number) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "%d", number);
        const jx::StringView view(text, size_t(n));
        const int32_t w = int32_t(std::lround(measured(font, view)));
        const uint32_t c = b == doc.caret.block ? activeColour : colour;
        doc.listener->drawString(
            widget, {float(column.x + column.width - w), float(b->y + yOffset + textTop)}, font, c, view);
    }
}

// ---- the gap after the numbers -------------------------------------------------------------------

void GutterPadding::paint(QVWidget* widget, StyleEdit& doc, TextBlock*, int32_t, const jx::Rect& column,
                          int32_t, FragmentStyleStack&) {
    if ((colour >> 24) != 0 && doc.listener) doc.listener->fillRect(widget, column, colour);
}

// ---- marked ranges -------------------------------------------------------------------------------

void AbstractMarkerHighlighter::clearMarkers() {
    markers_.clear();
    cursor_ = -1;
}

bool AbstractMarkerHighlighter::addMarker(StyleEdit& doc, int32_t start, int32_t end) {
    TextMarker m;
    if (end < start || !doc.caretFromOffset(m.start, start, true) || !doc.caretFromOffset(m.end, end, false))
        return false;
    if (start == end) m.end = m.start;
    if (m.start.block != m.end.block) return false;
    m.documentOffset = start;
    revision_ = doc.revision;
    const auto at = std::upper_bound(markers_.begin(), markers_.end(), start,
                                     [](int32_t o, const TextMarker& t) { return o < t.documentOffset; });
    markers_.insert(at, m);
    return true;
}

bool AbstractMarkerHighlighter::appendMarker(StyleEdit& doc, TextBlock* block, int32_t offset, int32_t length,
                                             int32_t documentOffset) {
    if (!block || offset < 0 || length < 0 || offset + length > block->length()) return false;
    if (!markers_.empty() && markers_.back().documentOffset > documentOffset) return false;
    markers_.push_back({{block, offset}, {block, offset + length}, documentOffset});
    revision_ = doc.revision;
    return true;
}

void AbstractMarkerHighlighter::paintBackground(QVWidget*, StyleEdit& doc, TextBlock* first,
                                                const jx::Rect& clip, int32_t, int32_t, FragmentStyleStack&) {
    clip_ = clip;
    // Text edited since the markers were made: find them anew rather
    // than read blocks that may be gone.
    if (!markers_.empty() && revision_ != doc.revision) onDocumentChanged(doc);
    cursor_ = -1;
    if (!first) return;
    const int32_t from = doc.documentOffsetOf({first, 0});
    const auto at = std::lower_bound(markers_.begin(), markers_.end(), from,
                                     [](const TextMarker& t, int32_t o) { return t.documentOffset < o; });
    if (at != markers_.end()) cursor_ = int32_t(at - markers_.begin());
}

bool AbstractMarkerHighlighter::shown(const TextBlock& b, size_t k, const BlockPaintContext& line,
                                      int32_t lineHeight) const {
    const TextFragment& f = b.fragments[k];
    if (f.content) return true; // of its own height
    const int32_t top = line.y + int32_t(f.y);
    if (top >= clip_.y + clip_.height || top + lineHeight <= clip_.y) return false;
    // Its right edge is where the next fragment of its row begins; a pixel
    // either way for the rounding of the rectangles.
    const float left = line.ox + f.x;
    if (left > float(clip_.x + clip_.width) + 1) return false;
    const bool nextOnRow = k + 1 < b.fragments.size() && b.fragments[k + 1].lineTop == f.lineTop;
    return !nextOnRow || line.ox + b.fragments[k + 1].x >= float(clip_.x) - 1;
}

void AbstractMarkerHighlighter::paintBlock(QVWidget* widget, StyleEdit& doc, BlockPaintContext& line, bool) {
    TextBlock& b = *line.block;
    const int32_t n = int32_t(markers_.size());
    if (cursor_ < 0) return;
    while (cursor_ < n && markers_[size_t(cursor_)].start.block->index < b.index) ++cursor_;
    if (cursor_ >= n || markers_[size_t(cursor_)].start.block != &b) return;
    const bool caretHere = doc.caret.block == &b;
    if (caretHere) fillBand(widget, line, lineHighlightColour);
    const int32_t lineHeight = doc.lineHeightFor();
    jx::RectList normal, active;
    // The markers come in the order of their starts and the fragments in
    // the order of their offsets: the fragments before a marker are passed
    // once for all of them, and only those in view are painted.
    size_t first = 0;
    for (; cursor_ < n && markers_[size_t(cursor_)].start.block == &b; ++cursor_) {
        const TextMarker& m = markers_[size_t(cursor_)];
        const TextPosition end = m.end.block == &b ? m.end : TextPosition{&b, b.length()};
        const bool isActive =
            caretHere && m.start.offset <= doc.caret.offset && doc.caret.offset <= end.offset;
        jx::RectList& into = isActive ? active : normal;
        while (first < b.fragments.size() && int32_t(b.fragments[first].end()) <= m.start.offset) ++first;
        // Every fragment the marker covers: a match may run past a space.
        for (size_t k = first; k < b.fragments.size(); ++k) {
            TextFragment& f = b.fragments[k];
            if (int32_t(f.offset) >= end.offset) break;
            if (shown(b, k, line, lineHeight)) doc.addSelectionRect(f, line, m.start, end, into, into);
        }
    }
    if (!line.listener) return;
    for (const jx::Rect& r : normal) line.listener->fillRect(widget, r, markerColour);
    for (const jx::Rect& r : active) line.listener->fillRect(widget, r, activeMarkerColour);
}

void AbstractMarkerHighlighter::paintOverlay(QVWidget*, StyleEdit&) {
    cursor_ = -1;
}

void AbstractMarkerHighlighter::onDocumentChanged(StyleEdit& doc) {
    clearMarkers();
    findMarkers(doc);
    revision_ = doc.revision;
}

} // namespace qv::decorators
