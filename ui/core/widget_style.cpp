// CSS classes, id and state of a widget, the style pass that resolves its
// computed style and text values, its font, and the style values the widget
// core reads from its computed style and style context. Without a style
// context the widget has no computed style: class changes only mark it for
// restyling and every style value reads as unset.
#include <algorithm>
#include <cmath>

#include "base/font_registry.h"
#include "render/bitmap_fragments.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/style/css_animation_state.h"
#include "ui/style/font_feature_table.h"
#include "ui/style/style_context.h"
#include "ui/style/style_variant_set.h"

namespace qv {

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Empty slots have the value 0 and are skipped, so an id of 0 matches nothing, even in a list with
// free slots.
bool holds(const QVID* ids, QVID id) {
    for (int i = 0; i < 4; ++i)
        if (ids[i].value != 0 && ids[i] == id) return true;
    return false;
}

// An unset or negative gap comes back as kUnsetLength, while 0 is a real gap. Halves round away
// from zero: a gap of 5 at scale 1.5 is 7.5 and gives 8.
int32_t scaledGap(const QVWidget* w, float value, bool set) {
    if (!set || value < 0) return kUnsetLength;
    return int32_t(std::lround(double(value) * w->scale));
}

} // namespace

// Zeroing the resolved generation keeps resolveStyle from taking its early return for this widget.
// The dirty marks then lead a pass that starts higher up down to it. Without a style context there
// is nothing to match, so the generation is all that changes.
void QVWidget::invalidateStyle() {
    styleNode.resolvedGeneration = 0;
    if (!styleNode.styleContext) return;
    // Both bits are required here because kStyleDirty can be set without any climb, for example by
    // restyleFollowingSiblings in its flag form. Stopping on that bit alone would leave the
    // ancestors unmarked.
    if ((flags & kStyleDirty) && (flags & kDirty)) return;
    flags |= kStyleDirty | kDirty;
    // resolveStyle sets this bit on a widget while it works on it, so that marks raised during the
    // pass stay below that widget.
    if (flags2 & kPropagationBoundary) return;
    constexpr uint32_t both = kStyleDirtyDescendant | kDirtyDescendant;
    for (QVWidget* a = parent; a; a = a->parent) {
        // An ancestor with just one of the bits does not end the climb: resolveStyle sets
        // kDirtyDescendant by itself, which says nothing about style marks higher up.
        if ((a->flags & both) == both) break;
        a->flags |= both;
        // The boundary widget itself gets the marks, its ancestors do not.
        if (a->flags2 & kPropagationBoundary) break;
    }
}

// Code classes (addClass, removeClass) and text classes (setCssClass) live in separate lists of
// four, and a class counts when it is in either. An id of 0 is in neither.
bool QVWidget::hasClass(QVID id) const {
    return id.value != 0 && (holds(styleNode.codeClassIds, id) || holds(styleNode.textClassIds, id));
}

// With no style context the answer is true, so setId marks the children for restyling rather than
// leave them out.
bool QVWidget::styleContextFlag(QVID id) const {
    const StyleContext* c = styleNode.styleContext;
    return c ? StyleContext::maskHas(c->ancestorIdBloom, id.value) : true;
}
bool QVWidget::classInDescendantRules(QVID id) const {
    const StyleContext* c = styleNode.styleContext;
    return c ? StyleContext::maskHas(c->ancestorClassBloom, id.value) : true;
}
// This test and the next two decide which bits addClass turns on: sibling dependence, ancestor
// dependence and kClassInNonKeyRules. Their answers without a context, false, false and true,
// agree with what updateStyleFlags sets in that case. Keep the two places in step.
bool QVWidget::classInRuleSetB(QVID id) const {
    const StyleContext* c = styleNode.styleContext;
    return c ? StyleContext::maskHas(c->structuralSubjectClasses, id.value) : false;
}
bool QVWidget::classInRuleSetC(QVID id) const {
    const StyleContext* c = styleNode.styleContext;
    return c ? StyleContext::maskHas(c->combinedSubjectClasses, id.value) : false;
}
bool QVWidget::classInRuleSetD(QVID id) const {
    const StyleContext* c = styleNode.styleContext;
    return c ? StyleContext::maskHas(c->keylessSubjectContextClasses, id.value) : true;
}

// Recomputes the dependence bits from the node as it is now. addClass can get by with turning bits
// on, but after a removal or a replacement a bit may have to go, and another class may still need
// it, so only a full recomputation gives the right answer.
void QVWidget::updateStyleFlags() {
    const StyleContext* c = styleNode.styleContext;
    if (!c) {
        styleFlags &= ~(kStyleDependsOnSiblings | kDependsOnAncestors | kStatesMatterToDescendants);
        // Set rather than cleared: as long as nothing is known about the rules, a class change has
        // to count as one that can affect descendants.
        stateWord |= kClassInNonKeyRules;
        return;
    }
    const uint8_t marks = c->computeStateSensitivity(styleNode);
    // Writes the bit in both directions, so that a mark left over from earlier classes, id or
    // context is taken away.
    auto put = [](uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    put(styleFlags, kStyleDependsOnSiblings, marks & StyleContext::kSensitiveToSiblings);
    put(styleFlags, kDependsOnAncestors, marks & StyleContext::kSensitiveToAncestors);
    put(styleFlags, kStatesMatterToDescendants, marks & StyleContext::kStatesMatterToDescendants);
    put(stateWord, kClassInNonKeyRules, marks & StyleContext::kClassInNonKeyRules);
}

// `from` is the first sibling to test, not the widget that changed; the callers in this file pass
// nextSibling(). The match cache is reset before the test for sibling rules, so that happens even
// when no sibling needs restyling.
void QVWidget::restyleFollowingSiblings(QVWidget* from, bool flagForm) {
    if (!from) return;
    StyleContext* c = from->styleNode.styleContext;
    if (!c) return;
    c->resetMatchCache();
    if (!c->subjectAfterSibling) return;
    for (QVWidget* w = from; w; w = w->nextSibling()) {
        if (CssNode::inSelectorMasks(w->styleNode, c->siblingSubjectTypes, c->siblingSubjectIds,
                                     c->siblingSubjectClasses)) {
            // The flag form does not mark ancestors. It relies on the caller having run
            // invalidateStyle on the changed widget, which shares its parent with these siblings.
            // The other form does the climb for each sibling it marks.
            if (flagForm) {
                w->flags |= kStyleDirty;
                w->styleNode.resolvedGeneration = 0;
            } else {
                w->invalidateStyle();
            }
        }
        // Unless some rule reaches past the adjacent sibling, the loop ends after the first one,
        // whether or not that one matched the masks. With rules such as "a + b" alone, a change of
        // a can touch b but not the sibling after b.
        if (!c->subjectAfterLaterSibling) break;
    }
}

// An id of 0, or one present in either class list, changes nothing. There are four slots for code
// classes, and the id goes into the first empty one.
void QVWidget::addClass(QVID id) {
    if (id.value == 0 || hasClass(id)) return;
    for (QVID& slot : styleNode.codeClassIds) {
        if (slot.value == 0) {
            slot = id;
            if (styleNode.styleContext) styleNode.styleContext->resetMatchCache();
            break;
        }
    }
    invalidateStyle();
    // In resolveStyle kRestyleChildren marks every child dirty, which is needed when a rule names
    // this class on an ancestor of its subject.
    if (classInDescendantRules(id) && firstChild()) flags |= kRestyleChildren;
    // Adding a class can add a dependence but not end one, so it is enough to turn bits on here,
    // without going through updateStyleFlags.
    if (classInRuleSetB(id)) styleFlags |= kStyleDependsOnSiblings;
    if (classInRuleSetC(id)) styleFlags |= kDependsOnAncestors;
    if (classInRuleSetD(id)) stateWord |= kClassInNonKeyRules;
    if (styleNode.styleContext) restyleFollowingSiblings(nextSibling(), true);
}

// The class is taken out of the code classes. A class that came from the class text stays, since
// the loop does not look at textClassIds.
void QVWidget::removeClass(QVID id) {
    if (id.value == 0 || !hasClass(id)) return;
    QVID* ids = styleNode.codeClassIds;
    for (int i = 0; i < 4; ++i) {
        if (ids[i].value != 0 && ids[i] == id) {
            // Closes the gap so that the used slots stay in front: {a, b, c, d} without b becomes
            // {a, c, d, 0}. The next addClass then fills the last slot.
            for (int j = i; j < 3; ++j) ids[j] = ids[j + 1];
            ids[3] = QVID();
            if (styleNode.styleContext) styleNode.styleContext->resetMatchCache();
            break;
        }
    }
    invalidateStyle();
    if (classInDescendantRules(id) && firstChild()) flags |= kRestyleChildren;
    // This must come before updateStyleFlags. The class just removed may be the one that set
    // kClassInNonKeyRules; after the recomputation the bit could be gone, and descendants matched
    // through that class would keep their old match.
    if ((stateWord & kClassInNonKeyRules) && firstChild()) stateWord |= kForceRematchDescendants;
    updateStyleFlags();
    if (styleNode.styleContext) restyleFollowingSiblings(nextSibling(), true);
}

// Splits the text into at most four distinct ids and keeps the text up to the last word taken in.
// For "a b c d a" the fifth word finds the four slots full, so the text is cut to "a b c d". Ids
// are compared slot by slot, so the same classes in another order count as a change.
void QVWidget::setCssClass(const jx::ImmutableString& text) {
    if (text.sv() == cssClassText.sv()) return;
    QVID taken[4] = {};
    int count = 0;
    // The whole text is kept unless a word turns up after the slots are full. Trailing blanks
    // after the fourth class do not cut it, because the loop ends on them before it tests the
    // count.
    size_t keepLength = text.sv().size();
    size_t lastEnd = 0;
    const std::string_view all = text.sv();
    size_t i = 0;
    while (i < all.size()) {
        while (i < all.size() && isSeparator(all[i])) ++i;
        if (i >= all.size()) break;
        size_t end = i;
        while (end < all.size() && !isSeparator(all[end])) ++end;
        if (count == 4) {
            keepLength = lastEnd;
            break;
        }
        const QVID id(all.substr(i, end - i));
        bool dup = false;
        // A repeated word takes no slot but still moves lastEnd. "a b a c d e" fills the slots
        // with a, b, c and d, and the stored text becomes "a b a c d".
        for (int k = 0; k < count; ++k) dup |= taken[k] == id;
        if (!dup) taken[count++] = id;
        lastEnd = end;
        i = end;
    }
    // The text is stored before the ids are compared, so a text that differs in blanks alone is
    // remembered but triggers no restyling.
    cssClassText =
        keepLength == all.size() ? text : jx::ImmutableString(jx::StringView(all.data(), keepLength));
    bool same = true;
    for (int k = 0; k < 4; ++k) same &= styleNode.textClassIds[k] == taken[k];
    if (same) return;
    for (int k = 0; k < 4; ++k) styleNode.textClassIds[k] = taken[k];
    if (styleNode.styleContext) styleNode.styleContext->resetMatchCache();
    invalidateStyle();
    if (firstChild()) {
        flags |= kRestyleChildren;
        // As in removeClass, the old value of the bit is what counts, so it is read before
        // updateStyleFlags computes the new one.
        if (stateWord & kClassInNonKeyRules) stateWord |= kForceRematchDescendants;
    }
    updateStyleFlags();
    restyleFollowingSiblings(nextSibling(), true);
}

void QVWidget::setId(QVID newId) {
    if (newId == id) return;
    const QVID old = id;
    id = newId;
    // Style matching works on styleNode, so its copy of the id has to change together with the
    // widget's own before anything is marked for restyling.
    styleNode.cssId = newId;
    invalidateStyle();
    // Both ids are tested: children may lose a rule that names the old id just as they may gain
    // one that names the new id.
    if ((styleContextFlag(old) || styleContextFlag(newId)) && firstChild()) flags |= kRestyleChildren;
    if ((stateWord & kClassInNonKeyRules) && firstChild()) stateWord |= kForceRematchDescendants;
    updateStyleFlags();
    if (styleNode.styleContext) restyleFollowingSiblings(nextSibling(), true);
}

// ---- computed style access ----

const StyleVariantSet* QVWidget::currentVariantSet() const {
    // The set counts as current while the generation it was matched in equals the context's. Once
    // the context moves to another generation, the style getters built on this read as unset until
    // the widget is matched again.
    const StyleVariantSet* set = styleNode.styleVariants;
    const StyleContext* c = styleNode.styleContext;
    if (!set || !c) return nullptr;
    return styleNode.matchedGeneration == c->generation ? set : nullptr;
}

// If `set` is the widget's own, it must still be current. Any other set is taken as given, so its
// caller answers for it. The base variant is the answer when the state is not wanted, when the
// style has no state variants, and when there is no current widget context.
const css::ComputedStyle* QVWidget::getComputedStyleFor(const StyleVariantSet* set, bool useState) const {
    if (!set || !styleNode.styleContext) return nullptr;
    if (set == styleNode.styleVariants && !currentVariantSet()) return nullptr;
    if (!useState || !(flags & kStyleHasStateVariants) || !WidgetContext::current())
        return set->baseVariant();
    return set->computedStyleFor(styleStateKey(computeStyleState()));
}

// Looks up the variant for a state the caller supplies. Unlike getComputedStyleFor, it does not
// read the widget's actual state or the state variant flag.
const css::ComputedStyle* QVWidget::getComputedStyleForState(uint32_t state) const {
    const StyleVariantSet* set = currentVariantSet();
    return set ? set->computedStyleFor(styleStateKey(state)) : nullptr;
}

const css::ComputedStyle* QVWidget::getComputedStyle() const {
    return getComputedStyleFor(currentVariantSet(), true);
}

// Metric 0 selects the column rule, any other value the row rule. A rule that would not show gives
// an empty result: style none or hidden, a colour with zero alpha, or a width that rounds to
// nothing. A width of 1 at scale 0.4, for instance, rounds to 0.
QVWidget::StyleRule QVWidget::scaledStyleRule(const css::ComputedStyle* style, int32_t metric, float scale) {
    if (!style) return {};
    const bool column = metric == 0;
    const uint32_t ruleStyle = column ? style->columnRuleStyle : style->rowRuleStyle;
    const uint32_t colour = column ? style->columnRuleColor : style->rowRuleColor;
    const int32_t width =
        int32_t(std::lround(double(column ? style->columnRuleWidth : style->rowRuleWidth) * double(scale)));
    if (ruleStyle == css::kKwNone || ruleStyle == css::kKwHidden || width <= 0 || (colour >> 24) == 0)
        return {};
    return {width, colour};
}

QVWidget::StyleRule QVWidget::getScaledStyleMetric(int32_t metric) const {
    return scaledStyleRule(getComputedStyle(), metric, scale);
}

namespace {

// The variant the layout values come from: the current state's only when
// the set says they depend on the state.
const css::ComputedStyle* layoutStyle(const QVWidget* w) {
    const StyleVariantSet* set = w->currentVariantSet();
    if (!set) return nullptr;
    return w->getComputedStyleFor(set, set->has(StyleVariantSet::kLayoutStateDependent));
}

} // namespace

int32_t QVWidget::getStyleColumnGap() const {
    const css::ComputedStyle* s = layoutStyle(this);
    return s ? scaledGap(this, s->columnGap, s->columnGapSet) : kUnsetLength;
}

int32_t QVWidget::getStyleRowGap() const {
    const css::ComputedStyle* s = layoutStyle(this);
    return s ? scaledGap(this, s->rowGap, s->rowGapSet) : kUnsetLength;
}

// One block is shared by every widget whose context has no defaults of its own. The reference is
// writable, so a change through it reaches all of them.
QVWidget::StyleDefaults& QVWidget::builtInStyleDefaults() {
    static StyleDefaults block;
    return block;
}

const QVWidget::StyleDefaults& QVWidget::getStyleDefaults() const {
    const StyleContext* c = styleNode.styleContext;
    return (c && c->defaults) ? *c->defaults : builtInStyleDefaults();
}

// The size is counted in quarter pixels. 50 quarters at scale 1.25 are 15.625 pixels, which goes
// back as 62 quarters, the fraction cut off. The upper limit of 16383.75 pixels is 65535 quarters.
// A size of 0 is passed on unscaled.
jx::FontDescription QVWidget::getDefaultFontDescription() const {
    jx::FontDescription d = getStyleDefaults().defaultFont;
    const uint32_t q = d.sizeQuarters();
    if (q) {
        const double px = std::clamp(double(q) * double(scale) * 0.25, 0.0, 16383.75);
        d.setSizeQuarters(uint32_t(px * 4.0));
    }
    return d;
}

// Rounds halves away from zero on both sides, so opposite lengths stay opposite: 2.5 gives 3 and
// -2.5 gives -3.
int32_t QVWidget::scaleStyleLength(float length) const {
    const double v = double(length) * double(scale);
    return int32_t(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

// The style of the current state supplies the image key, and the set supplies the table in which
// to find it. A key of 0 means no image.
BitmapFragment* QVWidget::getStyleImage() const {
    const css::ComputedStyle* style = getComputedStyle();
    const StyleVariantSet* set = currentVariantSet();
    if (!style || style->backgroundImage == 0 || !set || !set->images) return nullptr;
    return set->images->find(style->backgroundImage);
}

jx::EdgeInset QVWidget::getMargins() const {
    const css::ComputedStyle* s = getComputedStyle();
    // The flag comes from updateMatchedStyle. Until it is set the margins read as zero, whatever
    // the style holds.
    if (!s || !(styleFlags & kHasMargins)) return {};
    auto i16 = [this](float v) { return int16_t(std::clamp(scaleStyleLength(v), -32768, 32767)); };
    return {i16(s->marginLeft), i16(s->marginTop), i16(s->marginRight), i16(s->marginBottom)};
}

jx::EdgeInset QVWidget::getBorderInsets() const {
    const css::ComputedStyle* s = getComputedStyle();
    if (!s || !(styleFlags & kHasBorderInsets)) return {};
    auto i16 = [this](float v) {
        // A negative border width becomes 0, whereas getMargins lets negative values through.
        const int32_t r = scaleStyleLength(v);
        return int16_t(r < 0 ? 0 : std::min(r, 32767));
    };
    return {i16(s->borderLeftWidth), i16(s->borderTopWidth), i16(s->borderRightWidth),
            i16(s->borderBottomWidth)};
}

jx::EdgeInset QVWidget::getStyleInsets() const {
    jx::EdgeInset m = getMargins();
    const jx::EdgeInset b = getBorderInsets();
    // Adds in 32 bits and then clamps, so that 32000 + 1000 gives 32767 instead of wrapping to a
    // negative inset.
    auto add = [](int16_t x, int16_t y) { return int16_t(std::clamp(int32_t(x) + y, -32768, 32767)); };
    m.left = add(m.left, b.left);
    m.top = add(m.top, b.top);
    m.right = add(m.right, b.right);
    m.bottom = add(m.bottom, b.bottom);
    return m;
}

// Grows the widget's rectangle by margins and borders together. A negative margin larger than the
// border on its side shrinks it there.
jx::Rect QVWidget::getOuterRect() const {
    if (!(styleFlags & (kHasMargins | kHasBorderInsets))) return rect;
    const jx::EdgeInset e = getStyleInsets();
    return {rect.x - e.left, rect.y - e.top, rect.width + e.left + e.right, rect.height + e.top + e.bottom};
}

// ---- state ----

namespace {

// The low 22 bits hold the stored state. setState leaves the bits above them untouched, and
// computeStyleState ignores them.
constexpr uint32_t kStoredStateMask = 0x3FFFFFu;

} // namespace

// Stores the bits first and then works out the consequences: layout, own restyling, siblings.
// Setting the same bits again does nothing.
void QVWidget::setState(uint32_t bits) {
    bits &= kStoredStateMask;
    const uint32_t old = widgetState & kStoredStateMask;
    if (bits == old) return;
    widgetState = (widgetState & ~kStoredStateMask) | bits;
    invalidate();
    // Without a current set there are no variants to compare, so the effects on layout and
    // siblings are left out.
    const StyleVariantSet* set = currentVariantSet();
    if (!set) return;
    if (flags & kStyleHasStateVariants) checkStateChange(*set, old, bits, true);
    const uint32_t changed = old ^ bits;
    // State variants already in the set need no new matching. Restyling is asked for when the set
    // carries one of the two marks and the changed bits are among those its rules read.
    if ((set->has(StyleVariantSet::kRestyleOnStateChange) ||
         set->has(StyleVariantSet::kRestyleOnExtraStateChange)) &&
        (changed & (set->stateMask() | set->extraStateMask)))
        invalidateStyle();
    restyleSiblingsOnStateChange(this, changed);
}

// Bits of the mask outside the stored range are dropped by setState, which also ignores a call
// that changes nothing.
void QVWidget::setStateBits(uint32_t mask, bool on) {
    setState(on ? (widgetState | mask) : (widgetState & ~mask));
}

// Tells following siblings that a state they may be styled by has changed, as with "a:hover + b".
// Without general sibling rules only the adjacent sibling is looked at; with them the walk goes on
// to the last one.
void QVWidget::restyleSiblingsOnStateChange(QVWidget* widget, uint32_t changedBits) {
    const StyleVariantSet* set = widget ? widget->currentVariantSet() : nullptr;
    if (!set || !(set->siblingStateMask() & changedBits)) return;
    const bool all = set->has(StyleVariantSet::kGeneralSiblingRules);
    constexpr uint32_t readsSiblings =
        StyleVariantSet::kDependsOnPreviousSibling | StyleVariantSet::kDependsOnAllPreceding;
    for (QVWidget* s = widget->nextSibling(); s; s = s->nextSibling()) {
        const StyleVariantSet* ss = s->currentVariantSet();
        if (ss && (ss->marks & readsSiblings)) {
            s->invalidate();
            if (s->flags & kStyleHasStateVariants) s->invalidateLayout(3, false);
        }
        if (!all) break;
    }
}

// Decides whether a state change needs a new layout, by comparing the variants of the old and the
// new state. If one of the two is missing, that counts as a difference.
void QVWidget::checkStateChange(const StyleVariantSet& set, uint32_t oldBits, uint32_t newBits,
                                bool applyPadding) {
    const uint32_t changed = oldBits ^ newBits;
    if (!(changed & (set.stateMask() | set.extraStateMask))) return;
    const css::ComputedStyle* a = set.computedStyleFor(styleStateKey(oldBits));
    const css::ComputedStyle* b = set.computedStyleFor(styleStateKey(newBits));
    if (a == b || (a && b && !css::layoutValuesDiffer(*a, *b))) {
        // The look changed without its layout values; only a ::before of
        // another in-flow width moves the content.
        const StyleVariantSet* before = set.pseudoSet(1);
        // A missing ::before set, or one that does not read the changed bits, ends the check
        // without a layout.
        if (!before || !(changed & (before->stateMask() | before->extraStateMask))) return;
        const css::ComputedStyle* pa = before->computedStyleFor(styleStateKey(oldBits));
        const css::ComputedStyle* pb = before->computedStyleFor(styleStateKey(newBits));
        if (pa == pb) return;
        if (pa && pb && css::inFlowWidth(*pa) == css::inFlowWidth(*pb)) return;
    } else if (applyPadding && b && !(flags2 & kCustomPadding)) {
        // New padding is applied at once unless the new style has a transition that may cover it;
        // then the padding is left as it stands here. The test depends on the order of the
        // property ids, as every id up to kPropPaddingLeft counts as padding.
        bool transitioned = false;
        for (uint8_t i = 0; i < b->transitionCount && b->transitions; ++i)
            transitioned |= b->transitions[i].property == css::kPropAll ||
                            b->transitions[i].property <= css::kPropPaddingLeft;
        if (!transitioned) applyStylePadding(*b);
    }
    invalidateLayout(3, true);
}

// Padding is stored as left, top, right, bottom. The left side also makes room for the ::before
// box, while stylePaddingLeft keeps the value without it. With a left padding of 8, a ::before 16
// wide and scale 1.5, stylePaddingLeft is 12 and padding[0] is 12 + 24 = 36.
void QVWidget::applyStylePadding(const css::ComputedStyle& style) {
    if (flags2 & kCustomPadding) return;
    const StyleVariantSet* set = currentVariantSet();
    const css::ComputedStyle* before = set ? set->pseudoStyleFor(1, 0) : nullptr;
    const int32_t left = scaleStyleLength(style.paddingLeft);
    stylePaddingLeft = int16_t(left);
    padding[0] = int16_t(left + (before ? scaleStyleLength(css::inFlowWidth(*before)) : 0));
    padding[1] = int16_t(scaleStyleLength(style.paddingTop));
    padding[2] = int16_t(scaleStyleLength(style.paddingRight));
    padding[3] = int16_t(scaleStyleLength(style.paddingBottom));
}

void QVWidget::applyBaseStyle() {
    const StyleVariantSet* set = currentVariantSet();
    if (const css::ComputedStyle* base = set ? set->baseVariant() : nullptr) applyStylePadding(*base);
}

// Combines the stored bits with what the context knows about capture, hover and focus. For a
// widget that is hovered and captured with button 1, the own bits are 0xC020; the last line adds
// the parent bits 0x8040, which gives 0xC060. styleStateKey then reduces this to 0x4020.
uint32_t QVWidget::computeStyleState(uint32_t extraBits) const {
    uint32_t s = widgetState & kStoredStateMask;
    const WidgetContext* c = WidgetContext::current();
    const bool suppressed = pressedLookSuppressed;
    bool pressed = false;
    // Capture is tested before touch, so a captured widget gets the bit of its button. When the
    // pressed look is suppressed neither branch applies, and `pressed` stays false for the hover
    // test below.
    if (c && c->captured == this && !suppressed) {
        s |= c->capturedButton == 1 ? 0x20u : (c->capturedButton == 3 ? 0x100u : 0x200u);
        pressed = true;
    } else if ((flags & kTouchTarget) && !suppressed) {
        s |= 0x20u;
        pressed = true;
    }
    if (c && c->hovered == this && (!(flags & kHoverOnlyWhilePressed) || pressed)) s |= 0x4000u | 0x8000u;
    if (c && c->focused == this) s |= (c->inputFlags & 0x2) ? 0x2u : 0x4u;
    if ((flags & kFocusable) && (flags2 & kContainsFocused)) s |= 0x10u;
    // A hovered descendant that shows hover only while pressed counts for its ancestors under the
    // same condition: it must hold the capture, and the pressed look must not be suppressed.
    if (c && (flags2 & kContainsHovered) && c->hovered &&
        (!(c->hovered->flags & kHoverOnlyWhilePressed) || (!suppressed && c->captured == c->hovered)))
        s |= 0x10000u;
    if (flags2 & kContainsCaptured) s |= 0x80u;
    // Every own focus, pressed, selected, active and hovered bit also sets
    // its parent bit. Shown focus (0x2) stands in for focus and has no parent
    // bit: a rule "a:focus b" holds for b exactly while "a:focus" holds for a,
    // as the ancestor states of the paint pass derive it too.
    return s | ((s & 0x5424u) << 1) | extraBits;
}

// Removes the parent bits that computeStyleState derives: 0xA848 is 0x5424 shifted left by one. A
// hovered descendant (0x10000) also turns on the widget's own hover bit, so 0x10000 becomes
// 0x14000. Change the two masks together, or keys will carry bits that the variants are not looked
// up by.
uint32_t QVWidget::styleStateKey(uint32_t e) {
    return (e & ~0xA848u) | ((e & 0x10000u) ? 0x4000u : 0u);
}

// Finds the highest widget that needs styling, up to the propagation boundary. The climb goes on
// after a hit, because a style must be resolved after the ancestors it inherits from. Null means
// that this widget and its ancestors in range are up to date.
QVWidget* QVWidget::findStyleCandidate() {
    // A widget without a style context is not stale by this test; it becomes a candidate through
    // its dirty flags.
    auto stale = [](const QVWidget* w) {
        const StyleContext* c = w->styleNode.styleContext;
        return c && w->styleNode.resolvedGeneration != c->generation;
    };
    QVWidget* candidate = ((flags & kStyleDirty) || stale(this)) ? this : nullptr;
    if (flags2 & kPropagationBoundary) return candidate;
    for (QVWidget* a = parent; a; a = a->parent) {
        if ((a->flags & (kStyleDirty | kRestyleChildren)) || stale(a)) candidate = a;
        if (a->flags2 & kPropagationBoundary) break;
    }
    return candidate;
}

} // namespace qv

namespace qv {

// Hover can matter in three ways: to the widget's own variants, to descendants styled through its
// state, and to siblings. The descendant test reads a widget flag and so works without a current
// set.
bool QVWidget::isHoverSensitive() const {
    const StyleVariantSet* set = currentVariantSet();
    if (set && (set->stateMask() & kStateHovered)) return true;
    if (styleFlags & kStatesMatterToDescendants) return true;
    return set && (set->siblingStateMask() & kStateHovered);
}

// The pressed look can change without setState, because computeStyleState derives it from capture
// and touch. This does the follow-up work of setState for that single bit, comparing the stored
// state with and without it.
void QVWidget::refreshPressedLookOf(QVWidget* widget) {
    if (!widget) return;
    const StyleVariantSet* set = widget->currentVariantSet();
    const uint32_t masks = set ? (set->stateMask() | set->siblingStateMask()) : 0;
    if ((masks & kStatePressed) || (widget->styleFlags & kStatesMatterToDescendants)) widget->invalidate();
    if (!set) return;
    const uint32_t stored = widget->widgetState & ~kStatePressed;
    if (widget->flags & kStyleHasStateVariants)
        widget->checkStateChange(*set, stored, stored | kStatePressed, true);
    if ((set->has(StyleVariantSet::kRestyleOnStateChange) ||
         set->has(StyleVariantSet::kRestyleOnExtraStateChange)) &&
        ((set->stateMask() | set->extraStateMask) & kStatePressed))
        widget->invalidateStyle();
    restyleSiblingsOnStateChange(widget, kStatePressed);
}

} // namespace qv

// ---- the style pass ----

namespace qv {

namespace {

// Raises the pending level but does not lower it, and caps it at 3. With level 2 pending, a
// request for 1 leaves 2 and a request for 5 gives 3.
void setPendingLevel(QVWidget* w, int32_t level) {
    const int32_t pending = std::max(w->pendingLayoutLevel(), std::min(level, 3));
    w->flags2 =
        (w->flags2 & ~QVWidget::kPendingLayoutMask) | (uint32_t(pending) << QVWidget::kPendingLayoutShift);
}

TextValues textValuesOf(const QVWidget* w) {
    const StyleContext* c = w->styleNode.styleContext;
    return c ? c->textValuesOf(w->styleNode.textStyleId) : TextValues{};
}

// Reads n floats in a row from v. Callers pass the address of the first side of a margin or
// border, so the four sides must stay adjacent fields of ComputedStyle. With positiveOnly,
// negative values do not count.
bool anyNonZero(const float* v, int n, bool positiveOnly) {
    for (int i = 0; i < n; ++i)
        if (positiveOnly ? v[i] > 0 : v[i] != 0) return true;
    return false;
}

} // namespace

// Starts at the highest widget that needs styling rather than at this one, and hands it the
// results already stored on its parent. A root starts with nothing to inherit.
void QVWidget::updateStylesNow() {
    QVWidget* w = findStyleCandidate();
    if (!w) return;
    if (QVWidget* p = w->parent) {
        const TextValues text = textValuesOf(p);
        const jx::FontDescription font = p->styleFont;
        w->resolveStyle(p->getComputedStyle(), &font, &text);
    } else {
        w->resolveStyle(nullptr, nullptr, nullptr);
    }
}

StyleContext* QVWidget::defaultStyleContext() {
    // When the source function is set its answer is final, even if it is null; the current widget
    // context is not asked then.
    if (defaultStyleContextSource) return defaultStyleContextSource();
    WidgetContext* c = WidgetContext::current();
    return c ? c->styleContext : nullptr;
}

// Works top down: match rules, choose the variant for the current state, settle text values and
// font, then hand all of these to the children. The result tells the caller whether anything here
// or below changed or is dirty. A parent uses it to set its own kDirtyDescendant.
bool QVWidget::resolveStyle(const css::ComputedStyle* inherited, const jx::FontDescription* inheritedFont,
                            const TextValues* inheritedText) {
    StyleContext* context = styleNode.styleContext;
    // All three conditions matter. A clean widget with marked descendants must be entered to reach
    // them, and a new context generation makes even an unmarked widget out of date.
    if (!(flags & (kStyleDirty | kStyleDirtyDescendant)) && context &&
        styleNode.resolvedGeneration == context->generation)
        return false;
    if (!context) {
        // A widget without a context borrows its parent's, which works because parents are
        // resolved first. A root, or a widget with its own style context, takes a reference and
        // notes that in holdsStyleContextRef_; the others do not count one.
        context = parent ? parent->styleNode.styleContext : defaultStyleContext();
        if (!context) return false;
        styleNode.styleContext = context;
        if (!parent || (flags2 & kOwnStyleContext)) {
            context->addRef();
            holdsStyleContextRef_ = true;
        }
        updateStyleFlags();
        // kRestyleChildren makes the pass visit the children too, so that they pick up the context
        // from here.
        flags |= kStyleDirty | kRestyleChildren;
    }
    const jx::FontDescription unsetFont;
    const TextValues zero;
    const jx::FontDescription& parentFont = inheritedFont ? *inheritedFont : unsetFont;
    const TextValues& parentText = inheritedText ? *inheritedText : zero;

    const uint32_t g = context->generation;
    const bool generationsDiffer = styleNode.resolvedGeneration != g;
    const uint32_t savedBoundary = flags2 & kPropagationBoundary;
    flags2 |= kPropagationBoundary;
    // Read now, since updateMatchedStyle clears kRestyleChildren and the loop over the children
    // still needs the answer.
    const bool restyleChildren = (flags & kRestyleChildren) != 0;
    bool dropCache = false, changed = false;
    const css::ComputedStyle* chosen = nullptr;
    if ((flags & kStyleDirty) || generationsDiffer) {
        // Must be worked out before updateMatchedStyle, which clears kForceRematchDescendants when
        // it finishes. The demand is handed to the children below and so travels down the tree.
        dropCache = restyleChildren && (stateWord & (kForceRematchDescendants | kClassInNonKeyRules));
        changed = updateMatchedStyle(inherited, chosen);
        if ((flags2 & kOwnStyleContext) || !parent) onStyleResolved();
    } else if (const StyleVariantSet* set = currentVariantSet()) {
        chosen = set->baseVariant();
    }
    // Fetched again because matching may have replaced the set. The variant for the current state
    // then takes precedence over the base variant.
    const StyleVariantSet* set = currentVariantSet();
    if (set && WidgetContext::current())
        if (const css::ComputedStyle* s = set->computedStyleFor(styleStateKey(computeStyleState())))
            chosen = s;

    // Text values: the style's where it sets them, else the inherited ones.
    TextValues text = parentText;
    if (chosen) {
        if (chosen->letterSpacingSet) text.letterSpacing = chosen->letterSpacing;
        if (chosen->wordSpacingSet) text.wordSpacing = chosen->wordSpacing;
        if (chosen->lineHeightSet) text.lineHeight = chosen->lineHeight;
        if (chosen->textTransformSet) text.textTransform = chosen->textTransform;
    }
    setLetterSpacing(text.letterSpacing);
    setWordSpacing(text.wordSpacing);
    setLineHeight(text.lineHeight);
    const bool setsNone = !chosen || !(chosen->letterSpacingSet || chosen->wordSpacingSet ||
                                       chosen->lineHeightSet || chosen->textTransformSet);
    // The parent's id can be shared when this style sets none of the four values and both widgets
    // use the same context. An id from another context would be looked up in the wrong table by
    // textValuesOf.
    if (parent && parent->styleNode.styleContext == context && setsNone)
        styleNode.textStyleId = parent->styleNode.textStyleId;
    else
        styleNode.textStyleId = context->internStyleScalars(text.letterSpacing, text.wordSpacing,
                                                            text.lineHeight, text.textTransform);
    // The face handle: the chosen style's own OpenType feature list (not an
    // inherited one) as a handle the text widgets keep and look up per layout.
    const auto* features =
        chosen ? reinterpret_cast<const css::FontFeatureRecord*>(uintptr_t(chosen->fontFeatures)) : nullptr;
    setTextTransform(text.textTransform,
                     chosen ? css::FontFeatureTable::shared().intern(features, chosen->fontFeatureCount) : 0);

    // Font: the chosen style's, with running animations and transitions applied.
    jx::FontDescription font = chosen ? chosen->font() : jx::FontDescription{};
    if (chosen && set && (flags & (kHasTransitionState | kHasAnimationState)) &&
        (set->has(StyleVariantSet::kHasTransitions) || set->has(StyleVariantSet::kHasAnimations))) {
        const CSSAnimationState* a = getAnimationState();
        const CSSTransitionState* t = getTransitionState();
        const bool animated = a && a->hasRunning() && a->differsFrom(*chosen, 0);
        const bool transitioned = t && t->hasStateVariant(0);
        if (animated || transitioned) {
            // Works on a copy because the chosen style belongs to the set and must not take on
            // momentary values. Transitions are applied after animations.
            css::ComputedStyle copy = *chosen;
            if (animated) a->applyTo(copy, 0);
            if (transitioned) t->applyTo(copy, 0);
            font = copy.font();
        }
    }
    // Inheritance comes after the animated values, so that the parent fills in just the parts
    // which are still unset.
    font.inheritUnset(parentFont);
    bool fontChanged = false;
    if (!(font == styleFont)) {
        styleFont = font;
        fontChanged = true;
        // The bit is cleared directly because invalidateFont would stop at this widget:
        // kPropagationBoundary is set on it during the pass, and the ancestors would not be
        // marked.
        flags &= ~kFontResolved;
        // The next font resolution must come down to this widget.
        for (QVWidget* a = parent; a && !(a->flags & kFontDirtyDescendant); a = a->parent)
            a->flags |= kFontDirtyDescendant;
    }

    int32_t childLevel = 0;
    bool childChanged = false;
    if (restyleChildren || fontChanged || (flags & kStyleDirtyDescendant) || generationsDiffer) {
        // A widget without a style of its own passes on what it inherited, so inheritance is not
        // broken at that level.
        const css::ComputedStyle* passOn = chosen ? chosen : inherited;
        const jx::FontDescription ownFont = styleFont;
        for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
            if (restyleChildren) {
                if (!(c->flags & kStyleDirty) && ((c->styleFlags & kDependsOnAncestors) || dropCache))
                    c->styleNode.resolvedGeneration = 0;
                // Every child gets kRestyleChildren as well, so the restyling goes down level by
                // level through the whole subtree.
                c->flags |= kStyleDirty | kRestyleChildren;
                if (dropCache) c->stateWord |= kForceRematchDescendants;
            }
            if (fontChanged) c->flags |= kStyleDirty;
            // The |= evaluates the call every time. Writing this with || would skip the remaining
            // children after the first one that changed.
            childChanged |= c->resolveStyle(passOn, &ownFont, &text);
            childLevel = std::max(childLevel, c->pendingLayoutLevel());
        }
        flags &= ~kStyleDirtyDescendant;
    }
    flags2 = (flags2 & ~kPropagationBoundary) | savedBoundary;
    // The boundary bit kept layout requests of the children from climbing past this widget, so
    // their highest level is carried over here. onLayoutInvalidated turns it into the level this
    // widget needs.
    if (childLevel > pendingLayoutLevel()) setPendingLevel(this, onLayoutInvalidated(childLevel));
    if (changed || childChanged) {
        flags |= kDirtyDescendant;
        return true;
    }
    return (flags & kDirty) != 0;
}

// Matches the widget again and brings padding, font state and flags in line with the new base
// variant, which goes out through the reference, or null. The result is true when layout values
// changed or the widget entered or left the normal flow.
bool QVWidget::updateMatchedStyle(const css::ComputedStyle* inherited,
                                  const css::ComputedStyle*& baseVariant) {
    StyleContext* context = styleNode.styleContext;
    // Every return goes through this. If the marks stayed, the next pass would match the widget
    // again.
    auto done = [this] {
        flags &= ~(kStyleDirty | kRestyleChildren);
        stateWord &= ~kForceRematchDescendants;
    };
    baseVariant = nullptr;
    if (!context) {
        done();
        return false;
    }
    // The type id is looked up on the first match and then kept. It is part of what the rules are
    // matched against, so the dependence flags have to be computed again with it.
    if (styleNode.cssTypeId.value == 0 && !(styleFlags & kNoCssTypeLookup)) {
        QVID type;
        getCssTypeId(type);
        styleNode.cssTypeId = type;
        updateStyleFlags();
    }
    // The engine may give the old records back while it re-matches: keep
    // what the comparison needs.
    const StyleVariantSet* oldSet = currentVariantSet();
    const css::ComputedStyle* oldBase = oldSet ? oldSet->baseVariant() : nullptr;
    const bool hadOld = oldBase != nullptr;
    // After matching, oldBase serves as an address to compare and is not read through; the layout
    // comparison uses this copy.
    const css::ComputedStyle oldCopy = hadOld ? *oldBase : css::ComputedStyle{};
    context->updateWidgetStyle(styleNode, inherited);
    const StyleVariantSet* set = currentVariantSet();
    const css::ComputedStyle* base = set ? set->baseVariant() : nullptr;
    baseVariant = base;
    if (set && (set->stateMask() || set->has(StyleVariantSet::kStateDependent)))
        flags |= kStyleHasStateVariants;
    else
        flags &= ~kStyleHasStateVariants;
    // Read before the position flags are rewritten below, as it is compared with the new position
    // at the end.
    const bool wasOutOfFlow = (styleFlags & kOutOfFlow) != 0;
    const uint8_t position = base ? base->position : uint8_t(css::kPositionStatic);
    const bool outOfFlow = position == css::kPositionAbsolute || position == css::kPositionFixed;
    styleFlags &= ~uint32_t(kOutOfFlow | kRelativePosition);
    if (outOfFlow) styleFlags |= kOutOfFlow;
    if (position == css::kPositionRelative) styleFlags |= kRelativePosition;

    bool changed = false;
    // Also entered when there is no base variant either before or after, so that the margin and
    // border flags are brought up to date.
    if (base != oldBase || !hadOld) {
        if (base != oldBase) {
            flags2 |= kStyleChangedSincePaint;
            flags |= kDirty;
        }
        // Taken before padding and the margin and border flags change, so the comparison below
        // sees their combined effect and reports it once.
        const jx::Rect before = getContentRect();
        if (base) {
            invalidateFontForStyle(this, base);
            applyStylePadding(*base);
            onComputedStyleChanged(base);
        }
        // Negative margins do not count in the test of the base variant; they set the flag when
        // the set itself says it has margins.
        const bool margins = (set && set->has(StyleVariantSet::kHasMargins)) ||
                             (base && anyNonZero(&base->marginLeft, 4, true));
        const bool borders = (set && set->has(StyleVariantSet::kHasBorderWidths)) ||
                             (base && anyNonZero(&base->borderTopWidth, 4, false));
        styleFlags &= ~uint32_t(kHasMargins | kHasBorderInsets);
        if (margins) styleFlags |= kHasMargins;
        if (borders) styleFlags |= kHasBorderInsets;
        if (!(getContentRect() == before)) onContentRectChanged(before);
        // A new style that differs in colour, for example, marks the widget dirty above but keeps
        // its cached size. Layout is requested when layout values differ or when one of the two
        // styles is missing.
        if (base != oldBase && (!hadOld || !base || css::layoutValuesDiffer(oldCopy, *base))) {
            setPendingLevel(this, 3);
            flags |= kDirty;
            flags &= ~kSizeCacheValid;
            changed = true;
        }
    }
    if (wasOutOfFlow != outOfFlow) {
        // A widget that enters or leaves the flow changes where its siblings go, so the parent
        // needs a layout as well.
        if (parent) setPendingLevel(parent, 3);
        changed = true;
    }
    done();
    return changed;
}

// Moves a subtree to another context without taking references. Children that own a context keep
// it, along with everything below them. A widget already on the context ends the descent there.
void QVWidget::setStyleContextRecursive(StyleContext* context) {
    if (styleNode.styleContext == context) return;
    // The old context gives back its own records, so this must happen before the pointer is
    // replaced.
    if (styleNode.styleContext && styleNode.styleVariants)
        styleNode.styleContext->releaseWidgetStyle(styleNode);
    styleNode.styleContext = context;
    styleNode.styleVariants = nullptr;
    styleNode.resolvedGeneration = 0;
    flags |= kStyleDirty;
    updateStyleFlags();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (!(c->flags2 & kOwnStyleContext)) c->setStyleContextRecursive(context);
}

// Unlike setStyleContextRecursive, this takes a counted reference for the widget. Passing null
// leaves the widget without a context or a reference.
void QVWidget::bindStyleContext(StyleContext* context) {
    StyleContext* old = styleNode.styleContext;
    const bool held = holdsStyleContextRef_;
    if (old && styleNode.styleVariants) old->releaseWidgetStyle(styleNode);
    styleNode.styleContext = context;
    styleNode.styleVariants = nullptr;
    styleNode.matchedGeneration = 0;
    holdsStyleContextRef_ = false;
    if (context) {
        context->addRef();
        holdsStyleContextRef_ = true;
    }
    invalidateStyle();
    // Needed in addition to invalidateStyle, which sets no flags when the new context is null and
    // does not ask for the children to be restyled.
    flags |= kStyleDirty | kRestyleChildren;
    updateStyleFlags();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        if (!(c->flags2 & kOwnStyleContext)) c->setStyleContextRecursive(context);
    // Comes last for two reasons: descendants still return their records to the old context in the
    // loop above, and when the same context is bound again the new reference is taken before the
    // old one goes.
    if (held && old) old->release();
}

void CssNode::restyleOwner(CssNode& node) {
    if (!node.owner) return;
    node.owner->updateStyleFlags();
    node.owner->invalidateStyle();
}

// A node without a parent is a root. So is one whose widget has its own style context, even in the
// middle of a tree.
bool CssNode::isStyleRoot(const CssNode& node) {
    if (!node.parentNode) return true;
    return node.owner && (node.owner->flags2 & QVWidget::kOwnStyleContext);
}

void QVWidget::onStyleResolved() {
    if (styleResolvedHook) styleResolvedHook(this);
}

// ---- fonts ----

bool QVWidget::setFontDescription(const jx::FontDescription& description) {
    if (description == fontDescription) return true;
    const bool had = !fontDescription.isUnset();
    fontDescription = description;
    // The inheritance marks depend on whether a font is set at all, so going from one font to
    // another leaves them alone.
    if (had != !description.isUnset()) updateFontInheritance();
    invalidateFont();
    return true;
}

// Marks the descendants that have a font set above them. The walk stops at a child whose mark is
// already right, relying on the marks below it being right too.
void QVWidget::updateFontInheritance() {
    const bool mark =
        !fontDescription.isUnset() || ((flags2 & kInheritsAncestorFont) && !(flags2 & kNoInheritFont));
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (((c->flags2 & kInheritsAncestorFont) != 0) == mark) continue;
        c->flags2 = mark ? (c->flags2 | kInheritsAncestorFont) : (c->flags2 & ~kInheritsAncestorFont);
        c->updateFontInheritance();
    }
}

// A widget already unresolved needs no second climb. Otherwise the climb goes up to the root, so
// that a resolution started at any ancestor finds its way down.
void QVWidget::invalidateFont() {
    if (!(flags & kFontResolved)) return;
    flags &= ~kFontResolved;
    if (flags2 & kPropagationBoundary) return;
    for (QVWidget* a = parent; a; a = a->parent) a->flags |= kFontDirtyDescendant;
}

void QVWidget::invalidateFontForStyle(QVWidget* widget, const css::ComputedStyle* style) {
    if (widget && style && style->setsFont()) widget->invalidateFont();
}

void QVWidget::resolveFont() {
    WidgetContext* c = WidgetContext::current();
    if (!c) return;
    // The chains are updated before the early return, so this happens on every call with a
    // context, even when the fonts are up to date.
    updateFocusedChain(false);
    updateHoveredChain(false);
    updateCapturedChain(false);
    if ((flags & kFontResolved) && !(flags & kFontDirtyDescendant)) return;
    // A root inherits the font of the current creation scope, so this must be read before
    // makeCreationScope changes the scope.
    const jx::FontDescription inherited = parent ? parent->resolvedFont : c->scopeFont;
    const jx::FontDescription savedFont = c->scopeFont;
    const float savedScale = c->scopeScale;
    // Widgets made while resolving take this widget's font and scale; the
    // caller's scope comes back afterwards.
    makeCreationScope();
    resolveFontTree(inherited, false);
    c->scopeFont = savedFont;
    c->scopeScale = savedScale;
}

// `force` is set when the parent's font has changed: the child then resolves again even though it
// counts as resolved. The descent goes on where a font changed or a descendant is marked.
void QVWidget::resolveFontTree(const jx::FontDescription& inherited, bool force) {
    const bool resolveSelf = force || !(flags & kFontResolved);
    const bool marked = (flags & kFontDirtyDescendant) != 0;
    flags &= ~kFontDirtyDescendant;
    const uint32_t savedBoundary = flags2 & kPropagationBoundary;
    flags2 |= kPropagationBoundary;
    bool changed = false;
    if (resolveSelf) {
        jx::FontDescription out;
        resolveFontDescription(out, inherited, fontDescription);
        // onFontChanged and the forced descent happen when the result really differs, so a
        // repeated resolution with the same outcome costs no layout.
        if (!(out == resolvedFont)) {
            resolvedFont = out;
            onFontChanged();
            changed = true;
        }
        flags |= kFontResolved;
    }
    int32_t childLevel = 0;
    bool childDirty = false;
    if (marked || changed) {
        for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
            if (c->getVisibility() == kGone) continue;
            if (changed || !(c->flags & kFontResolved) || (c->flags & kFontDirtyDescendant)) {
                c->resolveFontTree(resolvedFont, changed);
                childLevel = std::max(childLevel, c->pendingLayoutLevel());
                childDirty |= (c->flags & (kDirty | kDirtyDescendant)) != 0;
            }
        }
    }
    flags2 = (flags2 & ~kPropagationBoundary) | savedBoundary;
    if (childDirty) flags |= kDirtyDescendant;
    const int32_t own = pendingLayoutLevel();
    // True whenever either level is nonzero. The climb has to wait until the boundary bit is
    // restored above, since that bit holds requests back during the descent.
    if (childLevel > own || own) {
        flags |= kDirty;
        climbLayoutInvalidation(std::max(childLevel, own));
    }
    flags &= ~kFontDirtyDescendant;
}

// Resolves on demand. Without a widget context resolveFont does nothing, and the stored
// description is used as it is. A registry source, when set, is asked instead of the context; no
// registry means null.
Font* QVWidget::getFont() {
    if (!(flags & kFontResolved)) resolveFont();
    FontRegistry* registry = nullptr;
    if (fontRegistrySource) {
        registry = fontRegistrySource();
    } else if (WidgetContext* c = WidgetContext::current()) {
        registry = c->fontRegistry;
    }
    return registry ? registry->getFont(resolvedFont, 7) : nullptr;
}

// Gives the style context's entry for the background image of the current state, or null when
// there is no current set, style or image. A current set implies a context, so `context` needs no
// check of its own.
const void* QVWidget::getComputedFont() {
    StyleContext* context = styleNode.styleContext;
    const StyleVariantSet* set = currentVariantSet();
    if (!set) return nullptr;
    const uint32_t key = WidgetContext::current() ? styleStateKey(computeStyleState()) : 0;
    const css::ComputedStyle* s = set->computedStyleFor(key);
    return (s && s->backgroundImage) ? context->imageEntryFor(s->backgroundImage) : nullptr;
}

// ---- style context values ----

uint32_t QVWidget::getStyleLength(const char* name, uint32_t defaultValue) const {
    return getStyleLengthById(QVID(name), defaultValue);
}

uint32_t QVWidget::getStyleLengthById(QVID name, uint32_t defaultValue) const {
    // The value comes from the colour lookup and is not multiplied by the widget's scale, unlike
    // the gaps and insets above.
    return StyleContext::lookupVariableColor(styleNode.styleContext, name.value, defaultValue);
}

float QVWidget::getStyleNumberByName(const char* name, float defaultValue) const {
    return getStyleNumber(QVID(name), defaultValue);
}

float QVWidget::getStyleNumber(QVID name, float defaultValue) const {
    return StyleContext::lookupVariableNumber(styleNode.styleContext, name.value, defaultValue);
}

// Climbs from this widget and takes the first base variant with a colour that is not fully
// transparent. A zero alpha counts as unset, so a transparent colour also falls through to the
// ancestors. Any id other than the caret's selects the placeholder colour; 0 means none was found.
uint32_t QVWidget::findInheritedStyleColor(uint8_t propertyId) const {
    for (const CssNode* n = &styleNode; n; n = n->parentNode) {
        const css::ComputedStyle* base = n->styleVariants ? n->styleVariants->baseVariant() : nullptr;
        if (!base) continue;
        const uint32_t color = propertyId == css::kPropCaretColor ? base->caretColor : base->placeholderColor;
        if (color >> 24) return color;
    }
    return 0;
}

// ---- CSS transition and animation states ----

CSSTransitionState* QVWidget::getTransitionState() const {
    return CSSTransitionStateStore::get(transitionHandle);
}

CSSAnimationState* QVWidget::getAnimationState() const {
    return CSSAnimationStateStore::get(animationHandle);
}

CSSTransitionState* QVWidget::getOrCreateTransitionState() {
    if (transitionHandle == kNoHandle) transitionHandle = CSSTransitionStateStore::allocate(this);
    // resolveStyle looks at this flag before it asks for the state, so a state without the flag
    // would not affect the font.
    flags |= kHasTransitionState;
    return getTransitionState();
}

CSSAnimationState* QVWidget::getOrCreateAnimationState() {
    if (animationHandle == kNoHandle) animationHandle = CSSAnimationStateStore::allocate(this);
    flags |= kHasAnimationState;
    return getAnimationState();
}

void QVWidget::releaseTransitionState() {
    CSSTransitionStateStore::release(transitionHandle);
    // Forgetting the handle lets getOrCreateTransitionState allocate a new state later instead of
    // looking up the released one.
    transitionHandle = kNoHandle;
    flags &= ~kHasTransitionState;
}

void QVWidget::releaseAnimationState() {
    CSSAnimationStateStore::release(animationHandle);
    animationHandle = kNoHandle;
    flags &= ~kHasAnimationState;
}

// Covers the whole subtree, including children that have their own style context.
void QVWidget::releaseTransitionStates() {
    releaseTransitionState();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) c->releaseTransitionStates();
}

void QVWidget::releaseAnimationStates() {
    releaseAnimationState();
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) c->releaseAnimationStates();
}

} // namespace qv
