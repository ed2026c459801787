// CSS classes of a widget and the style values the widget core reads from
// its computed style. Without a style context the widget has no computed
// style: class changes only mark it for restyling and every style value
// reads as unset.
#include <algorithm>
#include <cmath>

#include "css/style_context.h"
#include "css/style_variant_set.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool holds(const QVID* ids, QVID id) {
    for (int i = 0; i < 4; ++i)
        if (ids[i].value != 0 && ids[i] == id) return true;
    return false;
}

int32_t scaledGap(const QVWidget* w, float value, bool set) {
    if (!set || value < 0) return kUnsetLength;
    return int32_t(std::lround(double(value) * w->scale));
}

} // namespace

void QVWidget::invalidateStyle() {
    styleNode.resolvedGeneration = 0;
    if (!styleNode.styleContext) return;
    if ((flags & kStyleDirty) && (flags & kDirty)) return;
    flags |= kStyleDirty | kDirty;
    if (flags2 & kPropagationBoundary) return;
    constexpr uint32_t both = kStyleDirtyDescendant | kDirtyDescendant;
    for (QVWidget* a = parent; a; a = a->parent) {
        if ((a->flags & both) == both) break;
        a->flags |= both;
        if (a->flags2 & kPropagationBoundary) break;
    }
}

bool QVWidget::hasClass(QVID id) const {
    return id.value != 0 && (holds(styleNode.codeClassIds, id) || holds(styleNode.textClassIds, id));
}

void QVWidget::addClass(QVID id) {
    if (id.value == 0 || hasClass(id)) return;
    for (QVID& slot : styleNode.codeClassIds) {
        if (slot.value == 0) {
            slot = id;
            break;
        }
    }
    invalidateStyle();
    // Without a style context the class masks answer "may be used" for
    // descendant rules and non-key rules.
    if (!styleNode.styleContext) {
        stateWord |= kClassInNonKeyRules;
        if (firstChild()) flags |= kRestyleChildren;
    }
}

void QVWidget::removeClass(QVID id) {
    if (id.value == 0 || !hasClass(id)) return;
    QVID* ids = styleNode.codeClassIds;
    for (int i = 0; i < 4; ++i) {
        if (ids[i].value != 0 && ids[i] == id) {
            for (int j = i; j < 3; ++j) ids[j] = ids[j + 1];
            ids[3] = QVID();
            break;
        }
    }
    invalidateStyle();
    if (firstChild()) {
        if (!styleNode.styleContext) flags |= kRestyleChildren;
        if (stateWord & kClassInNonKeyRules) stateWord |= kForceRematchDescendants;
    }
}

void QVWidget::setCssClass(const jx::ImmutableString& text) {
    if (text.sv() == cssClassText.sv()) return;
    QVID taken[4] = {};
    int count = 0;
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
        for (int k = 0; k < count; ++k) dup |= taken[k] == id;
        if (!dup) taken[count++] = id;
        lastEnd = end;
        i = end;
    }
    cssClassText =
        keepLength == all.size() ? text : jx::ImmutableString(jx::StringView(all.data(), keepLength));
    bool same = true;
    for (int k = 0; k < 4; ++k) same &= styleNode.textClassIds[k] == taken[k];
    if (same) return;
    for (int k = 0; k < 4; ++k) styleNode.textClassIds[k] = taken[k];
    invalidateStyle();
    if (firstChild()) {
        flags |= kRestyleChildren;
        if (stateWord & kClassInNonKeyRules) stateWord |= kForceRematchDescendants;
    }
}

const css::ComputedStyle* QVWidget::getComputedStyleForState(uint32_t state) const {
    if (!styleNode.styleContext || !styleNode.styleVariants) return nullptr;
    return styleNode.styleVariants->computedStyleFor(styleStateKey(state));
}

const css::ComputedStyle* QVWidget::getComputedStyle() const {
    return getComputedStyleForState(computeStyleState());
}

int32_t QVWidget::getStyleColumnGap() const {
    const css::ComputedStyle* s = getComputedStyle();
    return s ? scaledGap(this, s->columnGap, s->columnGapSet) : kUnsetLength;
}

int32_t QVWidget::getStyleRowGap() const {
    const css::ComputedStyle* s = getComputedStyle();
    return s ? scaledGap(this, s->rowGap, s->rowGapSet) : kUnsetLength;
}

QVWidget::StyleDefaults& QVWidget::builtInStyleDefaults() {
    static StyleDefaults block;
    return block;
}

const QVWidget::StyleDefaults& QVWidget::getStyleDefaults() const {
    return builtInStyleDefaults();
}

jx::FontDescription QVWidget::getDefaultFontDescription() const {
    jx::FontDescription d = getStyleDefaults().defaultFont;
    const uint32_t q = d.sizeQuarters();
    if (q) {
        const double px = std::clamp(double(q) * double(scale) * 0.25, 0.0, 16383.75);
        d.setSizeQuarters(uint32_t(px * 4.0));
    }
    return d;
}

int32_t QVWidget::scaleStyleLength(float length) const {
    const double v = double(length) * double(scale);
    return int32_t(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

jx::EdgeInset QVWidget::getMargins() const {
    const css::ComputedStyle* s = getComputedStyle();
    if (!s || !(styleFlags & kHasMargins)) return {};
    auto i16 = [this](float v) { return int16_t(std::clamp(scaleStyleLength(v), -32768, 32767)); };
    // The style keeps top, right, bottom, left.
    return {i16(s->margins[3]), i16(s->margins[0]), i16(s->margins[1]), i16(s->margins[2])};
}

jx::EdgeInset QVWidget::getBorderInsets() const {
    const css::ComputedStyle* s = getComputedStyle();
    if (!s || !(styleFlags & kHasBorderInsets)) return {};
    auto i16 = [this](float v) {
        const int32_t r = scaleStyleLength(v);
        return int16_t(r < 0 ? 0 : std::min(r, 32767));
    };
    return {i16(s->borderWidths[0]), i16(s->borderWidths[1]), i16(s->borderWidths[2]),
            i16(s->borderWidths[3])};
}

jx::EdgeInset QVWidget::getStyleInsets() const {
    jx::EdgeInset m = getMargins();
    const jx::EdgeInset b = getBorderInsets();
    m.left = int16_t(m.left + b.left);
    m.top = int16_t(m.top + b.top);
    m.right = int16_t(m.right + b.right);
    m.bottom = int16_t(m.bottom + b.bottom);
    return m;
}

jx::Rect QVWidget::getOuterRect() const {
    if (!(styleFlags & (kHasMargins | kHasBorderInsets))) return rect;
    const jx::EdgeInset e = getStyleInsets();
    return {rect.x - e.left, rect.y - e.top, rect.width + e.left + e.right, rect.height + e.top + e.bottom};
}

// ---- state ----

namespace {

constexpr uint32_t kStoredStateMask = 0x3FFFFFu;

} // namespace

void QVWidget::setState(uint32_t bits) {
    bits &= kStoredStateMask;
    if (bits == (widgetState & kStoredStateMask)) return;
    widgetState = (widgetState & ~kStoredStateMask) | bits;
    invalidate();
}

void QVWidget::setStateBits(uint32_t mask, bool on) {
    setState(on ? (widgetState | mask) : (widgetState & ~mask));
}

uint32_t QVWidget::computeStyleState(uint32_t extraBits) const {
    uint32_t s = widgetState & kStoredStateMask;
    const WidgetContext* c = WidgetContext::current();
    const bool suppressed = pressedLookSuppressed;
    bool pressed = false;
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
    if (c && (flags2 & kContainsHovered) && c->hovered &&
        (!(c->hovered->flags & kHoverOnlyWhilePressed) || (!suppressed && c->captured == c->hovered)))
        s |= 0x10000u;
    if (flags2 & kContainsCaptured) s |= 0x80u;
    // Every own focus, pressed, selected, active and hovered bit also sets
    // its parent bit; shown focus is focus too, so it sets parent-focused.
    uint32_t parentBits = (s & 0x5424u) << 1;
    if (s & 0x2u) parentBits |= 0x8u;
    return s | parentBits | extraBits;
}

uint32_t QVWidget::styleStateKey(uint32_t e) {
    return (e & ~0xA848u) | ((e & 0x10000u) ? 0x4000u : 0u);
}

QVWidget* QVWidget::findStyleCandidate() {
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

bool QVWidget::isHoverSensitive() const {
    const StyleVariantSet* set = styleNode.styleContext ? styleNode.styleVariants : nullptr;
    if (set && (set->stateMask() & kStateHovered)) return true;
    if (styleFlags & kStatesMatterToDescendants) return true;
    return set && (set->siblingStateMask() & kStateHovered);
}

void QVWidget::refreshPressedLookOf(QVWidget* widget) {
    if (!widget) return;
    const StyleVariantSet* set = widget->styleNode.styleContext ? widget->styleNode.styleVariants : nullptr;
    const uint32_t masks = set ? (set->stateMask() | set->siblingStateMask()) : 0;
    if ((masks & kStatePressed) || (widget->styleFlags & kStatesMatterToDescendants)) widget->invalidate();
    if (set && (widget->flags & kStyleHasStateVariants)) {
        // The look with and without the pressed bit: a different variant lays out again.
        const uint32_t stored = widget->widgetState & ~kStatePressed;
        if (set->computedStyleFor(styleStateKey(stored)) !=
            set->computedStyleFor(styleStateKey(stored | kStatePressed)))
            widget->invalidateLayout(3, true);
    }
}

} // namespace qv
