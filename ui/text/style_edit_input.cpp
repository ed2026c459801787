// Keys and the pointer of the styled text document: caret moves, selection
// extension, deletion, the line commands, placing the caret by point and
// the press, drag and release with their click counts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/font_face.h"
#include "base/text_functions.h"
#include "ui/core/widget.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

bool isCaretKey(int32_t key, bool multiline) {
    // Up, Down and the page keys are caret keys in a multi-line document only. In handleKey this
    // group clears or extends the selection and doesn't report a change of the text.
    if (key == kKeyLeft || key == kKeyRight || key == kKeyHome || key == kKeyEnd) return true;
    return multiline && (key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown);
}

bool isVerticalKey(int32_t key) {
    return key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown;
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\r' || c == 0;
}

} // namespace

void StyleEdit::resetCaretBlink() {
    // Stopping and restarting around the flag makes the caret visible at once and starts its
    // blinking afresh after each action.
    if (listener) listener->stopCaretBlink();
    caretShown = 1;
    if (listener) listener->startCaretBlink();
}

// ---- words ---------------------------------------------------------------------

void StyleEdit::wordForward(int32_t& i, const std::string& t) const {
    const int32_t n = int32_t(t.size());
    if (i >= n) return;
    const char c = t[size_t(i)];
    // A line end is one step by itself, byte by byte, so a CRLF takes two. Otherwise a run of
    // separators is passed, or a word with the spaces after it: from 0 in "ab  cd" to 4.
    if (isLineEnd(c)) {
        ++i;
    } else if (isWordSeparator(uint8_t(c))) {
        while (i < n && isWordSeparator(uint8_t(t[size_t(i)])) && !isLineEnd(t[size_t(i)])) ++i;
    } else {
        while (i < n && !isWordSeparator(uint8_t(t[size_t(i)]))) ++i;
        while (i < n && t[size_t(i)] == ' ') ++i;
    }
}

void StyleEdit::wordBackward(int32_t& i, const std::string& t) const {
    while (i > 0 && t[size_t(i - 1)] == ' ') --i;
    // Spaces before i have been skipped already, so from the end of "ab  " the move goes to 0.
    // What is passed next, separators or a word, depends on the byte now in front.
    if (i > 0 && isWordSeparator(uint8_t(t[size_t(i - 1)])))
        while (i > 0 && isWordSeparator(uint8_t(t[size_t(i - 1)]))) --i;
    else
        while (i > 0 && !isWordSeparator(uint8_t(t[size_t(i - 1)]))) --i;
}

void StyleEdit::moveCaretHorizontally(bool forward, bool byWord) {
    affinity = forward ? 1 : 0;
    TextBlock* b = caret.block;
    if (!b) return;
    int32_t i = caret.offset;
    const bool atEdge = forward ? i >= b->length() : i <= 0;
    // At a block's edge a word move falls through to the single step, which crosses into the
    // neighbouring block. Password text also moves by characters, so that word limits don't show.
    if (byWord && !has(kPassword) && !atEdge) {
        forward ? wordForward(i, b->text) : wordBackward(i, b->text);
    } else if (forward) {
        if (i >= b->length() && b->next())
            b = b->next(), i = 0;
        else
            jx::utf8Next(b->text.data(), i, b->length());
    } else {
        // b is changed first, so the length is that of the previous block, its final break
        // included.
        if (i <= 0 && b->prev())
            b = b->prev(), i = b->length();
        else if (i > 0)
            jx::utf8StepBack(b->text.data(), i);
    }
    setCaretPosition(b, i, true, forward);
}

// ---- by point -------------------------------------------------------------------

TextFragment* StyleEdit::fragmentAtPoint(TextBlock& b, float x, float y) {
    // Fragments are expected in line order. A point above the text hits the first line, one left
    // of a line its first fragment, one right of it its last, and one below everything the block's
    // last. Null is returned only for a block without fragments.
    const size_t n = b.fragments.size();
    for (size_t k = 0; k < n; ++k) {
        TextFragment& f = b.fragments[k];
        if (!(y < float(f.lineTop + f.lineHeight))) continue;
        const bool lastOfLine = k + 1 == n || b.fragments[k + 1].lineTop > f.lineTop;
        if (x < f.x + fragmentWidth(f, b, fontOf(f)) || lastOfLine) return &f;
    }
    return n ? &b.fragments.back() : nullptr;
}

int32_t StyleEdit::offsetInFragment(TextFragment& f, TextBlock& b, float x) {
    // The result is a byte offset within the fragment. A break without content has no inside, and
    // inline content or a tab is one unit that is split at half its width.
    if (f.isBreak() && !f.content) return 0;
    if (f.content || f.kind() == kFragmentTab) return x > fragmentWidth(f, b, fontOf(f)) / 2 ? 1 : 0;
    const int32_t n = int32_t(f.length);
    if (n == 0) return 0;
    std::vector<float> pos(size_t(n) + 1);
    const char* s = b.text.data() + f.offset;
    // Each character is drawn as one mask glyph of width w, and all its bytes get the same left
    // edge. For "éa", with é two bytes long, the positions are 0, 0, w and 2w.
    if (has(kPassword)) {
        const float w = measureRun(b, fontOf(f), "\xE2\x80\xA2").x;
        int32_t i = 0, k = 0;
        while (i < n) {
            const int32_t start = i;
            jx::utf8Next(s, i, n);
            for (int32_t j = start; j < i; ++j) pos[size_t(j)] = float(k) * w;
            ++k;
        }
        pos[size_t(n)] = float(k) * w;
    } else {
        TextDrawParams p;
        p.initWithFont2(fontOf(f));
        applyTextSettings(p);
        const jx::StringView run(s, size_t(n));
        glyphPositions(p, transformText(run, byteBefore(b, run)), pos.data());
    }
    // The nearer edge of a character wins, and stepping by whole characters keeps the result out
    // of the middle of a UTF-8 sequence. In the example above x = 0.4w gives 0 and x = 0.6w gives
    // 2.
    int32_t i = 0;
    while (i < n) {
        int32_t next = i;
        jx::utf8Next(s, next, n);
        if (x < (pos[size_t(i)] + pos[size_t(next)]) / 2) return i;
        i = next;
    }
    return n;
}

bool StyleEdit::placeCaretAtPoint(int32_t x, int32_t y) {
    TextBlock* b = has(kMultiline) ? blockAtY(y) : blocks.first();
    if (!b) return false;
    // In a single-line document the height of the point is ignored and the first line is used.
    const float ly = has(kMultiline) ? float(y - b->y) : 0.0f;
    TextFragment* f = fragmentAtPoint(*b, float(x), ly);
    int32_t offset = 0;
    if (f) offset = int32_t(f->offset) + offsetInFragment(*f, *b, float(x) - f->x);
    offset = std::clamp(offset, 0, b->length());
    // A caret placed by point stays in front of the line break: offset 3 in "ab\n" becomes 2.
    if (TextFragment* at = fragmentForOffset(*b, offset, 0);
        at && at->isBreak() && int32_t(at->offset) < offset)
        offset = int32_t(at->offset);
    // Tells whether block or offset changed; a mere flip of the affinity below doesn't count.
    const bool changed = caret.block != b || caret.offset != offset;
    caret = {b, offset};
    updateCaretPosition();
    // The end of a wrapped line and the start of the next share an offset.
    if (f && fragmentForOffset(*b, offset, affinity) != f) {
        affinity = affinity ? 0 : 1;
        updateCaretPosition();
    }
    return changed;
}

// Finds the place as placeCaretAtPoint does, but leaves the caret alone and gives a byte offset in
// the whole document, 0 when there is no block.
int32_t StyleEdit::offsetAtPoint(int32_t x, int32_t y) {
    TextBlock* b = has(kMultiline) ? blockAtY(y) : blocks.first();
    if (!b) return 0;
    const float ly = has(kMultiline) ? float(y - b->y) : 0.0f;
    TextFragment* f = fragmentAtPoint(*b, float(x), ly);
    const int32_t inBlock = f ? int32_t(f->offset) + offsetInFragment(*f, *b, float(x) - f->x) : 0;
    return documentOffsetOf({b, 0}) + inBlock;
}

// ---- keys ----------------------------------------------------------------------------

bool StyleEdit::handleKey(int32_t key, int32_t mods, int32_t character) {
    if (dragMode != 0) return false;
    const bool multi = has(kMultiline), ctrl = (mods & kModCtrl) != 0, shift = (mods & kModShift) != 0;
    // Kept to tell at the end whether a key changed the selection of a read-only document.
    const TextPosition oldStart = selectionStart, oldEnd = selectionEnd;
    const bool caretKey = isCaretKey(key, multi);
    if (caretKey) {
        resetCaretBlink();
        if (!shift) selectNone();
    }
    // The caret before any move, from which the selection is extended with Shift and for a
    // deletion without a selection.
    const TextPosition p = caret;
    TextBlock* b = caret.block;
    TextFragment* f = b ? fragmentForOffset(*b, caret.offset, affinity) : nullptr;
    bool handled = true;
    // Scrolls by one line and leaves the caret where it is. A line height of 20 with a lineSpacing
    // of 0.5 scrolls by 30.
    if (ctrl && multi && b && (key == kKeyUp || key == kKeyDown)) {
        const float s = font ? font->lineHeight() : 10.0f;
        const int32_t h = int32_t(std::lround(s * (1 + lineSpacing)));
        scrollTo(scrollX, scrollY + (key == kKeyUp ? -h : h));
        return true;
    }
    if (key == kKeyUp && multi && f) {
        // The point lies just above the current line, so from a block's first line it falls in the
        // block before. rememberedX keeps the column across shorter lines.
        placeCaretAtPoint(rememberedX, b->y + f->lineTop - 1);
    } else if (key == kKeyDown && multi && f) {
        placeCaretAtPoint(rememberedX, b->y + f->lineTop + f->lineHeight + 1);
    } else if (key == kKeyLeft || key == kKeyRight) {
        moveCaretHorizontally(key == kKeyRight, ctrl);
    } else if (key == kKeyHome) {
        placeCaretAtPoint(0, ctrl ? 0 : caretY);
    } else if (key == kKeyEnd) {
        placeCaretAtPoint(32000, ctrl ? blocks.last()->bottom() - 1 : caretY);
    } else if (key == kKeyPageUp && multi) {
        placeCaretAtPoint(rememberedX, caretY - visibleHeight);
    } else if (key == kKeyPageDown && multi && f) {
        placeCaretAtPoint(rememberedX, caretY + f->lineHeight + visibleHeight);
    } else if (character == 100 && ctrl) {
        if (multi && !has(kReadOnly)) duplicateLines();
    } else if (character == 56 && ctrl) {
        setWhitespaceMode((whitespaceMode() + 1) % 5);
        if (listener) listener->invalidate({0, 0, visibleWidth, visibleHeight});
    } else if (has(kReadOnly)) {
        handled = false;
    } else if (key == kKeyEnter && multi && !ctrl && !(mods & kModAlt)) {
        insertNewline(true);
    } else if (key == kKeyTab && multi) {
        indentLines(mods);
    } else if (key == kKeyBackspace || key == kKeyDelete) {
        // Deletion without a selection selects what the caret crosses and deletes that, so Ctrl
        // removes a word and a block's edge joins lines by the same path.
        if (!hasSelection()) {
            moveCaretHorizontally(key == kKeyDelete, ctrl);
            extendSelectionFrom(p);
        }
        deleteSelection();
    } else {
        handled = false;
    }
    if (caretKey && shift) extendSelectionFrom(p);
    // Vertical moves leave the remembered column alone, otherwise passing a short line would lose
    // it.
    if (!isVerticalKey(key)) rememberedX = caretX;
    if (handled && !caretKey) notifyChanged();
    if (key == kKeyEnter && !ctrl && listener && listener->onEnter()) handled = true;
    if (handled) {
        scrollToCaret(true, true);
        updateGutterWidth();
    }
    // In a read-only document a key counts as used only if it changed the selection, so a plain
    // caret move is reported as not handled.
    if (has(kReadOnly) && selectionStart == oldStart && selectionEnd == oldEnd) return false;
    return handled;
}

// ---- pointer --------------------------------------------------------------------------

TextPosition StyleEdit::selectionAnchor() const {
    // The anchor is the end opposite the caret, so it has to be read before the caret is moved.
    if (!hasSelection()) return caret;
    return caret == selectionStart ? selectionEnd : selectionStart;
}

bool StyleEdit::mouseDown(jx::Vec2F point, int32_t button, int32_t clicks, int32_t mods,
                          bool deferToRelease) {
    if (button != 1) return false;
    const bool shift = (mods & kModShift) != 0;
    setFlag(kShiftPressed, shift);
    const jx::Vec2F d = widgetToDocument(point);
    // A deferred press only notes the point; mouseUp places the caret there.
    if (deferToRelease) {
        pressPoint[0] = int32_t(d.x), pressPoint[1] = int32_t(d.y);
        return true;
    }
    if (!has(kPointerSelection)) return true;
    // Click counts run in a circle of three: 4 gives 1 again, 5 gives 2, and 0 is taken as 1.
    // mouseMove selects freely for 1, words for 2 and the whole block for 3.
    const uint8_t mode = uint8_t((std::max(clicks, 1) - 1) % 3 + 1);
    auto fragmentUnder = [&]() -> TextFragment* {
        if (!caret.block) return nullptr;
        const float ly = has(kMultiline) ? d.y - float(caret.block->y) : 0.0f;
        return fragmentAtPoint(*caret.block, d.x, ly);
    };
    pressPoint[0] = int32_t(d.x), pressPoint[1] = int32_t(d.y);
    if (!shift || has(kOutsideSelection)) {
        selectNone();
        // Set before the mouseMove call, which returns at once while it is 0. That call places the
        // caret, and fragmentUnder then searches the caret's block.
        dragMode = mode;
        mouseMove(point);
        pressedFragment = fragmentUnder();
        if (listener) listener->onSelectionPress(shift);
    } else {
        const TextPosition anchor = selectionAnchor();
        placeCaretAtPoint(int32_t(d.x), int32_t(d.y));
        selectionStart = anchor, selectionEnd = caret;
        normalizeSelection();
        invalidateSelection();
        rememberedX = caretX;
        dragMode = mode;
        pressedFragment = fragmentUnder();
    }
    resetCaretBlink();
    return true;
}

bool StyleEdit::mouseMove(jx::Vec2F point) {
    if (dragMode == 0) return false;
    const jx::Vec2F d = widgetToDocument(point);
    const int32_t x = int32_t(d.x), y = int32_t(d.y);
    if (has(kShiftPressed) && !has(kOutsideSelection)) {
        const TextPosition anchor = selectionAnchor();
        placeCaretAtPoint(x, y);
        selectionStart = anchor, selectionEnd = caret;
        normalizeSelection();
    } else {
        invalidateSelection();
        // Both ends are worked out anew from the press point on each move, so the widening to
        // words or blocks of an earlier move doesn't pile up.
        placeCaretAtPoint(pressPoint[0], pressPoint[1]);
        selectionStart = caret;
        placeCaretAtPoint(x, y);
        selectionEnd = caret;
        normalizeSelection();
    }
    invalidateSelection();
    rememberedX = caretX;
    if (dragMode == 2) {
        TextPosition s = hasSelection() ? selectionStart : caret;
        TextPosition e = hasSelection() ? selectionEnd : caret;
        wordBackward(s.offset, s.block->text);
        wordForward(e.offset, e.block->text);
        // Spaces passed by wordForward are given back, but not beyond the start of the selection
        // in the same block. A double click at offset 1 of "ab cd" gives 0 to 3, then 0 to 2.
        const int32_t floor = e.block == s.block ? s.offset : 0;
        while (e.offset > floor && e.block->text[size_t(e.offset - 1)] == ' ') --e.offset;
        // A line break stays outside a word selection.
        if (TextFragment* f = fragmentForOffset(*e.block, e.offset, 0);
            f && f->isBreak() && int32_t(f->offset) < e.offset)
            e.offset = std::max(int32_t(f->offset), floor);
        selectionStart = s, selectionEnd = e;
        normalizeSelection();
        setCaretPosition(e.block, e.offset, false, false);
        invalidateSelection();
    } else if (dragMode == 3 && caret.block) {
        TextBlock* b = caret.block;
        selectionStart = {b, 0}, selectionEnd = {b, b->length()};
        setCaretPosition(b, b->length(), true, false);
        normalizeSelection();
        invalidateSelection();
    }
    rememberedX = caretX;
    return true;
}

bool StyleEdit::mouseUp(jx::Vec2F point, int32_t button, int32_t mods, bool deferToRelease) {
    if (button != 1) return false;
    const bool clickCancelled = QVWidget::getCancelClick();
    // The caret goes to the point of the press, not of the release, and a cancelled click leaves
    // caret and selection as they were.
    if (deferToRelease && !clickCancelled) {
        selectNone();
        placeCaretAtPoint(pressPoint[0], pressPoint[1]);
        rememberedX = caretX;
        resetCaretBlink();
    }
    dragMode = 0;
    if (!clickCancelled && caret.block && pressedFragment) {
        const jx::Vec2F d = widgetToDocument(point);
        const float ly = has(kMultiline) ? d.y - float(caret.block->y) : 0.0f;
        TextFragment* f = fragmentAtPoint(*caret.block, d.x, ly);
        // Inline content is clicked only when press and release hit the same fragment. This
        // compares addresses, which is why edits that delete blocks reset pressedFragment.
        if (f == pressedFragment && f->content) f->content->click(*caret.block, *f, 1, mods);
    }
    return true;
}

} // namespace qv
