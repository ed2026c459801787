// Painting of the styled text document through its listener, and the
// gutter decorators and syntax highlighters that extend it.
#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "base/text_functions.h"
#include "ui/text/style_edit.h"

namespace qv {

namespace {

constexpr const char* kBullet = "\xE2\x80\xA2";

int32_t roundAway(float v) {
    return int32_t(std::lround(v));
}

// The next link is read before the call, so f may unlink the element it is given.
template <class T, class F> void each(jx::LinkListOf<T>& list, F f) {
    for (jx::Link* l = list.LinkList::first(); l;) {
        jx::Link* next = l->next;
        f(*T::elementOf(l));
        l = next;
    }
}

} // namespace

// Layers go from back to front, with the gutter last so that text scrolled to the left ends up
// beneath it. The stack is replayed up to the first visible block and then carried on by
// paintBlock, so the blocks must be painted in order.
void StyleEdit::paint(QVWidget* widget, const jx::Rect& clip, const jx::FontDescription& description,
                      uint32_t colour) {
    if (!listener) return;
    const jx::Rect textClip{gutterWidth, clip.y, clip.width, clip.height};
    const jx::Rect gutter{0, clip.y, gutterWidth, clip.height};
    // The document's font fits only its own description; for a different one the stack is given
    // null.
    styleStack.reset(description, colour, description == fontDescription ? font.get() : nullptr);
    const float ox = float(padding.left + gutterWidth - scrollX);
    const int32_t oy = padding.top - scrollY;
    TextBlock* first = blocks.first();
    while (first && first->next() && first->bottom() + oy < clip.y) first = first->next();
    // Styles opened above the painted area reach the visible text.
    for (TextBlock* b = blocks.first(); b && b != first; b = b->next())
        applyStylesOf(*b, styleStack, b->fragments.size());
    each(highlighters, [&](SyntaxHighlighter& h) {
        h.paintBackground(widget, *this, first, textClip, int32_t(ox), oy, styleStack);
    });
    const int32_t clipBottom = clip.y + clip.height;
    if (!highlighters.isEmpty() && first && first->y + oy < clipBottom)
        for (TextBlock* b = first; b && b->y + oy < clipBottom; b = b->next()) {
            BlockPaintContext c{listener, visibleWidth, b, &styleStack, ox, oy + b->y};
            const bool last = !b->next() || b->next()->y + oy >= clipBottom;
            each(highlighters, [&](SyntaxHighlighter& h) { h.paintBlock(widget, *this, c, last); });
        }
    // Text rectangles are painted before the blocks and lie behind the glyphs; content rectangles
    // come after, on top of what the contents draw.
    jx::RectList textRects, contentRects;
    if (hasSelection()) {
        // The tests below expect the start to lie before the end, by block index and then by
        // offset.
        const TextPosition& s = selectionStart;
        const TextPosition& e = selectionEnd;
        for (TextBlock* b = first; b && b->y + oy < clipBottom; b = b->next()) {
            if (b->index < s.block->index) continue;
            if (b->index > e.block->index) break;
            BlockPaintContext c{listener, visibleWidth, b, &styleStack, ox, oy + b->y};
            for (TextFragment& f : b->fragments) {
                if (b == s.block && int32_t(f.end()) <= s.offset) continue;
                if (b == e.block && s.block != e.block && int32_t(f.offset) >= e.offset) continue;
                if (b == e.block && s.block == e.block && int32_t(f.offset) > e.offset) continue;
                addSelectionRect(f, c, s, e, textRects, contentRects);
            }
        }
        for (const jx::Rect& r : textRects) listener->paintSelectionRect(widget, r, 0);
    }
    for (TextBlock* b = first; b && b->y + oy < clipBottom; b = b->next())
        paintBlock(*b, widget, ox, oy + b->y, styleStack);
    for (const jx::Rect& r : contentRects) listener->paintSelectionRect(widget, r, 0);
    paintCaret(widget, ox, oy, styleStack);
    each(highlighters, [&](SyntaxHighlighter& h) { h.paintOverlay(widget, *this); });
    if (gutterWidth > 0 && !gutterDecorators.isEmpty()) {
        listener->paintGutterBackground(widget, gutter);
        int32_t x = 0;
        size_t i = 0;
        each(gutterDecorators, [&](GutterDecorator& d) {
            // The widths come from measureGutter in the same list order; a decorator without an
            // entry gets 0.
            const int32_t w = i < decoratorWidths.size() ? decoratorWidths[i] : 0;
            d.paint(widget, *this, first, first ? first->index : 0, {x, clip.y, w, clip.height}, oy,
                    styleStack);
            x += w, ++i;
        });
        each(gutterDecorators, [&](GutterDecorator& d) { d.endPaint(widget, *this); });
    }
}

void StyleEdit::paintBlock(TextBlock& b, QVWidget* widget, float ox, int32_t y, FragmentStyleStack& stack) {
    BlockPaintContext c{listener, visibleWidth, &b, &stack, ox, y};
    each(highlighters, [&](SyntaxHighlighter& h) { h.beforeBlock(widget, *this, c); });
    const float limit = float(visibleWidth + padding.left + padding.right);
    for (size_t k = 0; k < b.fragments.size(); ++k) {
        TextFragment& f = b.fragments[k];
        const bool offRight = ox + f.x > limit;
        // A fragment ends where the next one on its line begins, so it is off to the left when
        // that one starts below 0. The lineTop test is needed because the first fragment of a new
        // line starts at the left again. The block's last fragment has no successor and is not
        // skipped this way.
        const bool offLeft = k + 1 < b.fragments.size() && ox + b.fragments[k + 1].x < 0 &&
                             b.fragments[k + 1].lineTop == f.lineTop;
        if (offRight || offLeft) {
            // Not drawn, but its style still reaches the text after it.
            if (f.content) f.content->applyStyle(stack);
            continue;
        }
        each(highlighters, [&](SyntaxHighlighter& h) { h.beforeFragment(widget, c, f); });
        paintFragment(f, widget, c);
        each(highlighters, [&](SyntaxHighlighter& h) { h.afterFragment(widget, c, f); });
    }
}

void StyleEdit::paintFragment(TextFragment& f, QVWidget* widget, BlockPaintContext& c) {
    FragmentStyleStack& stack = *c.styles;
    // Font and colour are what the fragments before this one left on the stack, which is why
    // paintBlock applies the styles of skipped fragments too.
    Font* fnt = stack.currentFont();
    const uint32_t colour = stack.innermost().colour;
    const int32_t a = blockTextTop();
    // For a style tag, paint draws nothing and only changes the stack for the text that follows.
    if (f.content) {
        f.content->paint(widget, c, f);
        return;
    }
    TextBlock& b = *c.block;
    const jx::Vec2F at{c.ox + f.x, float(c.y + f.y + a)};
    if (has(kPassword)) {
        if (f.kind() != kFragmentBreak) {
            // One bullet for each character, not byte, at the same step measureRun counts with, so
            // the drawn text and the caret agree.
            const float w = measureRun(b, fnt, kBullet).x;
            const size_t n = jx::utf8Length(b.text.data() + f.offset, f.length);
            for (size_t i = 0; i < n; ++i)
                listener->drawString(widget, {at.x + float(i) * w, at.y}, fnt, colour, kBullet);
        }
    } else {
        const int32_t m = whitespaceMode();
        if (f.kind() == kFragmentText) {
            const jx::StringView run(b.text.data() + f.offset, f.length);
            listener->drawString(widget, at, fnt, colour, transformText(run, byteBefore(b, run)));
        } else if (f.kind() == kFragmentSpace || f.kind() == kFragmentTab) {
            // With kWhitespaceBoundary the spaces at both ends of the block are marked and those
            // between words are not. The marks are drawn in the room the whitespace already takes
            // and do not alter the layout.
            const bool lead = (f.flags & kFragmentLeading) != 0, trail = (f.flags & kFragmentTrailing) != 0;
            const bool mark = m == kWhitespaceAll ||
                              (lead && (m == kWhitespaceBoundary || m == kWhitespaceLeading)) ||
                              (trail && (m == kWhitespaceBoundary || m == kWhitespaceTrailing));
            if (mark)
                listener->drawString(widget, at, fnt, whitespaceColour,
                                     f.kind() == kFragmentSpace ? "\xC2\xB7" : "\xC2\xBB");
        }
    }
    if (stack.innermost().underline) {
        // A sixteenth of the line height, at least 1: a height of 20 gives 1.25 and so 1, a height
        // of 40 gives 2.5 and so 3.
        const int32_t t =
            fnt && roundAway(fnt->lineHeight() / 16) > 1 ? roundAway(fnt->lineHeight() / 16) : 1;
        // Both edges are rounded from their positions, not the width, so that underlines of
        // neighbouring fragments meet.
        const int32_t left = roundAway(at.x), right = roundAway(at.x + fragmentWidth(f, b, fontOf(f)));
        const int32_t top = roundAway(at.y + float(baselineOffset())) + 1;
        listener->fillRect(widget, {left, top, right - left, t}, stack.innermost().colour);
    }
}

void StyleEdit::addSelectionRect(TextFragment& f, BlockPaintContext& c, const TextPosition& start,
                                 const TextPosition& end, jx::RectList& text, jx::RectList& contents) {
    TextBlock& b = *c.block;
    Font* fnt = fontOf(f);
    // A content is marked whole, however little of it is selected.
    if (f.content) {
        const jx::Rect r{roundAway(c.ox + float(roundAway(f.x))), c.y + f.y + blockTextTop(),
                         roundAway(fragmentWidth(f, b, fnt)), f.content->height(b, fnt, f)};
        if (!r.isEmpty()) contents.addUnion(r);
        return;
    }
    // Cuts the fragment down to the selection: for a fragment from 3 to 8 and a selection from 4
    // to 6, o is 4 and e is 6, so the rectangle runs from the width of its first byte to that of
    // its first three. Keeping e at or above o rules out a negative range.
    int32_t o = start.block == &b ? std::max(int32_t(f.offset), start.offset) : int32_t(f.offset);
    o = std::clamp(o, 0, b.length());
    int32_t e = end.block == &b ? std::min(int32_t(f.end()), end.offset) : int32_t(f.end());
    e = std::max(e, o);
    const float w = prefixWidth(f, b, fnt, o - int32_t(f.offset));
    float cw;
    // prefixWidth gives 0 for a break, so its full width is asked for directly; otherwise a
    // selected line end would not show.
    if (f.kind() == kFragmentBreak)
        cw = e > o ? fragmentWidth(f, b, fnt) : 0;
    else
        cw = prefixWidth(f, b, fnt, e - int32_t(f.offset)) - w;
    const jx::Rect r{int32_t(c.ox) + roundAway(f.x) + roundAway(w), c.y + f.y, roundAway(cw),
                     lineHeightFor()};
    if (!r.isEmpty()) text.addUnion(r);
}

void StyleEdit::paintCaret(QVWidget* widget, float ox, int32_t oy, FragmentStyleStack& stack) {
    // During a drag the caret is painted even while caretShown is 0.
    if (caretStyle == kCaretNone || !listener || (caretShown == 0 && dragMode == 0)) return;
    const int32_t x = caretX + int32_t(ox), y = caretY + oy;
    listener->paintCaret(widget, {x, y, caretWidth, caretHeight});
    // The block caret covers its character, so the character is drawn again on top, with all its
    // bytes. Tabs, breaks and contents are left out.
    if (caretStyle != kCaretBlock || !caret.block) return;
    TextBlock& b = *caret.block;
    const int32_t at = caret.offset;
    if (b.text.empty() || at >= b.length() || b.text[size_t(at)] == 0) return;
    TextFragment* f = fragmentForOffset(b, at, affinity);
    if (!f || f->content || f->kind() != kFragmentText) return;
    int32_t endAt = at;
    jx::utf8Next(b.text.data(), endAt, b.length());
    (void)stack;
    listener->drawCaretCharacter(widget, {float(x), float(y + blockTextTop())}, fontOf(*f),
                                 jx::StringView(b.text.data() + at, size_t(endAt - at)));
}

// ---- decorators and highlighters ----------------------------------------------------

void StyleEdit::addGutterDecorator(GutterDecorator* d, bool atFront) {
    // The order matters: relayout measures the gutter and cuts and places the blocks, and only
    // then are the highlighters told of the document. The other add and remove calls do the same.
    atFront ? gutterDecorators.addFirst(d) : gutterDecorators.addLast(d);
    relayout(true);
    runHighlighters();
}

void StyleEdit::addSyntaxHighlighter(SyntaxHighlighter* h, bool atFront) {
    atFront ? highlighters.addFirst(h) : highlighters.addLast(h);
    // Cutting again gives the new highlighter its onBlockCut for each block.
    relayout(true);
    runHighlighters();
}

void StyleEdit::removeGutterDecorator(GutterDecorator* d) {
    gutterDecorators.remove(d);
    relayout(true);
    runHighlighters();
}

void StyleEdit::removeSyntaxHighlighter(SyntaxHighlighter* h) {
    highlighters.remove(h);
    relayout(true);
    runHighlighters();
}

// relayout calls this before it places blocks. paint later matches widths to decorators by
// position, so a change to the list needs a new measurement.
void StyleEdit::measureGutter() {
    decoratorWidths.clear();
    gutterWidth = 0;
    each(gutterDecorators, [&](GutterDecorator& d) {
        decoratorWidths.push_back(d.width(*this));
        gutterWidth += decoratorWidths.back();
    });
}

// Only a changed total costs a relayout, since the text area depends on the sum.
void StyleEdit::updateGutterWidth() {
    int32_t sum = 0;
    each(gutterDecorators, [&](GutterDecorator& d) { sum += d.width(*this); });
    if (sum != gutterWidth) relayout(true);
}

void StyleEdit::notifyCaretMoved() {
    each(highlighters, [&](SyntaxHighlighter& h) { h.onCaretMoved(*this); });
}

// The add and remove calls run this after relayout, so highlighters find the fragments already cut
// and placed.
void StyleEdit::runHighlighters() {
    each(highlighters, [&](SyntaxHighlighter& h) { h.onDocumentChanged(*this); });
}

void StyleEdit::notifyStyleChanged(QVWidget* owner) {
    each(highlighters, [&](SyntaxHighlighter& h) { h.onStyleChanged(*this, owner); });
}

} // namespace qv
