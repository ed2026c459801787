// Editing of the styled text document: the two primitives that change the
// text (insertIntoBlock and deleteSelection), block splitting and joining,
// the undo history, the clipboard commands and the line commands.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "base/text_functions.h"
#include "ui/text/style_edit.h"

namespace qv {

namespace {

// A block ends at a line break or at a NUL, which splits blocks as a break does.
bool endsWithBreak(const std::string& t) {
    return !t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == 0);
}

// The length of the piece of text up to and including its first line break
// or NUL (multi-line), or up to it (single-line); whole text without one.
size_t pieceLength(jx::StringView text, bool multiline, bool& hasBreak) {
    // For "ab\r\ncd" the multi-line length is 4, so the CRLF pair stays whole in one piece, while
    // the single-line length is 2. A CR that is the last byte of the text counts as a break by
    // itself, even if an LF follows where the text will be inserted; splitBlockText settles that
    // case later.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n' && text[i] != 0) continue;
        hasBreak = true;
        if (!multiline) return i;
        return (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
    }
    hasBreak = false;
    return text.size();
}

} // namespace

void StyleEdit::notifyChanged() {
    if (listener) listener->onChange();
    runHighlighters();
}

// ---- primitives ----------------------------------------------------------------

int32_t StyleEdit::insertIntoBlock(TextBlock& target, int32_t offset, jx::StringView text, bool split,
                                   bool propagate) {
    // Each return path below pairs this call with leaveEdit(). The result is the number of bytes
    // that really went in, which is less than text.size() when a single-line document drops
    // everything from the first break on, or when split is false and the text holds more than one
    // piece. Callers size the undo record and the caret move by that result.
    enterEdit();
    // After a block's final break is the start of the next block; after the
    // last block's, a new empty last block.
    TextBlock* into = &target;
    offset = std::clamp(offset, 0, into->length());
    if (offset == into->length() && endsWithBreak(into->text) && has(kMultiline)) {
        if (!into->next()) {
            auto* added = new TextBlock();
            added->align = uint8_t((flags & kAlignMask) >> kAlignShift);
            blocks.addAfter(added, into);
        }
        into = into->next(), offset = 0;
    }
    TextBlock& block = *into;
    const bool multi = has(kMultiline);
    bool hasBreak = false;
    // The first piece goes in before the split decision because both paths need it. In a
    // single-line document a text that starts with a break gives a piece of length 0.
    size_t piece = pieceLength(text, multi, hasBreak);
    block.text.insert(size_t(offset), text.data(), piece);
    int32_t total = int32_t(piece);
    jx::StringView rest(text.data() + piece, text.size() - piece);
    // One piece can still need a split: its break may have landed in the middle of the block, with
    // the old tail behind it.
    if (!split || !multi || rest.empty()) {
        splitBlock(block);
        layoutBlock(block, true, propagate);
        leaveEdit();
        return total;
    }
    // Each further piece goes right after the one before, which is the
    // next block's start unless a CR at a piece's end joined an LF already
    // in the text. The text goes in first; the blocks it touched are then
    // laid out once, in order (linear in the pieces, not quadratic).
    std::unordered_set<TextBlock*> touched{&block, splitBlockText(block)};
    TextBlock* current = &block;
    int32_t pos = offset + int32_t(piece);
    while (!rest.empty()) {
        // pos still counts from the start of current as it was before the split, so it can lie
        // beyond the shortened block. Putting "x\ry\nz" before the LF of "a\n" gives "ax\r",
        // "y\n", "\n" after two pieces with pos 5; the walk turns that into offset 2 of "y\n", and
        // the test below moves on to the start of the last block.
        while (current->next() && pos > current->length())
            pos -= current->length(), current = current->next();
        pos = std::min(pos, current->length());
        if (pos == current->length() && endsWithBreak(current->text)) {
            if (!current->next()) {
                auto* added = new TextBlock();
                added->align = uint8_t((flags & kAlignMask) >> kAlignShift);
                blocks.addAfter(added, current);
            }
            current = current->next(), pos = 0;
        }
        piece = pieceLength(rest, true, hasBreak);
        current->text.insert(size_t(pos), rest.data(), piece);
        total += int32_t(piece);
        rest = jx::StringView(rest.data() + piece, rest.size() - piece);
        touched.insert(current);
        touched.insert(splitBlockText(*current));
        pos += int32_t(piece);
    }
    FragmentStyleStack stack;
    // The stack starts with the styles in force ahead of the first touched block, and layoutNext
    // hands it on from block to block, so the walk must not skip a block.
    stylesBefore(&block, stack);
    for (TextBlock* b = &block; b && !touched.empty(); b = b->next()) {
        touched.erase(b);
        // The last one's layout carries a change of its end's style on.
        if (touched.empty())
            layoutBlock(*b, true, true);
        else
            layoutNext(*b, stack);
    }
    if (propagate) {
        propagateFrom(block);
        contentHeight = blocks.last()->bottom();
    }
    leaveEdit();
    return total;
}

// Works on text alone: the new blocks enter the chain without layout, which the caller must do.
// Returns the last block of the run, or first itself when nothing was split. "a\nb\r\nc" becomes
// "a\n", "b\r\n" and "c".
TextBlock* StyleEdit::splitBlockText(TextBlock& first) {
    TextBlock* b = &first;
    for (;;) {
        const std::string& t = b->text;
        // The block's own final break is kept out of the search, otherwise "a\n" would be split
        // into "a\n" and an empty block. A closing CRLF is left out as a pair, so its CR isn't
        // mistaken for an inner break.
        size_t finalBreak = t.size();
        if (t.size() >= 2 && t[t.size() - 2] == '\r' && t.back() == '\n')
            finalBreak = t.size() - 2;
        else if (endsWithBreak(t))
            finalBreak = t.size() - 1;
        // The text's size means that no inner break was found; a real hit is always smaller, since
        // the search stops before finalBreak.
        size_t at = t.size();
        for (size_t i = 0; i < finalBreak; ++i)
            if (t[i] == 0 || t[i] == '\n' || t[i] == '\r') {
                at = i;
                break;
            }
        if (at == t.size()) return b;
        const size_t end = at + ((t[at] == '\r' && at + 1 < t.size() && t[at + 1] == '\n') ? 2 : 1);
        auto* nb = new TextBlock();
        nb->align = uint8_t((flags & kAlignMask) >> kAlignShift);
        // t refers to b's own text, so the tail has to be copied out before the erase cuts it off.
        nb->text.assign(t, end, std::string::npos);
        b->text.erase(end);
        blocks.addAfter(nb, b);
        b = nb;
    }
}

// Lays out the blocks split off, but not first, whose text may have become shorter; the caller
// lays that one out afterwards.
void StyleEdit::splitBlock(TextBlock& first, bool propagate) {
    TextBlock* last = splitBlockText(first);
    if (last == &first) return;
    // The new blocks are laid out in order, each below the one before and
    // the styles carried from one to the next; the last one's layout moves
    // the blocks after it once (a block of many lines split is linear in
    // them, not quadratic).
    FragmentStyleStack stack;
    stylesBefore(first.next(), stack);
    for (TextBlock* nb = first.next(); nb != last; nb = nb->next()) layoutNext(*nb, stack);
    // The last block is laid out by layoutBlock rather than layoutNext, so its index and top are
    // taken from its predecessor here, which must already have its final height.
    last->index = last->prev()->index + 1;
    last->y = last->prev()->bottom();
    layoutBlock(*last, true, propagate);
}

// Restores the rule that a block without a final break is the last one. It does nothing when the
// rule already holds. One join is enough, because the absorbed text either ends with a break of
// its own or came from the last block.
void StyleEdit::joinWithNext(TextBlock& block) {
    TextBlock* next = block.next();
    if (!next || endsWithBreak(block.text)) return;
    ++revision;
    const int32_t at = block.length();
    block.text += next->text;
    // Positions in the absorbed block must be moved before it is deleted. With "ab" taking in
    // "cd\n", offset 1 of the old block becomes offset 3 of the joined one.
    for (TextPosition* p : {&caret, &selectionStart, &selectionEnd})
        if (p->block == next) *p = {&block, at + p->offset};
    pressedFragment = nullptr;
    contentTotal -= next->contentCount;
    blocks.remove(next);
    delete next;
    block.height = 0;
    layoutBlock(block, true, true);
}

// Needs a normalized selection, as it walks from the start block forward to the end block. The
// ends are copied and the document offset is taken first, because the selection is cleared and the
// text changes before they are used.
void StyleEdit::deleteSelection() {
    if (!hasSelection()) return;
    enterEdit();
    const TextPosition s = selectionStart, e = selectionEnd;
    const int32_t at = documentOffsetOf(s);
    invalidateSelection();
    selectionStart = selectionEnd = {};
    pressedFragment = nullptr;
    if (s.block == e.block) {
        // The record is made from a view into the block's text, so it has to be made before the
        // erase.
        recordUndo(at, jx::StringView(s.block->text.data() + s.offset, size_t(e.offset - s.offset)), false,
                   false, false);
        s.block->text.erase(size_t(s.offset), size_t(e.offset - s.offset));
        layoutBlock(*s.block, true, true);
    } else {
        std::string removed;
        // While an undo record is replayed recordUndo drops what it gets, so the removed text
        // isn't gathered at all.
        if (!undoStack.replaying) {
            removed.assign(s.block->text, size_t(s.offset));
            for (TextBlock* b = s.block->next(); b != e.block; b = b->next()) removed += b->text;
            removed.append(e.block->text, 0, size_t(e.offset));
        }
        s.block->text.erase(size_t(s.offset));
        // Moving the following blocks is left to the layout of the end block, as the ones between
        // are about to go.
        layoutBlock(*s.block, true, false);
        while (s.block->next() != e.block) {
            TextBlock* middle = s.block->next();
            if (caret.block == middle) caret = s;
            contentTotal -= middle->contentCount;
            blocks.remove(middle);
            delete middle;
        }
        recordUndo(at, removed, false, false, false);
        e.block->text.erase(0, size_t(e.offset));
        // With the caret at 0 of the end block, the join below carries it to the end of what is
        // left of the start block, which is the deletion point.
        if (caret.block == e.block) caret = {e.block, 0};
        layoutBlock(*e.block, true, true);
    }
    // The end block goes first, since joining the start block deletes it. It lacks a break only if
    // the selection took its break too. Deleting from offset 1 of "ab\n" to offset 2 of "cd\n"
    // leaves "a" and "\n", which the second call joins to "a\n". In the one-block case the second
    // call finds nothing to do.
    joinWithNext(*e.block);
    joinWithNext(*s.block);
    setCaretPosition(s.block, s.offset, true, false);
    rememberedX = caretX;
    leaveEdit();
}

// The sum may lie past the end of the caret's block: after "x\ny" is put at offset 1 of "ab", the
// caret is asked for offset 4 while its block is now "ax\n".
void StyleEdit::advanceCaret(int32_t n) {
    setCaretPosition(caret.block, caret.offset + n, false, false);
    updateCaretPosition();
    rememberedX = caretX;
}

// The offset for the undo record is read after the selection is gone and before the insertion, so
// that it fits the text the record will be replayed on. Returns the caret's x, not a byte count.
int32_t StyleEdit::insertText(jx::StringView text) {
    deleteSelection();
    const int32_t at = caretOffset();
    const int32_t n = insertIntoBlock(*caret.block, caret.offset, text, true, true);
    recordUndo(at, jx::StringView(text.data(), size_t(n)), true, false, true);
    advanceCaret(n);
    // Past an inserted line break the caret stands at the next block's start.
    setCaretPosition(caret.block, caret.offset, true, true);
    rememberedX = caretX;
    return caretX;
}

bool StyleEdit::insertCodepoint(uint32_t cp, int32_t modifiers) {
    if (has(kReadOnly) || cp == 0) return false;
    // Ctrl alone marks a shortcut, but Ctrl with Alt is let through because AltGr characters
    // arrive that way on Windows.
    if ((modifiers & kModCtrl) && !(modifiers & kModAlt)) return false;
    // Surrogates and values past U+10FFFF would put invalid UTF-8 in the text.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    char bytes[4];
    const int n = jx::utf8Encode(cp, bytes);
    if (n <= 0) return false;
    insertText(jx::StringView(bytes, size_t(n)));
    resetCaretBlink();
    notifyChanged();
    scrollToCaret();
    updateGutterWidth();
    return true;
}

// ---- undo ---------------------------------------------------------------------------

void StyleEdit::recordUndo(int32_t offset, jx::StringView text, bool inserted, bool chained, bool merge) {
    // Replayed edits pass through the same primitives as typed ones. Stopping here keeps them out
    // of the history and, just as needed, leaves the redo list uncleared while it is being worked
    // through.
    if (undoStack.replaying || has(kReadOnly)) return;
    undoStack.redoRecords.clear();
    std::vector<UndoRecord>& records = undoStack.undoRecords;
    if (merge && inserted && !records.empty() && !text.empty()) {
        int32_t pos = 0;
        jx::utf8Step(text.data(), pos, int32_t(text.size()));
        UndoRecord& last = records.back();
        // Only a single character that starts right where the last insertion ended can join it: a
        // record at offset 5 holding "ab" takes one at 7. A longer text gets its own record.
        if (pos == int32_t(text.size()) && last.inserted &&
            last.offset + int32_t(last.text.size()) == offset) {
            const bool lastBreak = last.text.find_first_of("\r\n") != std::string::npos;
            const bool lastSpace = last.text.find(' ') != std::string::npos;
            // Typing "ab cd" yields the records "ab " and "cd": a space still joins the word
            // before it, and the next letter then starts anew. A record that holds a line break
            // takes nothing more, so undo goes back about a word or a line at a time.
            if ((text[0] == ' ' && !lastBreak) || (!lastSpace && !lastBreak)) {
                last.text.append(text.data(), text.size());
                return;
            }
        }
    }
    records.push_back({std::string(text.data(), text.size()), offset, uint8_t(inserted), uint8_t(chained)});
}

void StyleEdit::applyUndoRecord(const UndoRecord& r, bool undoing) {
    // r usually lives in one of the two history lists. The flag keeps recordUndo from clearing or
    // growing them while the reference is in use, so it must be set before the first edit and
    // reset after the last.
    undoStack.replaying = 1;
    const int32_t end = r.offset + int32_t(r.text.size());
    // Undoing an insertion and redoing a removal both delete the span; the other two cases put the
    // text back. Offsets are document bytes, valid because records are replayed strictly in stack
    // order.
    if (undoing == (r.inserted != 0)) {
        selectRange(r.offset, end);
        invalidateSelection();
        deleteSelection();
    } else {
        selectNone();
        TextPosition p;
        if (caretFromOffset(p, r.offset, true)) setCaretPosition(p.block, p.offset, false, false);
        insertText(r.text);
        if (undoing && r.text.size() > 1) selectRange(r.offset, end);
    }
    scrollToCaret(true, true);
    undoStack.replaying = 0;
}

void StyleEdit::undo() {
    std::vector<UndoRecord>& u = undoStack.undoRecords;
    std::vector<UndoRecord>& r = undoStack.redoRecords;
    if (u.empty()) return;
    // A chained record belongs to the one recorded after it. The loop therefore looks at the
    // record now on top, and goes on while that one is chained; each record is moved to the redo
    // list first and applied from there.
    for (;;) {
        r.push_back(std::move(u.back()));
        u.pop_back();
        if (u.empty() || !u.back().chained) break;
        applyUndoRecord(r.back(), true);
    }
    applyUndoRecord(r.back(), true);
    updateGutterWidth();
    notifyChanged();
}

void StyleEdit::redo() {
    std::vector<UndoRecord>& u = undoStack.undoRecords;
    std::vector<UndoRecord>& r = undoStack.redoRecords;
    if (r.empty()) return;
    for (;;) {
        u.push_back(std::move(r.back()));
        r.pop_back();
        // Here the chained flag is read from the record just moved, since the rest of its group is
        // still on the redo list. The unchained record that closes the group is applied after the
        // loop.
        if (r.empty() || !u.back().chained) break;
        applyUndoRecord(u.back(), false);
    }
    applyUndoRecord(u.back(), false);
    updateGutterWidth();
    notifyChanged();
}

void StyleEdit::clear(bool keepOneBlock) {
    undoStack.undoRecords.clear();
    undoStack.redoRecords.clear();
    selectNone();
    TextBlock* only = blocks.first();
    // A document that is already empty and laid out keeps its block; only the history and the
    // selection have been reset by then.
    if (keepOneBlock && blocks.count() == 1 && only->text.empty() && !only->fragments.empty()) return;
    for (TextBlock* b = blocks.first(); b; b = b->next())
        if (listener) listener->invalidate({0, b->y - scrollY, visibleWidth, b->height});
    ++revision;
    blocks.deleteAll();
    contentTotal = 0;
    pressedFragment = nullptr;
    // The caret pointed into a deleted block. With keepOneBlock false it stays null and the
    // document has no blocks.
    caret = {};
    contentWidth = contentHeight = 0;
    if (!keepOneBlock) return;
    auto* b = new TextBlock();
    b->align = uint8_t((flags & kAlignMask) >> kAlignShift);
    blocks.addLast(b);
    splitBlock(*b);
    layoutBlock(*b, true, true);
    setCaretPosition(b, 0, true, false);
    rememberedX = caretX;
}

// ---- commands -------------------------------------------------------------------------

void StyleEdit::copy() {
    if (has(kPassword) || !hasSelection()) return;
    std::string text;
    getSelectedText(text);
    if (styleEditClipboard().setText) styleEditClipboard().setText(text);
}

void StyleEdit::cut() {
    if (has(kPassword)) return;
    if (hasSelection()) copy();
    // During a pointer drag, and in a read-only document below, cut has done no more than copy.
    if (dragMode != 0) return;
    if (has(kReadOnly)) {
        rememberedX = caretX;
        return;
    }
    // Without a selection the character after the caret is deleted instead. copy() didn't run in
    // that case, so the clipboard keeps its content.
    if (!hasSelection()) {
        const TextPosition p = caret;
        moveCaretHorizontally(true, false);
        extendSelectionFrom(p);
    }
    deleteSelection();
    rememberedX = caretX;
    notifyChanged();
    scrollToCaret();
    updateGutterWidth();
}

void StyleEdit::paste() {
    if (!styleEditClipboard().getText) return;
    const jx::ImmutableString text = styleEditClipboard().getText();
    if (text.empty()) return;
    insertText(text.view());
    scrollToCaret();
    updateGutterWidth();
    notifyChanged();
}

void StyleEdit::deleteSelected() {
    if (!hasSelection()) return;
    deleteSelection();
    updateGutterWidth();
    notifyChanged();
}

// ---- line commands ------------------------------------------------------------------------

void StyleEdit::insertNewline(bool autoIndent) {
    if (!has(kMultiline)) return;
    deleteSelection();
    // The block is taken after deleteSelection, which may have deleted or joined the one the caret
    // was in.
    TextBlock& b = *caret.block;
    const char* brk = has(kCrLf) ? "\r\n" : "\n";
    // Only tabs in front of the caret are repeated: in "\t\t\tx" with the caret at offset 1, the
    // new line gets one tab.
    const int32_t tabs = autoIndent ? std::min({caret.offset, leadingTabCount(b), 24}) : 0;
    std::string text = brk;
    // At the end of a last line without a break a second break makes the new
    // last line; with tabs to follow, the tab line is that line.
    if (caret.offset == b.length() && !endsWithBreak(b.text) && tabs == 0) text += brk;
    for (int32_t i = 0; i < tabs && text.size() < 28; ++i) text += '\t';
    const int32_t at = caretOffset();
    const int32_t n = insertIntoBlock(b, caret.offset, text, true, true);
    recordUndo(at, jx::StringView(text.data(), size_t(n)), true, false, true);
    advanceCaret(n);
    if (tabs > 0) return;
    TextFragment* f = fragmentForOffset(*caret.block, caret.offset, affinity);
    // If the caret has ended up behind a break, it is put in front of it and then at the start of
    // the next block, where there is one.
    if (f && f->isBreak() && int32_t(f->offset) < caret.offset) {
        setCaretPosition(caret.block, int32_t(f->offset), false, false);
        if (caret.block->next()) setCaretPosition(caret.block->next(), 0, false, false);
    }
    rememberedX = caretX;
}

void StyleEdit::indentLines(int32_t modifiers) {
    if (!has(kMultiline)) return;
    const bool shift = (modifiers & kModShift) != 0;
    // A selection inside one line that starts past its first column is replaced by a tab; one that
    // starts at column 0 indents the line. Shift does nothing in the first case.
    if (!hasSelection() || (selectionStart.offset > 0 && selectionStart.block == selectionEnd.block)) {
        if (!shift) insertText("\t");
        return;
    }
    const size_t before = undoStack.undoRecords.size();
    TextBlock* last = selectionEnd.block;
    for (TextBlock* b = selectionStart.block; b; b = b->next()) {
        // Taken anew for each line, because the tabs added or removed above have shifted the
        // document offsets.
        const int32_t at = documentOffsetOf({b, 0});
        if (!shift) {
            insertIntoBlock(*b, 0, "\t", false, true);
            recordUndo(at, "\t", true, true, false);
        } else if (!b->text.empty() && b->text[0] == '\t') {
            recordUndo(at, "\t", false, true, false);
            b->text.erase(0, 1);
            layoutBlock(*b, true, true);
        }
        if (b == last) break;
    }
    // Opening the last record's chain closes the group, so one undo reverts all lines. If no line
    // changed, the record on top belongs to an earlier edit and must stay as it is.
    if (undoStack.undoRecords.size() > before) undoStack.undoRecords.back().chained = 0;
    // Removing a tab can leave an offset beyond its block: the end at 3 of "\tab" has to drop to
    // 2.
    for (TextPosition* p : {&selectionStart, &selectionEnd, &caret})
        if (p->block) p->offset = std::min(p->offset, p->block->length());
    normalizeSelection();
    updateCaretPosition();
}

void StyleEdit::duplicateLines() {
    if (!has(kMultiline) || has(kReadOnly)) return;
    const bool sel = hasSelection();
    TextBlock* first = sel ? selectionStart.block : caret.block;
    TextBlock* last = sel ? selectionEnd.block : caret.block;
    const TextPosition s = selectionStart, e = selectionEnd;
    const int32_t caretAt = caret.offset;
    std::string text;
    int32_t lines = 0;
    for (TextBlock* b = first; b; b = b->next()) {
        text += b->text, ++lines;
        if (b == last) break;
    }
    // A last line without a break gets one, so the copy stands on its own
    // line; an empty one two, as a final break makes no line of its own.
    const char* brk = has(kCrLf) ? "\r\n" : "\n";
    if (text.empty()) text = std::string(brk) + brk;
    if (!endsWithBreak(text)) text += brk;
    setCaretPosition(first, 0, false, false);
    selectNone();
    const int32_t at = caretOffset(), before = blocks.count();
    const int32_t n = insertIntoBlock(*first, 0, text, true, true);
    recordUndo(at, jx::StringView(text.data(), size_t(n)), true, false, false);
    advanceCaret(n);
    // The copy's lines stand above; the duplicated lines start as many
    // blocks lower as the copy made (an empty last line copies as none).
    TextBlock* moved = first;
    // Copying "a\n" and "b\n" adds two blocks, so the original "a\n" now starts two blocks below
    // first. The block object first itself holds the copy's first line.
    for (int32_t i = blocks.count() - before; i > 0 && moved->next(); --i) moved = moved->next();
    auto clamped = [](TextBlock* b, int32_t offset) {
        return TextPosition{b, std::min(offset, b->length())};
    };
    if (lines == 1) {
        caret = clamped(moved, caretAt);
        if (sel) selectionStart = clamped(moved, s.offset), selectionEnd = clamped(moved, e.offset);
    } else if (sel) {
        // The insertion split only the first line's block. The end lies in a later block here,
        // whose pointer and offset still fit, while the start has to follow its text to the new
        // block.
        selectionStart = clamped(moved, s.offset), selectionEnd = clamped(e.block, e.offset);
    }
    normalizeSelection();
    invalidateSelection();
    relayout(false);
    updateCaretPosition();
    rememberedX = caretX;
}

} // namespace qv
