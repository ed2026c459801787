// The styled text document's model: construction, settings, positions,
// selection and the style stack.
#include "ui/text/style_edit.h"

#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "base/font_registry.h"
#include "platform/clipboard_backend.h"
#include "ui/core/widget.h"

namespace qv {

namespace {

FontRegistry& registry() {
    if (QVWidget::fontRegistrySource)
        if (FontRegistry* r = QVWidget::fontRegistrySource()) return *r;
    return processFontRegistry();
}

jx::ImmutableString platformClipboardText() {
    jx::ImmutableString text;
    if (ClipboardBackendI* b = clipboardBackendSlot(); !b || !b->getText(text)) return {};
    return text;
}

void platformSetClipboardText(jx::StringView text) {
    if (ClipboardBackendI* b = clipboardBackendSlot()) b->setText(text);
}

} // namespace

Font* styleEditFont(const jx::FontDescription& description, uint32_t lookupFlags) {
    return registry().getFont(description, lookupFlags);
}

FontRef adoptFont(Font* f) {
    FontRef r(f);
    Font::releaseRef(f);
    return r;
}

StyleEditClipboard& styleEditClipboard() {
    static StyleEditClipboard clipboard{&platformClipboardText, &platformSetClipboardText};
    return clipboard;
}

bool isWordSeparator(uint8_t c) {
    return c == 0 || c == 9 || c == 10 || c == 13 || c == 32 || (c >= 33 && c <= 36) ||
           (c >= 38 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || (c >= 123 && c <= 126);
}

// ---- FragmentStyleStack ------------------------------------------------------

FragmentStyle& FragmentStyleStack::push() {
    const FragmentStyle inner = innermost();
    if (entries_.size() < size_t(count_ + 1)) entries_.resize(size_t(count_ + 1));
    FragmentStyle& e = entries_[size_t(count_)];
    e.description = inner.description;
    e.colour = inner.colour;
    e.underline = inner.underline;
    e.font = inner.font;
    ++count_;
    return e;
}

void FragmentStyleStack::pop() {
    if (count_ > 0 && entries_.size() >= size_t(count_)) --count_;
}

Font* FragmentStyleStack::currentFont() {
    FragmentStyle& e = innermost();
    if (!e.font && !e.description.isUnset()) e.font = adoptFont(styleEditFont(e.description, 7));
    return e.font.get();
}

void FragmentStyleStack::reset(const jx::FontDescription& description, uint32_t colour, Font* f) {
    count_ = 0;
    if (!(default_.description == description) || f) default_.font = FontRef(f);
    default_.description = description;
    default_.colour = colour;
    default_.underline = 0;
}

// ---- construction -------------------------------------------------------------

StyleEdit::StyleEdit() {
    clear(true);
}

StyleEdit::~StyleEdit() {
    if (listener) listener->stopCaretBlink();
    clear(false);
    highlighters.removeAll();
    gutterDecorators.removeAll();
}

void StyleEdit::setText(jx::StringView text, bool caretAtEnd) {
    if (!text.empty()) {
        clear(true);
        insertIntoBlock(*blocks.first(), 0, text, true, true);
        setCaretPosition(blocks.first(), 0, true, false);
        rememberedX = caretX;
        scrollToCaret(true, false);
        if (caretAtEnd) placeCaretAtEdge(1);
        notifyChanged();
        return;
    }
    const bool wasEmpty = isEmpty();
    clear(true);
    rememberedX = caretX;
    scrollToCaret(true, true);
    if (!wasEmpty) notifyChanged();
}

std::string StyleEdit::getText() const {
    std::string out;
    for (TextBlock* b = blocks.first(); b; b = b->next()) out += b->text;
    return out;
}

bool StyleEdit::getSelectedText(std::string& out) const {
    out.clear();
    if (!hasSelection()) return true;
    const TextPosition& s = selectionStart;
    const TextPosition& e = selectionEnd;
    if (s.block == e.block) {
        out.append(s.block->text, size_t(s.offset), size_t(e.offset - s.offset));
        return true;
    }
    out.append(s.block->text, size_t(s.offset));
    for (TextBlock* b = s.block->next(); b && b != e.block; b = b->next()) out += b->text;
    out.append(e.block->text, 0, size_t(e.offset));
    return true;
}

// ---- settings ------------------------------------------------------------------

void StyleEdit::setFont(const jx::FontDescription& description) {
    if (description == fontDescription && font) return;
    fontDescription = description;
    font = adoptFont(styleEditFont(description, 7));
    relayout(true);
    updateCaretPosition();
    rememberedX = caretX;
    runHighlighters();
}

void StyleEdit::setFontDirect(Font* f) {
    if (f == font.get()) return;
    font = FontRef(f);
    if (f) fontDescription = f->description();
    relayout(true);
    updateCaretPosition();
    rememberedX = caretX;
    runHighlighters();
}

void StyleEdit::setStyling(bool on) {
    if (has(kStyling) == on) return;
    setFlag(kStyling, on);
    relayout(true);
}

uint32_t StyleEdit::setWhitespaceMode(int32_t mode) {
    const uint32_t old = flags;
    flags = (flags & ~kWhitespaceMask) | ((uint32_t(mode) << kWhitespaceShift) & kWhitespaceMask);
    return old;
}

void StyleEdit::setPassword(bool on) {
    if (has(kPassword) == on) return;
    setFlag(kPassword, on);
    relayout(true);
}

void StyleEdit::setWrap(bool on) {
    if (has(kWrap) == on) return;
    setFlag(kWrap, on);
    relayout(false);
}

void StyleEdit::setAlign(int32_t value) {
    flags = (flags & ~kAlignMask) | ((uint32_t(value) << kAlignShift) & kAlignMask);
    TextBlock* first = hasSelection() ? selectionStart.block : caret.block;
    TextBlock* last = hasSelection() ? selectionEnd.block : caret.block;
    for (TextBlock* b = first; b; b = b->next()) {
        if (b->align != uint8_t(value)) {
            b->align = uint8_t(value);
            layoutBlock(*b, false, true);
        }
        if (b == last) break;
    }
}

void StyleEdit::setLineSpacing(float spacing) {
    spacing = std::clamp(spacing, -1.0f, 10.0f);
    if (spacing == lineSpacing) return;
    lineSpacing = spacing;
    relayout(false);
    scrollToCaret();
}

void StyleEdit::setLetterSpacing(float spacing) {
    if (spacing == letterSpacing) return;
    letterSpacing = spacing;
    relayout(true);
}

void StyleEdit::setWordSpacing(float spacing) {
    if (spacing == wordSpacing) return;
    wordSpacing = spacing;
    relayout(true);
}

void StyleEdit::setTextTransform(uint8_t transform) {
    if (transform == textTransform) return;
    textTransform = transform;
    relayout(true);
}

void StyleEdit::setFaceHandle(int16_t handle) {
    if (handle == faceHandle) return;
    faceHandle = handle;
    relayout(true);
}

void StyleEdit::setVisibleSize(int32_t width, int32_t height) {
    width = std::max(width, 1), height = std::max(height, 1);
    if (width == visibleWidth && height == visibleHeight) return;
    const bool widthChanged = width != visibleWidth;
    visibleWidth = width, visibleHeight = height;
    const uint32_t align = (flags & kAlignMask) >> kAlignShift;
    if (widthChanged && (has(kWrap) || align == 2 || align == 3)) relayout(false);
    updateCaretPosition();
    rememberedX = caretX;
}

void StyleEdit::setFocused(bool focused) {
    if (listener) focused ? listener->startCaretBlink() : listener->stopCaretBlink();
    caretShown = focused ? 1 : 0;
    invalidateCaret();
    invalidateSelection();
}

// ---- positions ---------------------------------------------------------------------

int32_t StyleEdit::documentOffsetOf(const TextPosition& p) const {
    int32_t n = 0;
    for (TextBlock* b = blocks.first(); b && b != p.block; b = b->next()) n += b->length();
    return n + p.offset;
}

bool StyleEdit::caretFromOffset(TextPosition& out, int32_t offset, bool preferNext) const {
    if (offset < 0) return false;
    for (TextBlock* b = blocks.first(); b; b = b->next()) {
        if (b->length() >= offset) {
            if (preferNext && offset == b->length() && b->next()) {
                out = {b->next(), 0};
            } else {
                out = {b, offset};
            }
            return true;
        }
        offset -= b->length();
    }
    return false;
}

TextPosition StyleEdit::positionOf(int32_t offset) const {
    TextPosition p;
    if (!caretFromOffset(p, offset, true)) p = {nullptr, 0};
    // A replayed record names exact bytes.
    if (p.block && !undoStack.replaying) p.offset = snapToCharacter(*p.block, p.offset, true);
    return p;
}

int32_t StyleEdit::snapToCharacter(const TextBlock& b, int32_t offset, bool pairs) {
    // A position never splits a character or a CR LF pair: back over up to
    // three continuation bytes, or before the CR.
    if (pairs && offset > 0 && offset < b.length() && b.text[size_t(offset)] == '\n' &&
        b.text[size_t(offset - 1)] == '\r')
        return offset - 1;
    for (int32_t i = 0; i < 3 && offset > 0 && offset < b.length(); ++i) {
        if ((uint8_t(b.text[size_t(offset)]) & 0xC0) != 0x80) break;
        --offset;
    }
    return offset;
}

bool StyleEdit::setCaretPosition(TextBlock* block, int32_t offset, bool snap, bool forward) {
    if (block) {
        while (offset > block->length() && block->next()) offset -= block->length(), block = block->next();
        while (offset < 0 && block->prev()) block = block->prev(), offset += block->length();
        offset = std::clamp(offset, 0, block->length());
        if (!undoStack.replaying) offset = snapToCharacter(*block, offset, !snap);
        if (snap && !block->fragments.empty()) {
            TextFragment* f = &block->fragments.back();
            for (TextFragment& g : block->fragments)
                if (int32_t(g.end()) > offset) {
                    f = &g;
                    break;
                }
            if (f->isBreak() && int32_t(f->offset) < offset) {
                if (forward && block->next())
                    block = block->next(), offset = 0;
                else
                    offset = int32_t(f->offset);
            }
        }
    }
    const bool changed = block != caret.block || offset != caret.offset;
    caret = {block, offset};
    if (block) updateCaretPosition();
    return changed;
}

void StyleEdit::setCaretOffset(int32_t offset, bool snap, bool forward) {
    setCaretPosition(blocks.first(), offset, snap, forward);
}

void StyleEdit::placeCaretAtEdge(int32_t edge) {
    if (edge == 0)
        setCaretPosition(blocks.first(), 0, true, false);
    else
        setCaretPosition(blocks.last(), blocks.last()->length(), true, false);
}

TextBlock* StyleEdit::blockAtY(int32_t y) const {
    for (TextBlock* b = blocks.first(); b; b = b->next())
        if (b->bottom() > y) return b;
    return blocks.last();
}

// ---- selection -------------------------------------------------------------------

bool StyleEdit::isAllSelected() const {
    return hasSelection() && selectionStart.block == blocks.first() && selectionStart.offset == 0 &&
           selectionEnd.block == blocks.last() && selectionEnd.offset == blocks.last()->length();
}

bool StyleEdit::selectAll() {
    if (isAllSelected()) return false;
    selectionStart = {blocks.first(), 0};
    selectionEnd = {blocks.last(), blocks.last()->length()};
    if (selectionStart == selectionEnd) {
        selectionStart = selectionEnd = {};
        return false;
    }
    for (TextBlock* b = blocks.first(); b; b = b->next())
        if (listener) listener->invalidate({0, b->y - scrollY, visibleWidth, b->height});
    return true;
}

bool StyleEdit::selectNone() {
    if (!hasSelection()) return false;
    invalidateSelection();
    selectionStart = selectionEnd = {};
    return true;
}

void StyleEdit::normalizeSelection() {
    if (!selectionStart.block || !selectionEnd.block) {
        selectionStart = selectionEnd = {};
        return;
    }
    if (selectionStart == selectionEnd) {
        selectionStart = selectionEnd = {};
        return;
    }
    const bool reversed = selectionStart.block == selectionEnd.block
                              ? selectionEnd.offset < selectionStart.offset
                              : selectionEnd.block->index < selectionStart.block->index;
    if (reversed) std::swap(selectionStart, selectionEnd);
}

void StyleEdit::selectRange(int32_t from, int32_t to) {
    const TextPosition a = positionOf(from), b = positionOf(to);
    invalidateSelection();
    selectionStart = a, selectionEnd = b;
    if (!a.block || !b.block) {
        selectionStart = selectionEnd = {};
        return;
    }
    normalizeSelection();
    invalidateSelection();
}

void StyleEdit::extendSelectionFrom(const TextPosition& p) {
    invalidateSelection();
    if (!hasSelection()) {
        selectionStart = p, selectionEnd = caret;
    } else if (selectionStart == p) {
        selectionStart = caret;
    } else {
        selectionEnd = caret;
    }
    normalizeSelection();
    invalidateSelection();
}

void StyleEdit::invalidateSelection() {
    if (!listener || !hasSelection()) return;
    const int32_t top = selectionStart.block->y, bottom = selectionEnd.block->bottom();
    listener->invalidate({0, top - scrollY, visibleWidth, bottom - top});
}

void StyleEdit::invalidateCaret() {
    if (listener) listener->invalidate({caretX - scrollX, caretY - scrollY, caretWidth, caretHeight});
}

void StyleEdit::reportCaretRect() {
    invalidateCaret();
}

// ---- queries -------------------------------------------------------------------------

bool StyleEdit::isEmpty() const {
    if (blocks.count() != 1) return false;
    const std::string& t = blocks.first()->text;
    return t.empty() || t == "\n" || t == "\r\n";
}

jx::Vec2F StyleEdit::contentSize() {
    if (has(kRecomputeWidth)) {
        contentWidth = 0;
        for (TextBlock* b = blocks.first(); b; b = b->next()) contentWidth = std::max(contentWidth, b->width);
        flags &= ~kRecomputeWidth;
    }
    return {float(padding.left + padding.right + contentWidth),
            float(padding.top + padding.bottom + contentHeight)};
}

jx::Vec2F StyleEdit::widgetToDocument(jx::Vec2F p) const {
    return {p.x + float(scrollX - padding.left - gutterWidth), p.y + float(scrollY - padding.top)};
}

char StyleEdit::byteBefore(const TextBlock& b, jx::StringView run) {
    const char* start = b.text.data();
    if (run.data() > start && run.data() <= start + b.text.size()) return run.data()[-1];
    return ' ';
}

jx::StringView StyleEdit::transformText(jx::StringView run, char first) {
    if (run.empty() || (textTransform != 38 && textTransform != 39 && textTransform != 40)) return run;
    transformBuffer.assign(run.data(), run.size());
    for (size_t i = 0; i < transformBuffer.size(); ++i) {
        char& c = transformBuffer[i];
        if (textTransform == 38 && c >= 'a' && c <= 'z') c = char(c - 32);
        if (textTransform == 39 && c >= 'A' && c <= 'Z') c = char(c + 32);
        if (textTransform == 40 && c >= 'a' && c <= 'z') {
            const char before = i ? transformBuffer[i - 1] : first;
            if (before == '\t' || before == '\n' || before == '\f' || before == '\r' || before == ' ')
                c = char(c - 32);
        }
    }
    return jx::StringView(transformBuffer.data(), transformBuffer.size());
}

} // namespace qv
