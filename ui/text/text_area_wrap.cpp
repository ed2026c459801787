// Wrapping in the text area: only the lines from two rows above to two
// rows below the view are broken into rows (the wrap window); the row
// count of every line is kept in a count tree, and when rows change above
// the view the view moves so that the same logical line stays on top.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/font_face.h"
#include "ui/text/text_area.h"
#include "ui/text/text_draw.h"

namespace qv {

// ---- the count tree ----

void TextAreaLineArrays::reset(int32_t lines) {
    n = std::max(lines, 0);
    counts.assign(size_t(n), 1);
    tree.assign(size_t(n) + 1, 0);
    // Each line starts as one row. Node i of this binary indexed tree sums the i & -i lines ending
    // at line i - 1, so with all counts at 1 that is its value: node 6 holds 2 and node 8 holds 8.
    for (int32_t i = 1; i <= n; ++i) tree[size_t(i)] = i & -i;
}

// The number of rows above the given line, not counting its own. prefix(6) adds nodes 6 and 4. A
// negative line gives 0 and one past the end gives the total.
int32_t TextAreaLineArrays::prefix(int32_t line) const {
    int32_t sum = 0;
    for (int32_t j = std::min(line, n); j > 0; j -= j & -j) sum += tree[size_t(j)];
    return sum;
}

void TextAreaLineArrays::setCount(int32_t line, int32_t c) {
    if (line < 0 || line >= n) return;
    const int32_t delta = c - counts[size_t(line)];
    counts[size_t(line)] = c;
    if (!delta) return;
    for (int32_t j = line + 1; j <= n; j += j & -j) tree[size_t(j)] += delta;
}

int32_t TextAreaLineArrays::lineOfVisual(int32_t v) const {
    if (n == 0) return 0;
    // The largest L with prefix(L) <= v, by halving over the tree.
    int32_t pos = 0, rest = v;
    int32_t step = 1;
    while (step * 2 <= n) step *= 2;
    for (; step > 0; step /= 2)
        if (pos + step <= n && tree[size_t(pos + step)] <= rest) {
            pos += step;
            rest -= tree[size_t(pos)];
        }
    // A row past the end would give n, so the result is held to the last line.
    return std::min(pos, n - 1);
}

// ---- rows ----

uint32_t QVTextArea::wrapKey() const {
    // Combines the width and rounded font size into one number, so a single comparison tells
    // whether a line's rows were made under other settings. Unsigned arithmetic makes the overflow
    // well defined.
    const uint32_t size = uint32_t(double(fontDescription.sizeQuarters()) * 2.5 + 0.5);
    return uint32_t(wrapWidth) * 145972072u - size * 1640531535u;
}

// Appends at least one row, even for an empty line or without a font, so every line keeps a place
// in the count tree. Row starts are offsets into the whole text: bytes 12 to 20 of a line starting
// at 100 give start 112, length 8.
int32_t QVTextArea::wrapLineRows(int32_t line, std::vector<TextAreaVisualLine>& out) {
    const jx::StringView t = lineText(line);
    const int32_t start = line >= 0 && line < int32_t(lines.size()) ? lines[size_t(line)].start : 0;
    if (t.empty() || !font) {
        out.push_back({start, 0, line, 0});
        return 1;
    }
    TextDrawParams p;
    initDrawParams(p);
    int32_t count = 0;
    const char* at = t.data();
    const char* end = t.data() + t.length();
    TextRow rows[8];
    while (at < end) {
        const int32_t got = breakTextRows(p, jx::StringView(at, size_t(end - at)), float(wrapWidth), rows, 8);
        if (got <= 0) break;
        for (int32_t k = 0; k < got; ++k) {
            const TextRow& r = rows[k];
            const int32_t rs = r.start ? int32_t(r.start - t.data()) : int32_t(at - t.data());
            const int32_t re = r.start ? int32_t(r.end - t.data()) : rs;
            out.push_back({start + rs, re - rs, line, int32_t(std::lround(r.width))});
            ++count;
        }
        const char* next = rows[got - 1].next;
        // Without progress the loop would never end, so it stops when the breaker gives no
        // position beyond the current one.
        if (!next || next <= at) break;
        at = next;
    }
    if (!count) {
        out.push_back({start, 0, line, 0});
        count = 1;
    }
    return count;
}

int32_t QVTextArea::rowsInPass(int32_t line, const std::vector<TextAreaVisualLine>& old,
                               std::vector<TextAreaVisualLine>& out) {
    // Must come first, since the width read below is the one measured here.
    measureLine(line);
    TextAreaLine& l = lines[size_t(line)];
    const int32_t length = int32_t(lineText(line).length());
    const float px = l.width * font->scale();
    const uint32_t key = wrapKey();
    int32_t count = 0;
    // Skips the row breaker when the line fits with room to spare. For 40 bytes, 200 pixels wide,
    // the test is 200 + 20 + 2 < wrapWidth, so a width of 300 gives one row.
    if (length > 0 && std::ceil(px + 0.5f * float(length)) + 2 < float(wrapWidth)) {
        out.push_back({l.start, length, line, int32_t(std::ceil(px + 0.25f * float(length)))});
        count = 1;
    } else if (l.wrapKey == key) {
        // Old rows cover whole lines, so a match is complete. A line with the right key that was
        // outside the old window finds nothing and is broken again.
        for (const TextAreaVisualLine& r : old)
            if (r.line == line) out.push_back(r), ++count;
    }
    if (!count) count = wrapLineRows(line, out);
    l.wrapKey = key;
    l.visualCount = count;
    if (lineCounts.count(line) != count) lineCounts.setCount(line, count);
    return count;
}

void QVTextArea::clearWrapWindow() {
    visualLines.clear();
}

void QVTextArea::updateWrapWindow(int32_t /*x*/, int32_t y, int32_t w, int32_t h) {
    const int32_t lh = lineHeight();
    const int32_t n = int32_t(lines.size());
    if (lh <= 0 || n == 0 || !font) return;
    if (lineCounts.size() != n) lineCounts.reset(n);
    const int32_t top = (y - padding[1]) / lh;
    const int32_t bottom = (y + h - padding[1]) / lh;
    w = std::max(w, 1);
    // The window starts at its first line's first row, so base turns a row number into an index.
    // If the view is still covered at the same width, nothing is rebuilt.
    const int32_t base = visualLines.empty() ? -1 : lineCounts.prefix(visualLines.front().line);
    if (w == wrapWidth && top - base >= 0 && bottom - base < int32_t(visualLines.size())) return;
    // A new width re-keys every line: the old rows are reused only at this width.
    wrapWidth = w;
    const std::vector<TextAreaVisualLine> old = std::move(visualLines);
    std::vector<TextAreaVisualLine> forward, backward;
    const int32_t start = lineCounts.lineOfVisual(std::max(top - 2, 0));
    const int32_t need = bottom + 2 - lineCounts.prefix(start);
    int32_t got = 0;
    for (int32_t line = start; line < n && got < need; ++line) got += rowsInPass(line, old, forward);
    int32_t missing = need - got;
    // When the text ends before enough rows are found, the window is filled from the lines above.
    for (int32_t line = forward.empty() ? n - 1 : forward.front().line - 1; line >= 0 && missing > 0;
         --line) {
        std::vector<TextAreaVisualLine> rows;
        missing -= rowsInPass(line, old, rows);
        // The walk goes upward, so each line's rows are inserted in front to keep text order.
        backward.insert(backward.begin(), rows.begin(), rows.end());
    }
    visualLines.reserve(std::bit_ceil(backward.size() + forward.size()));
    visualLines.assign(backward.begin(), backward.end());
    visualLines.insert(visualLines.end(), forward.begin(), forward.end());
}

void QVTextArea::layoutWrapped() {
    const int32_t lh = lineHeight();
    if (lh <= 0) return;
    // Must be read before the update, which corrects row counts as it breaks lines.
    const int32_t oldTotal = visualLineCount();
    const bool hadWindow = !visualLines.empty();
    updateWrapWindow(viewRect.x, viewRect.y, getContentRect().width, viewRect.height);
    const int32_t top = padding[1];
    if (viewRect.y > top && !visualLines.empty()) {
        // Whether the view reached the end is a matter of the rows before the update.
        if (viewRect.y + viewRect.height < top + lh * oldTotal) {
            // Compares the rows above the remembered top line now with those at the last layout.
            // If 15 have become 18 and lh is 20, the view moves down by 60 and the same line stays
            // on top.
            const int32_t before = lineCounts.prefix(topLine);
            if (topLine >= 0 && before != topLineRowsBefore && topLine >= visualLines.front().line - 1 &&
                topLine <= visualLines.back().line + 1)
                viewRect.y += lh * (before - topLineRowsBefore);
        } else if (hadWindow && visualLineCount() != oldTotal) {
            pendingShift += lh * (visualLineCount() - oldTotal);
        }
    }
    // Recorded after the shift, as the reference for the next layout.
    topLine = lineCounts.lineOfVisual(std::max((viewRect.y - top) / lh, 0));
    topLineRowsBefore = lineCounts.prefix(topLine);
}

// Returns null for a row outside the window. The pointer refers into visualLines and does not
// survive a rebuild of the window.
const TextAreaVisualLine* QVTextArea::windowRow(int32_t v) const {
    if (visualLines.empty()) return nullptr;
    const int32_t i = v - lineCounts.prefix(visualLines.front().line);
    if (i < 0 || i >= int32_t(visualLines.size())) return nullptr;
    return &visualLines[size_t(i)];
}

jx::StringView QVTextArea::visualLineText(int32_t v) const {
    // Without wrapping, rows and logical lines are the same, so v can be used directly as a line
    // number.
    if (!wrap) return lineText(v);
    const TextAreaVisualLine* r = windowRow(v);
    if (!r) return {};
    return jx::StringView(shownText().data() + r->start, size_t(r->length));
}

} // namespace qv
