// The styled text document's layout: cutting blocks into fragments,
// measuring them with the font the style stack gives each one, breaking
// lines, stacking blocks, the caret rectangle and scrolling to it.
#include <algorithm>
#include <cmath>

#include "base/font_face.h"
#include "base/text_functions.h"
#include "ui/style/font_feature_table.h"
#include "ui/text/style_edit.h"
#include "ui/text/text_draw.h"

namespace qv {

namespace {

constexpr const char* kBullet = "\xE2\x80\xA2";

int32_t roundAway(float v) {
    return int32_t(std::lround(v));
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// A fingerprint of the fonts the stack gives: its depth and every entry's description.
uint64_t styleKey(FragmentStyleStack& stack) {
    // The depth seeds the key, so stacks with the same innermost entry but different depths get
    // different keys. The font pointer goes in last, so a replaced font shows even under an equal
    // description.
    uint64_t h = 1469598103934665603ull ^ uint64_t(stack.count());
    const FragmentStyle& e = stack.innermost();
    h = (h ^ e.description.word) * 1099511628211ull;
    h = (h ^ e.description.familyId) * 1099511628211ull;
    return h ^ uint64_t(uintptr_t(e.font.get()));
}

} // namespace

int32_t StyleEdit::lineHeightFor() const {
    return font ? roundAway(font->lineHeight() * (1 + lineSpacing)) : 10;
}

// Half of the extra line spacing goes above the text. With ascent 15, font height 20 and line
// height 30 the baseline sits at 15 + (30 - 20) / 2 = 20, and blockTextTop gives the 5 above the
// glyphs.
int32_t StyleEdit::baselineOffset() const {
    if (!font) return 0;
    return roundAway(font->ascent()) + (lineHeightFor() - roundAway(font->lineHeight())) / 2;
}

int32_t StyleEdit::blockTextTop() const {
    return font ? baselineOffset() - roundAway(font->ascent()) : 0;
}

float StyleEdit::spaceAdvance(Font* f) const {
    if (!f || !f->face()) return 0;
    float units = 0;
    if (!f->face()->spaceAdvance(units)) return 0;
    return float(roundAway(units * f->scale()));
}

void StyleEdit::applyTextSettings(TextDrawParams& p) const {
    p.letterSpacing = letterSpacing;
    p.wordSpacing = wordSpacing;
    if (faceHandle != 0) {
        const auto [list, count] = css::FontFeatureTable::shared().lookup(uint16_t(faceHandle));
        p.fontFeatures = list, p.fontFeatureCount = count;
        if (count && p.shapingMode == 0) p.shapingMode = 2;
    }
}

// The nesting depth lives in a bit field of flags, so edits can nest. The revision moves on each
// entry, nested ones included.
void StyleEdit::enterEdit() {
    ++revision;
    const uint32_t depth = ((flags & kEditDepthMask) >> kEditDepthShift) + 1;
    flags = (flags & ~kEditDepthMask) | ((depth << kEditDepthShift) & kEditDepthMask);
}

// Needs a matching enterEdit: from depth 0 the subtraction wraps and fills the whole field. Only
// the call that brings the depth back to 0 tells the listener and returns true, so nested edits
// report once.
bool StyleEdit::leaveEdit() {
    const uint32_t depth = ((flags & kEditDepthMask) >> kEditDepthShift) - 1;
    flags = (flags & ~kEditDepthMask) | ((depth << kEditDepthShift) & kEditDepthMask);
    const bool done = (flags & kEditDepthMask) == 0;
    if (done && listener) listener->onContentChanged(flags);
    return done;
}

// ---- cutting ---------------------------------------------------------------

void StyleEdit::cutBlock(TextBlock& b) {
    ++revision;
    // A block this wide may have set contentWidth and may come out narrower, so the width is
    // marked for recomputing.
    if (b.width > 0 && b.width >= contentWidth) flags |= kRecomputeWidth;
    const std::string& t = b.text;
    const int32_t n = b.length();
    size_t used = 0;
    // The block's old share leaves contentTotal here and the new one joins after the cut. The two
    // must balance, because stylesBefore skips its walk when the total is 0.
    contentTotal -= b.contentCount;
    b.contentCount = 0;
    // Slots of the previous cut are reused in order and keep only their highlighter bits, so the
    // cached width is dropped too. The returned reference holds only until the next call, as
    // emplace_back may move the vector.
    auto next = [&](int32_t offset, int32_t length, uint32_t kind) -> TextFragment& {
        if (used == b.fragments.size()) b.fragments.emplace_back();
        TextFragment& f = b.fragments[used++];
        f.offset = uint32_t(offset), f.length = uint32_t(length);
        f.flags = (f.flags & kFragmentHighlighterBits) | kind;
        f.cachedWidth = 0;
        f.content.reset();
        f.font.reset();
        f.x = 0, f.y = 0, f.lineTop = 0, f.lineHeight = 0;
        return f;
    };
    int32_t i = 0;
    // Text "ab c" with a CR LF gives text at 0, a space at 2, text at 3 and one break of length 2
    // at 4. A break or a NUL ends the cut, so a block holds at most one break.
    while (i < n) {
        const char c = t[size_t(i)];
        if (c == '\t') {
            next(i, 1, kFragmentTab), ++i;
        } else if (c == '\r' || c == '\n') {
            const int32_t len = (c == '\r' && i + 1 < n && t[size_t(i) + 1] == '\n') ? 2 : 1;
            next(i, len, kFragmentBreak);
            i += len;
            break;
        } else if (c == 0) {
            break;
        } else if (int32_t tag = has(kStyling)
                                     ? contentFactory->tagLength(jx::StringView(t.data() + i, size_t(n - i)))
                                     : 0;
                   tag > 0) {
            // When the factory makes no content for the tag, the fragment stays ordinary text and
            // is not counted.
            TextFragment& f = next(i, std::min(tag, n - i), kFragmentText);
            f.content.reset(contentFactory->createContent(jx::StringView(t.data() + i, size_t(n - i)), tag));
            if (f.content) ++b.contentCount;
            i += int32_t(f.length);
        } else if (isWordSeparator(uint8_t(c))) {
            next(i, 1, c == ' ' ? kFragmentSpace : kFragmentText), ++i;
        } else {
            int32_t j = i + 1;
            while (j < n && !isWordSeparator(uint8_t(t[size_t(j)]))) ++j;
            next(i, j - i, kFragmentText);
            i = j;
        }
    }
    // A NUL gets an empty text fragment at its offset, an empty block one at 0. Each cut thus
    // leaves at least one fragment, which gives the block its line height and the caret a place.
    if (i < n && t[size_t(i)] == 0) next(i, 0, kFragmentText);
    if (used == 0) next(0, 0, kFragmentText);
    b.fragments.resize(used);
    contentTotal += b.contentCount;
    // Leading: the opening run of non-text kinds; trailing: all after the last text fragment.
    bool leading = true;
    // With two spaces, a word, a space, a word and a space, the first two are leading, the last is
    // trailing and the middle one is neither. In a block of spaces only, each fragment gets both
    // flags.
    for (TextFragment& f : b.fragments) {
        if (f.kind() == kFragmentText && (f.length > 0 || f.content)) leading = false;
        if (leading) f.flags |= kFragmentLeading;
    }
    for (size_t k = b.fragments.size(); k-- > 0;) {
        TextFragment& f = b.fragments[k];
        if (f.kind() == kFragmentText && (f.length > 0 || f.content)) break;
        f.flags |= kFragmentTrailing;
    }
    for (jx::Link* l = highlighters.LinkList::first(); l; l = l->next)
        SyntaxHighlighter::elementOf(l)->onBlockCut(b);
}

// ---- measuring -------------------------------------------------------------

jx::Vec2F StyleEdit::measureRun(TextBlock& b, Font* f, jx::StringView text) {
    if (!f) return {0, 0};
    TextDrawParams p;
    p.initWithFont2(f);
    applyTextSettings(p);
    // A password is as wide as one bullet times its characters, not its bytes: three characters in
    // four bytes take three bullets, just as paintFragment draws them.
    if (has(kPassword)) {
        const float w = measureText(p, kBullet);
        return {w * float(jx::utf8Length(text.data(), text.size())), f->lineHeight()};
    }
    return {measureText(p, transformText(text, byteBefore(b, text))), f->lineHeight()};
}

// The cache does not record its font: whoever changes a fragment's font must clear
// kFragmentWidthCached, as placeBlockGeometry does. A line break is as wide as a hyphen, and a tab
// is four rounded spaces, at least 1.
float StyleEdit::fragmentWidth(TextFragment& f, TextBlock& b, Font* fnt) {
    if (f.flags & kFragmentWidthCached) return f.cachedWidth;
    float w = 0;
    if (f.content)
        w = f.content->width(b, fnt, f);
    else if (f.kind() == kFragmentBreak)
        w = measureRun(b, fnt, "-").x;
    else if (f.kind() == kFragmentTab)
        w = std::max(4 * spaceAdvance(fnt), 1.0f);
    else
        w = measureRun(b, fnt, jx::StringView(b.text.data() + f.offset, f.length)).x;
    f.cachedWidth = w;
    f.flags |= kFragmentWidthCached;
    return w;
}

// n counts bytes from the fragment's start. Contents and tabs are indivisible, so a non-zero n
// gives their full width. A line break gives 0, which keeps the caret in front of it.
float StyleEdit::prefixWidth(TextFragment& f, TextBlock& b, Font* fnt, int32_t n) {
    if (f.kind() == kFragmentBreak && !f.content) return 0;
    if (f.content || f.kind() == kFragmentTab) return n ? fragmentWidth(f, b, fnt) : 0;
    if (n <= 0) return 0;
    if (n >= int32_t(f.length)) return fragmentWidth(f, b, fnt);
    n = std::min(n, b.length() - int32_t(f.offset));
    return measureRun(b, fnt, jx::StringView(b.text.data() + f.offset, size_t(n))).x;
}

// Adds up the opening tabs, spaces and list marks until another character or end. For "- item"
// that is the hyphen plus one space, and placeBlockGeometry starts the wrapped lines there, under
// the "i".
float StyleEdit::hangingIndent(TextBlock& b, Font* fnt, int32_t end) {
    float sum = 0;
    int32_t pos = 0;
    end = std::min(end, b.length());
    while (pos < end) {
        const int32_t start = pos;
        const uint32_t cp = jx::utf8Step(b.text.data(), pos, end);
        if (cp == '\t')
            sum += std::max(4 * spaceAdvance(fnt), 1.0f);
        else if (cp == ' ')
            sum += has(kPassword) ? measureRun(b, fnt, " ").x : spaceAdvance(fnt);
        else if (cp == '*' || cp == '-' || cp == 0x2022)
            sum += measureRun(b, fnt, jx::StringView(b.text.data() + start, size_t(pos - start))).x;
        else
            break;
    }
    return sum;
}

// ---- positions in a block ----------------------------------------------------

TextFragment* StyleEdit::fragmentForOffset(TextBlock& b, int32_t offset, int32_t aff) {
    if (b.fragments.empty()) return nullptr;
    // Where two fragments meet, aff picks one: for "ab cd" and offset 2, aff 1 gives "ab", which
    // ends there, and other values give the space, which starts there. At a wrap this chooses
    // between the end of one line and the start of the next. Offsets past the end fall to the last
    // fragment.
    for (TextFragment& f : b.fragments)
        if (aff == 1 ? int32_t(f.end()) >= offset : int32_t(f.end()) > offset) return &f;
    return &b.fragments.back();
}

int32_t StyleEdit::fragmentAtOffset(TextBlock& b, int32_t offset, int32_t aff) {
    TextFragment* f = fragmentForOffset(b, offset, aff);
    return f ? int32_t(f - b.fragments.data()) : int32_t(b.fragments.size()) - 1;
}

// The x is relative to the block, the y to the top of the document; neither includes padding or
// scrolling.
jx::Vec2F StyleEdit::pointAtOffset(TextBlock& b, int32_t offset) {
    if (b.fragments.empty()) return {0, float(b.y)};
    TextFragment* f = fragmentForOffset(b, offset, 0);
    return {f->x + prefixWidth(*f, b, fontOf(*f), offset - int32_t(f->offset)), float(f->y + b.y)};
}

int32_t StyleEdit::leadingTabCount(TextBlock& b) const {
    int32_t i = 0;
    while (i < int32_t(b.fragments.size()) && b.fragments[size_t(i)].kind() == kFragmentTab &&
           !b.fragments[size_t(i)].content)
        ++i;
    return i;
}

// ---- styles of earlier text ----------------------------------------------------

void StyleEdit::applyStylesOf(TextBlock& b, FragmentStyleStack& stack, size_t endFragment) {
    if (b.contentCount == 0) return;
    for (size_t k = 0; k < endFragment && k < b.fragments.size(); ++k)
        if (b.fragments[k].content) b.fragments[k].content->applyStyle(stack);
}

// Replays the tags of the blocks above from the document's defaults, so the cost grows with the
// distance from the top. A null block replays the whole document.
void StyleEdit::stylesBefore(TextBlock* block, FragmentStyleStack& stack) {
    stack.reset(fontDescription, stack.defaultEntry().colour, font.get());
    if (contentTotal == 0) return;
    for (TextBlock* b = blocks.first(); b && b != block; b = b->next())
        applyStylesOf(*b, stack, b->fragments.size());
}

// ---- geometry ------------------------------------------------------------------

namespace {

// Opening brackets, '$' and '@' hold on to what follows. A quote allows a break only when a space
// comes after it, so an opening quote stays with its word.
bool permitsAfter(StyleEdit&, TextBlock& b, TextFragment& f) {
    if (f.content) return f.content->breakAfter(b);
    if (f.length == 0) return true;
    const size_t last = f.offset + f.length - 1;
    const char c = b.text[last];
    if (c == '$' || c == '(' || c == '<' || c == '[' || c == '{' || c == '@') return false;
    if (isQuote(c) && !(last + 1 < b.text.size() && b.text[last + 1] == ' ')) return false;
    return true;
}

// The space is in the list, so "foo bar" breaks after the space and never before it. Closing
// punctuation stays with its word, and so does a quote that follows anything but a space.
bool permitsBefore(TextBlock& b, TextFragment& f) {
    if (f.content) return f.content->breakBefore(b);
    if (f.length == 0) return true;
    const char c = b.text[f.offset];
    static constexpr const char* kNoBreakBefore = "\n\r !),-.:;>?]}";
    for (const char* p = kNoBreakBefore; *p; ++p)
        if (c == *p) return false;
    if (isQuote(c) && f.offset > 0 && b.text[f.offset - 1] != ' ') return false;
    return true;
}

} // namespace

// The stack must come in with the styles in force at the block's start and goes out with those at
// its end, ready for the next block. The previous block must be placed already, as y and index
// derive from it.
void StyleEdit::placeBlockGeometry(TextBlock& b, FragmentStyleStack& stack) {
    // Fonts first: every fragment is measured with the font its styles give.
    for (TextFragment& f : b.fragments) {
        // The font is read before the fragment's own content changes the stack, so a tag is
        // measured in the enclosing font and only the text after it in the new one. The document's
        // own font is stored as null.
        Font* current = stack.currentFont();
        Font* wanted = current == font.get() ? nullptr : current;
        if (f.font.get() != wanted) f.font = FontRef(wanted), f.flags &= ~kFragmentWidthCached;
        if (f.content) f.content->applyStyle(stack);
    }
    b.endStyle = styleKey(stack);
    TextBlock* prev = b.prev();
    b.y = prev ? prev->bottom() : 0;
    b.index = prev ? prev->index + 1 : 0;
    const uint32_t defaultAlign = (flags & kAlignMask) >> kAlignShift;
    // With no room beside the gutter there is no width to wrap or align in; the block gets its y
    // and index but keeps its former size and fragment positions.
    if (visibleWidth - gutterWidth < 1 && (has(kWrap) || defaultAlign == 2 || defaultAlign == 3) &&
        !has(kAdaptToContent))
        return;
    if (!font) {
        b.height = 0;
        return;
    }
    const float avail = float(std::max(0, visibleWidth - padding.right - padding.left - gutterWidth));
    const bool wrap = has(kWrap);
    const int32_t n = int32_t(b.fragments.size());
    const int32_t lh = lineHeightFor(), base = baselineOffset();
    b.width = 0;
    float startX = 0;
    int32_t top = 0, i = 0;
    while (i < n) {
        // Take avail 100 and "hello big world" with widths 40, 5, 30, 5, 40. A break is possible
        // after each space; at "world" 80 + 40 exceeds 100, so the line ends after the second
        // space, with j 4 and lineWidth 80.
        float pen = startX, oppRight = 0, lineWidth;
        int32_t lastOpp = -1, j = n;
        for (int32_t k = i; k < n; ++k) {
            TextFragment& f = b.fragments[size_t(k)];
            const float w = fragmentWidth(f, b, fontOf(f));
            // Without an opportunity the line runs on past avail, so a long word is not split. The
            // k > i test gives each line at least one fragment, which keeps the outer loop moving.
            if (wrap && k > i && lastOpp >= 0 && pen + w > avail) {
                j = lastOpp + 1;
                break;
            }
            f.x = pen;
            pen += w;
            const bool lastOfBlock = k + 1 == n;
            if (wrap && permitsAfter(*this, b, f) &&
                (lastOfBlock || permitsBefore(b, b.fragments[size_t(k) + 1])))
                lastOpp = k, oppRight = pen;
        }
        // The right edge at the last opportunity; the line's own end when
        // there was none or only after the block's first fragment.
        lineWidth = j < n || lastOpp > 0 ? oppRight : pen;
        int32_t lineH = 0, lineBase = 0;
        // The largest baseline must be known before a fragment can be placed. Text 20 high with
        // baseline 15 beside content 30 high with baseline 10 gives lineBase 15; the content then
        // moves down 5 and the line grows to 35 in the second pass.
        for (int32_t k = i; k < j; ++k) {
            TextFragment& f = b.fragments[size_t(k)];
            Font* ff = fontOf(f);
            lineH = std::max(lineH, f.content ? f.content->height(b, ff, f) : lh);
            lineBase = std::max(lineBase, f.content ? f.content->baseline(b, ff, f) : base);
        }
        // Align 3 is right and 2 is centre: with 200 available and 80 used the shift is 120 or 60.
        // A line wider than avail has no room and is not shifted.
        const float room = std::max(0.0f, avail - lineWidth);
        const float shift = b.align == 3 ? room : b.align == 2 ? room / 2 : 0;
        for (int32_t k = i; k < j; ++k) {
            TextFragment& f = b.fragments[size_t(k)];
            Font* ff = fontOf(f);
            const int32_t h = f.content ? f.content->height(b, ff, f) : lh;
            const int32_t fb = f.content ? f.content->baseline(b, ff, f) : base;
            f.lineTop = uint16_t(top);
            f.y = int16_t(top + lineBase - fb);
            f.x += shift;
            if (f.content) f.content->setPosition(b, roundAway(f.x), f.y + b.y);
            lineH = std::max(lineH, h + lineBase - fb);
        }
        // A loop of its own, because lineH can still grow while the last fragment is placed.
        for (int32_t k = i; k < j; ++k) b.fragments[size_t(k)].lineHeight = uint16_t(lineH);
        b.width = std::max(b.width, int32_t(std::ceil(lineWidth)));
        if (i == 0 && wrap && j < n)
            startX = hangingIndent(b, font.get(), int32_t(b.fragments[size_t(j - 1)].end()));
        if (i > 0) flags |= kWrapped;
        top += lineH;
        i = j;
    }
    b.height = int16_t(top);
}

// Runs forward, since each block reads its predecessor's new bottom and index. Fragments need no
// change, as their y is relative to the block.
void StyleEdit::propagateFrom(TextBlock& b) {
    for (TextBlock* x = b.next(); x; x = x->next()) {
        x->index = x->prev()->index + 1;
        x->y = x->prev()->bottom();
        if (listener) listener->invalidate({0, x->y - scrollY, visibleWidth, x->height});
    }
}

void StyleEdit::layoutBlock(TextBlock& b, bool recut, bool propagate) {
    if (recut || b.fragments.empty()) cutBlock(b);
    const int32_t oldHeight = b.height, oldWidth = b.width;
    const uint64_t oldStyle = b.endStyle;
    const bool hadContents = b.contentCount > 0;
    FragmentStyleStack stack;
    stylesBefore(&b, stack);
    placeBlockGeometry(b, stack);
    TextBlock* next = b.next();
    // An index out of sequence means the block list changed after b, so the later blocks are
    // renumbered even when the height stays.
    if (propagate && (b.height != oldHeight || (next && next->index != b.index + 1))) propagateFrom(b);
    // A changed style at the block's end reaches the text after it.
    if (propagate && (b.endStyle != oldStyle || hadContents != (b.contentCount > 0)))
        for (TextBlock* x = next; x; x = x->next()) {
            // The stack goes on from b's end without a replay from the top. The walk stops at the
            // first block that has no contents and ends with the same key as before.
            const int32_t h = x->height;
            const uint64_t before = x->endStyle;
            placeBlockGeometry(*x, stack);
            if (x->height != h) propagateFrom(*x);
            if (listener) listener->invalidate({0, x->y - scrollY, visibleWidth, x->height});
            if (x->endStyle == before && x->contentCount == 0) break;
        }
    // Without multiline and wrapping the width simply follows the block. Otherwise it grows at
    // once but does not shrink here: when a block goes from 300 to 250, another may still be 300
    // wide, so only kRecomputeWidth is set.
    if ((!has(kMultiline) && !has(kWrap)) || contentWidth < b.width)
        contentWidth = b.width;
    else if (b.width < oldWidth && oldWidth >= contentWidth)
        flags |= kRecomputeWidth;
    contentHeight = blocks.last()->bottom();
    if ((flags & kEditDepthMask) == 0 && propagate && listener) listener->onContentChanged(flags);
    if (listener) listener->invalidate({0, b.y - scrollY, visibleWidth, b.height});
}

// The caller carries the stack, so blocks must come in document order without gaps. Later blocks
// are not moved and onContentChanged is not called.
void StyleEdit::layoutNext(TextBlock& b, FragmentStyleStack& stack) {
    cutBlock(b);
    const int32_t oldWidth = b.width;
    placeBlockGeometry(b, stack);
    if ((!has(kMultiline) && !has(kWrap)) || contentWidth < b.width)
        contentWidth = b.width;
    else if (b.width < oldWidth && oldWidth >= contentWidth)
        flags |= kRecomputeWidth;
    contentHeight = blocks.last()->bottom();
    if (listener) listener->invalidate({0, b.y - scrollY, visibleWidth, b.height});
}

// The gutter is measured before the blocks, since the wrapping width depends on it. One stack runs
// through them all, which spares the replay in stylesBefore. The surrounding edit makes the
// listener hear of the change once, or only later if an outer edit is open.
void StyleEdit::relayout(bool recut) {
    enterEdit();
    flags &= ~kWrapped;
    measureGutter();
    FragmentStyleStack stack;
    stack.reset(fontDescription, 0xFF000000u, font.get());
    contentWidth = 0;
    for (TextBlock* b = blocks.first(); b; b = b->next()) {
        if (recut || b->fragments.empty()) cutBlock(*b);
        placeBlockGeometry(*b, stack);
        contentWidth = std::max(contentWidth, b->width);
    }
    flags &= ~kRecomputeWidth;
    contentHeight = blocks.last() ? blocks.last()->bottom() : 0;
    leaveEdit();
    if (listener) listener->invalidate({0, 0, visibleWidth, visibleHeight});
}

// ---- the caret -------------------------------------------------------------------

void StyleEdit::updateCaretPosition() {
    invalidateCaret();
    TextBlock* b = caret.block;
    if (!b) return;
    TextFragment* f = fragmentForOffset(*b, caret.offset, affinity);
    if (!f) return;
    if (!font) {
        // The block's y as with a font, so later blocks' carets sit on their own lines.
        caretX = roundAway(f->x), caretY = f->y + b->y, caretHeight = f->lineHeight, caretWidth = 1;
        invalidateCaret();
        return;
    }
    Font* ff = fontOf(*f);
    caretX = roundAway(f->x + prefixWidth(*f, *b, ff, caret.offset - int32_t(f->offset)));
    caretY = f->y + b->y;
    caretHeight = f->content ? f->content->height(*b, ff, *f) : lineHeightFor();
    // A content with no height would give a caret of height 0, so the line's top and height serve
    // instead.
    if (caretHeight == 0) caretY = f->lineTop + b->y, caretHeight = f->lineHeight;
    if (caretStyle == kCaretBlock || caretStyle == kCaretBlockOutline) {
        const int32_t at = caret.offset;
        if (!b->text.empty() && at < b->length() && b->text[size_t(at)] != 0) {
            float w;
            if (f->length == 1 || f->kind() == kFragmentTab || f->kind() == kFragmentBreak || f->content) {
                w = fragmentWidth(*f, *b, ff);
            } else {
                // The whole character at the caret, not its first byte.
                int32_t end = at;
                jx::utf8Next(b->text.data(), end, b->length());
                w = measureRun(*b, ff, jx::StringView(b->text.data() + at, size_t(end - at))).x;
            }
            caretWidth = roundAway(w);
        } else {
            caretWidth = roundAway(measureRun(*b, ff, "-").x);
        }
    } else if (caretStyle == kCaretLine) {
        // At 96 dpi and height 40 both terms give 2; at height 60 the first gives 3 and wins.
        caretWidth = std::max(caretHeight / 20, roundAway(float(dpi) / 48.0f));
    } else {
        caretWidth = 1;
    }
    invalidateCaret();
}

void StyleEdit::scrollToCaret(bool horizontal, bool vertical, int32_t flag) {
    const int32_t W = visibleWidth, H = visibleHeight, G = gutterWidth;
    if (W < 1 || H < 1 || !listener) return;
    const int32_t sx = scrollX, sy = scrollY;
    int32_t x = sx, y = sy;
    if (horizontal) {
        // With W 200, G 20, left padding 5 and a caret 1 wide at 300, x becomes 126, which puts
        // the caret's right edge at 180, the end of the text area.
        if (caretX + padding.left + caretWidth - sx > W - G)
            x = caretX + caretWidth + G + padding.left - W;
        else if (caretX + padding.left - sx < 0)
            x = caretX + padding.left;
    }
    if (vertical && has(kMultiline)) {
        if (caretY + padding.top + caretHeight - sy > H)
            y = caretY + caretHeight + padding.top - H;
        else if (caretY + padding.top - sy < 0)
            y = caretY + padding.top;
    }
    contentSize();
    const int32_t maxX = contentWidth + G + padding.left - W;
    // Near an end the target snaps to take in the padding: at the far right the right padding
    // shows, and a target within the left padding becomes 0. The vertical case works alike.
    if (x > sx && x >= maxX) x = maxX + padding.right;
    if (x < sx && x <= padding.left) x = 0;
    const int32_t maxY = contentHeight + padding.top - H;
    if (y > sy && y >= maxY) y = maxY + padding.bottom;
    if (y < sy && y <= padding.top) y = 0;
    // The listener gets old minus new, so a move to the right or down is negative.
    if (x != sx || y != sy) listener->scrollBy(sx - x, sy - y, flag);
}

void StyleEdit::scrollTo(int32_t x, int32_t y, int32_t flag) {
    if (!has(kMultiline)) y = scrollY;
    if ((x != scrollX || y != scrollY) && listener) listener->scrollBy(scrollX - x, scrollY - y, flag);
}

} // namespace qv
