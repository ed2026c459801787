// CSS classes of a widget and the style values the widget core reads from
// its computed style. Without a style context the widget has no computed
// style: class changes only mark it for restyling and every style value
// reads as unset.
#include <cmath>

#include "css/style_context.h"
#include "css/style_variant_set.h"
#include "ui/core/widget.h"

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
    if (flags & kStyleDirty) return;
    flags |= kStyleDirty;
    styleNode.resolvedGeneration = 0;
    for (QVWidget* a = parent; a; a = a->parent) {
        if (a->flags & kStyleDirtyDescendant) break;
        a->flags |= kStyleDirtyDescendant;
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
    // Without a style context every class may be named in ancestor rules.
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
    return styleNode.styleVariants->computedStyleFor(state);
}

const css::ComputedStyle* QVWidget::getComputedStyle() const {
    return getComputedStyleForState(widgetState);
}

int32_t QVWidget::getStyleColumnGap() const {
    const css::ComputedStyle* s = getComputedStyle();
    return s ? scaledGap(this, s->columnGap, s->columnGapSet) : kUnsetLength;
}

int32_t QVWidget::getStyleRowGap() const {
    const css::ComputedStyle* s = getComputedStyle();
    return s ? scaledGap(this, s->rowGap, s->rowGapSet) : kUnsetLength;
}

const QVWidget::StyleDefaults& QVWidget::getStyleDefaults() const {
    static const StyleDefaults none;
    return none;
}

} // namespace qv
