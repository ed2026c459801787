// Size constraints with their cache, layout parameters, gravity,
// invalidation and the per-frame layout pass.
#include <algorithm>
#include <cmath>

#include "ui/core/widget.h"
#include "ui/core/widget_context.h"
#include "ui/style/computed_style.h"

namespace qv {

namespace {

bool hiddenWithSize(const QVWidget* w) {
    return w->getVisibility() != QVWidget::kVisible && w->rect.width > 0 && w->rect.height > 0;
}

int32_t clampAvailable(int32_t v) {
    return v < 0 ? 0 : (v > kUnconstrained ? kUnconstrained : v);
}

bool stretchesX(uint32_t g) {
    return (g & 3u) == 3u;
}
bool stretchesY(uint32_t g) {
    return (g & 12u) == 12u;
}

} // namespace

void QVWidget::invalidate() {
    if (hiddenWithSize(this)) return;
    flags |= kDirty;
    if (flags2 & kPropagationBoundary) return;
    for (QVWidget* a = parent; a; a = a->parent) {
        if ((a->flags & kDirtyDescendant) || hiddenWithSize(a)) break;
        a->flags |= kDirtyDescendant;
    }
}

void QVWidget::invalidateLayout(int32_t level, bool repaint) {
    if (level == 0) {
        if (repaint) invalidate();
        return;
    }
    if (repaint) flags |= kDirty;
    climbLayoutInvalidation(level);
}

// Steps 3 to 6 of a layout request: the widget's own hook, then the climb.
void QVWidget::climbLayoutInvalidation(int32_t level) {
    bool propagate = (flags & (kDirty | kDirtyDescendant)) != 0;
    onLayoutInvalidated(level);
    if (getVisibility() == kGone || (flags2 & kPropagationBoundary)) return;
    for (QVWidget* a = parent; a; a = a->parent) {
        level = a->onLayoutInvalidated(level);
        if (propagate) a->flags |= kDirtyDescendant;
        if (a->flags2 & kPropagationBoundary) break;
        propagate = (flags & (kDirty | kDirtyDescendant)) != 0;
    }
}

int32_t QVWidget::onLayoutInvalidated(int32_t level) {
    if (level >= 2) flags &= ~kSizeCacheValid;
    const int32_t pending = std::max(pendingLayoutLevel(), std::min(level, 3));
    flags2 = (flags2 & ~kPendingLayoutMask) | (uint32_t(pending) << kPendingLayoutShift);
    return level == 3 ? 3 : 1;
}

void QVWidget::setLayoutParams(const LayoutParams& params) {
    if (layoutParamsHandle == kNoHandle) layoutParamsHandle = layoutParamsPool().allocate();
    LayoutParams* lp = layoutParamsPool().record(layoutParamsHandle);
    if (!lp) return; // the pool is full: nothing is stored
    *lp = params;
    flags |= kDirty;
    climbLayoutInvalidation(3);
}

const LayoutParams* QVWidget::getLayoutParams() const {
    return layoutParamsPool().record(layoutParamsHandle);
}

void QVWidget::clearLayoutParams() {
    if (layoutParamsHandle == kNoHandle) return;
    layoutParamsPool().release(layoutParamsHandle);
    layoutParamsHandle = kNoHandle;
    flags |= kDirty;
    climbLayoutInvalidation(3);
}

void QVWidget::setPadding(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    flags2 |= kCustomPadding;
    if (padding[0] == left && padding[1] == top && padding[2] == right && padding[3] == bottom) return;
    const jx::Rect old = getContentRect();
    padding[0] = left, padding[1] = top, padding[2] = right, padding[3] = bottom;
    onContentRectChanged(old);
    flags |= kDirty;
    climbLayoutInvalidation(3);
}

void QVWidget::setGravity(uint32_t gravity) {
    gravity &= 0xFu;
    if (gravity == getGravity()) return;
    flags |= kDirty;
    flags2 = (flags2 & ~kGravityMask) | (gravity << kGravityShift);
    climbLayoutInvalidation(3);
}

namespace {
// A rectangle in 64 bits, so moving and growing by gravity cannot overflow;
// setRect clamps it back into the layout's range.
struct WideRect {
    int64_t x, y, width, height;
    explicit WideRect(const jx::Rect& r) : x(r.x), y(r.y), width(r.width), height(r.height) {}
    jx::Rect clamped() const {
        return {clampLayoutLength(x), clampLayoutLength(y), clampLayoutLength(width),
                clampLayoutLength(height)};
    }
};
} // namespace

void QVWidget::adjustRectByGravity(int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
    const uint32_t g = getGravity();
    WideRect r(rect);
    if (stretchesX(g)) {
        r.x += dx;
        r.width += dw;
    } else if (g & kGravityLeft) {
        r.x += dx;
    } else if (g & kGravityRight) {
        r.x += int64_t(dx) + dw;
    }
    if (stretchesY(g)) {
        r.y += dy;
        r.height += dh;
    } else if (g & kGravityTop) {
        r.y += dy;
    } else if (g & kGravityBottom) {
        r.y += int64_t(dy) + dh;
    }
    setRect(r.clamped());
}

void QVWidget::onContentRectChanged(const jx::Rect& old) {
    const jx::Rect now = getContentRect();
    if (now == old) return;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling())
        c->adjustRectByGravity(clampLayoutLength(int64_t(now.x) - old.x),
                               clampLayoutLength(int64_t(now.y) - old.y),
                               clampLayoutLength(int64_t(now.width) - old.width),
                               clampLayoutLength(int64_t(now.height) - old.height));
}

void QVWidget::onResized(WidgetSize old) {
    const int64_t dw = int64_t(rect.width) - old.width, dh = int64_t(rect.height) - old.height;
    if (dw == 0 && dh == 0) return;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        const uint32_t g = c->getGravity();
        WideRect r(c->rect);
        if (stretchesX(g))
            r.width += dw;
        else if ((g & 3u) == kGravityRight)
            r.x += dw;
        if (stretchesY(g))
            r.height += dh;
        else if ((g & 12u) == kGravityBottom)
            r.y += dh;
        c->setRect(r.clamped());
    }
}

void QVWidget::placeChildByGravity(QVWidget* child, const ResourceNode*) {
    if (!child || child->getVisibility() == kGone) return;
    jx::Rect r = getContentRect();
    const uint32_t g = child->getGravity();
    if (!stretchesX(g) || !stretchesY(g)) {
        PreferredSize ps;
        child->calculateLayoutConstraints(ps, AvailableSize{});
        if (!stretchesX(g)) {
            if ((g & 3u) == kGravityRight) r.x = clampLayoutLength(int64_t(r.x) + r.width - ps.prefWidth);
            r.width = ps.prefWidth;
        }
        if (!stretchesY(g)) {
            if ((g & 12u) == kGravityBottom) r.y = clampLayoutLength(int64_t(r.y) + r.height - ps.prefHeight);
            r.height = ps.prefHeight;
        }
    }
    // The style's margins and borders lie outside the child's rectangle.
    child->setRectInMargins(r);
}

void QVWidget::applyGravity(QVWidget* child, const jx::Rect& a) {
    if (!child) return;
    const uint32_t g = child->getGravity();
    const int32_t W = rect.width, H = rect.height;
    // The anchor rectangle carries x1, y1, x2, y2 in x, y, width, height.
    const int32_t x1 = a.x, y1 = a.y, x2 = a.width, y2 = a.height;
    jx::Rect r;
    if (stretchesX(g)) {
        r.x = x1;
        r.width = W - x2 - x1;
    } else if ((g & 3u) == kGravityRight) {
        r.x = W - x1;
        r.width = x1 - x2;
    } else {
        r.x = x1;
        r.width = x2 - x1;
    }
    if (stretchesY(g)) {
        r.y = y1;
        r.height = H - y2 - y1;
    } else if ((g & 12u) == kGravityBottom) {
        r.y = H - y1;
        r.height = y1 - y2;
    } else {
        r.y = y1;
        r.height = y2 - y1;
    }
    child->setRect(r);
}

jx::Rect QVWidget::getGravityAnchors(const QVWidget* w) {
    const int32_t W = w->parent ? w->parent->rect.width : w->rect.width;
    const int32_t H = w->parent ? w->parent->rect.height : w->rect.height;
    const jx::Rect& r = w->rect;
    const uint32_t g = w->getGravity();
    jx::Rect a;
    if (stretchesX(g)) {
        a.x = r.x;
        a.width = W - r.width - r.x;
    } else if ((g & 3u) == kGravityRight) {
        a.x = W - r.x;
        a.width = W - r.x - r.width;
    } else {
        a.x = r.x;
        a.width = r.x + r.width;
    }
    if (stretchesY(g)) {
        a.y = r.y;
        a.height = H - r.height - r.y;
    } else if ((g & 12u) == kGravityBottom) {
        a.y = H - r.y;
        a.height = H - r.y - r.height;
    } else {
        a.y = r.y;
        a.height = r.y + r.height;
    }
    return a;
}

// ---- size constraints ----

void QVWidget::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    out = PreferredSize{};
    if (!firstChild()) return;
    const int32_t aw = available.width >= kUnconstrained
                           ? kUnconstrained
                           : clampAvailable(int32_t(available.width) - padding[0] - padding[2]);
    const int32_t ah = available.height >= kUnconstrained
                           ? kUnconstrained
                           : clampAvailable(int32_t(available.height) - padding[1] - padding[3]);
    const AvailableSize childAvailable{uint16_t(aw), uint16_t(ah)};
    const uint32_t g = getGravity();
    int32_t maxW = kUnlimitedSize, maxH = kUnlimitedSize;
    bool first = true;
    for (QVWidget* c = firstChild(); c; c = c->nextSibling()) {
        if (c->getVisibility() == kGone) continue;
        if (first) {
            if (!stretchesX(g)) maxW = 0;
            if (!stretchesY(g)) maxH = 0;
            first = false;
        }
        PreferredSize cs;
        c->calculateLayoutConstraints(cs, childAvailable);
        out.minWidth = std::max(out.minWidth, cs.minWidth);
        out.prefWidth = std::max(out.prefWidth, cs.prefWidth);
        out.minHeight = std::max(out.minHeight, cs.minHeight);
        out.prefHeight = std::max(out.prefHeight, cs.prefHeight);
        if (!stretchesX(g)) maxW = std::max(maxW, cs.maxWidth);
        if (!stretchesY(g)) maxH = std::max(maxH, cs.maxHeight);
        out.sizeDependency |= cs.sizeDependency;
    }
    out.maxWidth = std::max(maxW, out.prefWidth);
    out.maxHeight = std::max(maxH, out.prefHeight);
}

namespace {

// A style length in device pixels as the padding box measures it: content
// lengths gain the padding, border-box lengths lose the margins (the
// margins and borders are added around the result later).
int32_t styleBoxLength(const QVWidget& w, float length, bool borderBox, int32_t paddingSum,
                       int32_t marginSum) {
    const int32_t v = w.scaleStyleLength(length);
    return borderBox ? std::max(v - marginSum, 0) : clampLayoutLength(int64_t(v) + paddingSum);
}

// width, height, max-width, max-height, min-width, min-height, in that
// order, each only when given (0 or more).
void applyStyleLengths(const QVWidget& w, const css::ComputedStyle& s, PreferredSize& out, int32_t px,
                       int32_t py) {
    const bool borderBox = s.boxSizing == css::kKwBorderBox;
    const jx::EdgeInset m = w.getMargins();
    auto horizontal = [&](float v) { return styleBoxLength(w, v, borderBox, px, m.left + m.right); };
    auto vertical = [&](float v) { return styleBoxLength(w, v, borderBox, py, m.top + m.bottom); };
    if (s.width >= 0) {
        out.prefWidth = horizontal(s.width);
        out.minWidth = std::max(out.minWidth, out.prefWidth);
    }
    if (s.height >= 0) {
        out.prefHeight = vertical(s.height);
        out.minHeight = std::max(out.minHeight, out.prefHeight);
    }
    if (s.maxWidth >= 0) {
        out.maxWidth = horizontal(s.maxWidth);
        out.minWidth = std::min(out.minWidth, out.maxWidth);
    }
    if (s.maxHeight >= 0) {
        out.maxHeight = vertical(s.maxHeight);
        out.minHeight = std::min(out.minHeight, out.maxHeight);
    }
    if (s.minWidth >= 0) out.minWidth = std::max(out.minWidth, horizontal(s.minWidth));
    if (s.minHeight >= 0) out.minHeight = std::max(out.minHeight, vertical(s.minHeight));
}

} // namespace

void QVWidget::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    calculateContentPreferredSize(out, available);
    const bool noPadding = padding[0] == 0 && padding[1] == 0 && padding[2] == 0 && padding[3] == 0;
    const css::ComputedStyle* style = getComputedStyle();
    if (!(flags2 & kCustomPadding) && !style && noPadding) return;
    const int32_t px = padding[0] + padding[2], py = padding[1] + padding[3];
    out.minWidth += px, out.prefWidth += px, out.maxWidth += px;
    out.minHeight += py, out.prefHeight += py, out.maxHeight += py;
    if (style) applyStyleLengths(*this, *style, out, px, py);
    out.maxHeight = std::max(out.maxHeight, out.minHeight);
    out.maxWidth = std::max(out.maxWidth, out.minWidth);
    out.prefWidth = std::clamp(out.prefWidth, out.minWidth, out.maxWidth);
    out.prefHeight = std::clamp(out.prefHeight, out.minHeight, out.maxHeight);
}

namespace {

void applyParamsAxis(int32_t& mn, int32_t& pref, int32_t& mx, int32_t lpMin, int32_t lpPref, int32_t lpMax) {
    if (lpPref > kUnsetLength) {
        pref = lpPref;
        mn = std::min(mn, pref);
        mx = std::max(mx, pref);
    }
    if (lpMax > kUnsetLength) {
        mx = lpMax;
        pref = std::min(pref, mx);
        mn = std::min(mn, mx);
    }
    if (lpMin > kUnsetLength) {
        mn = lpMin;
        pref = std::max(pref, mn);
        mx = std::max(mx, mn);
    }
    mx = std::max(mx, mn);
    pref = std::clamp(pref, mn, mx);
}

// The margins and border widths around the measured padding box.
void addStyleInsets(PreferredSize& size, const jx::EdgeInset& e) {
    const int64_t h = int64_t(e.left) + e.right, v = int64_t(e.top) + e.bottom;
    size.minWidth = clampLayoutLength(size.minWidth + h);
    size.prefWidth = clampLayoutLength(size.prefWidth + h);
    size.maxWidth = clampLayoutLength(size.maxWidth + h);
    size.minHeight = clampLayoutLength(size.minHeight + v);
    size.prefHeight = clampLayoutLength(size.prefHeight + v);
    size.maxHeight = clampLayoutLength(size.maxHeight + v);
}

} // namespace

namespace {
// Brings a widget's fonts up to date: from its highest ancestor (or
// itself) whose own font is stale, inheriting from that one's resolved
// parent, since a widget resolved under a stale parent would take a font
// not resolved yet and measure by it. A tree stale up to its root waits
// for the frame's font pass, which gives the root the context's font;
// while measuring, the creation scope may hold any widget's font.
void resolveStaleFontsFromAbove(QVWidget* widget) {
    QVWidget* top = nullptr;
    for (QVWidget* w = widget; w; w = w->parent)
        if (!(w->flags & QVWidget::kFontResolved)) top = w;
    if (!top && (widget->flags & QVWidget::kFontDirtyDescendant)) top = widget;
    if (top && top->parent) top->resolveFont();
}
} // namespace

const PreferredSize& QVWidget::calculateLayoutConstraints(PreferredSize& out, AvailableSize available) {
    if (styleFlags & kOutOfFlow) {
        flags |= kSizeCacheValid;
        cachedSize = PreferredSize{0, 0, 0, 0, 0, 0, 0};
        cachedAvailable = available;
        out = cachedSize;
        return cachedSize;
    }
    const LayoutParams* stored = getLayoutParams();
    LayoutParams lp;
    if (stored) {
        lp = scale != 1.0f ? stored->scaled(getDpi()) : *stored;
        available.width = uint16_t(clampAvailable(limitAvailable(available.width, lp.minWidth, lp.maxWidth)));
        available.height =
            uint16_t(clampAvailable(limitAvailable(available.height, lp.minHeight, lp.maxHeight)));
    }
    bool useCache = false;
    if (flags & kSizeCacheValid) {
        if (available == cachedAvailable) {
            useCache = true;
        } else {
            switch (cachedSize.sizeDependency) {
            case 0:
                useCache = true;
                break;
            case 1:
                useCache = available.height == cachedAvailable.height;
                break;
            case 2:
                useCache = available.width == cachedAvailable.width;
                break;
            default:
                break;
            }
        }
    }
    if (!useCache) {
        // A stale style here, or above up to the first boundary, is
        // resolved first: paddings, sizes and fonts come from it.
        updateStylesNow();
        resolveStaleFontsFromAbove(this);
        flags |= kSizeCacheValid;
        PreferredSize measured;
        calculatePreferredSize(measured, available);
        if (stored) {
            applyParamsAxis(measured.minWidth, measured.prefWidth, measured.maxWidth, lp.minWidth,
                            lp.prefWidth, lp.maxWidth);
            applyParamsAxis(measured.minHeight, measured.prefHeight, measured.maxHeight, lp.minHeight,
                            lp.prefHeight, lp.maxHeight);
        }
        if (styleFlags & (kHasMargins | kHasBorderInsets)) addStyleInsets(measured, getStyleInsets());
        cachedSize = measured;
        cachedAvailable = available;
    }
    out = cachedSize;
    return cachedSize;
}

void QVWidget::resolveFontDescription(jx::FontDescription& out, const jx::FontDescription& inherited,
                                      const jx::FontDescription& own) {
    auto scaled = [this](jx::FontDescription d) {
        const uint32_t q = d.sizeQuarters();
        if (q && scale != 1.0f) {
            double v = double(q) * scale / 4.0;
            v = std::clamp(v, 0.0, 16383.75);
            d.setSizeQuarters(uint32_t(v * 4.0));
        }
        return d;
    };
    jx::FontDescription d = scaled(own);
    if (d.hasFamily() && d.isComplete()) {
        out = d;
        return;
    }
    if (!(flags2 & kNoInheritFont) && (flags2 & kInheritsAncestorFont)) {
        for (QVWidget* a = parent; a; a = a->parent) {
            if (!a->fontDescription.isUnset()) {
                d.inheritUnset(scaled(a->fontDescription));
                out = d;
                return;
            }
            if (a->flags2 & kNoInheritFont) break;
        }
    }
    if (!styleFont.isUnset()) {
        d.inheritUnset(scaled(styleFont));
        out = d;
        return;
    }
    if (flags2 & kNoInheritFont)
        d.inheritUnset(scaled(getStyleDefaults().defaultFont));
    else
        d.inheritUnset(scaled(inherited));
    out = d;
}

// ---- layout pass ----

namespace {

void processLayout(QVWidget* w, LayoutPassContext& context, bool force, bool underTransform) {
    const uint32_t savedPass = w->stateWord & QVWidget::kInLayoutPass;
    w->flags2 &= ~QVWidget::kPendingLayoutMask;
    w->flags2 |= QVWidget::kPropagationBoundary;
    w->stateWord |= QVWidget::kInLayoutPass;
    WidgetSafePtrT<QVWidget> alive(w);
    w->layoutChildren(context, force, underTransform);
    if (!alive) return;
    if (!w->firstChild()) {
        w->onLayoutUpdated();
        w->stateWord = (w->stateWord & ~QVWidget::kInLayoutPass) | savedPass;
        w->flags2 &= ~QVWidget::kPropagationBoundary;
        w->flags &= ~QVWidget::kFontDirtyDescendant;
        return;
    }
    const bool forceChildren = force || (w->flags & QVWidget::kDirty);
    const bool transformed = underTransform || w->getRenderTransform();
    const WidgetPoint t = w->getChildTranslation();
    const int32_t f = int32_t(std::lround(w->scale * 96.0f));
    const jx::Rect widened{context.clip.x - f, context.clip.y - f, context.clip.width + 2 * f,
                           context.clip.height + 2 * f};
    int32_t childLevel = 0;
    bool paintNote = false, fontNote = false, styleNote = false;
    jx::LinkListOf<QVWidget>::Iterator it(w->children);
    while (QVWidget* c = it.next()) {
        if (c->getVisibility() == QVWidget::kGone) continue;
        const bool pending =
            (c->flags & (QVWidget::kDirty | QVWidget::kDirtyDescendant)) || c->pendingLayoutLevel();
        bool process;
        const jx::Rect moved{c->rect.x + t.x, c->rect.y + t.y, c->rect.width, c->rect.height};
        if (transformed)
            process = true;
        else if (!forceChildren && !pending)
            process = false;
        else
            process = c->getRenderTransform() || c->rect.width <= 0 || c->rect.height <= 0 ||
                      moved.intersects(widened);
        if (!process) {
            styleNote |= (c->flags & (QVWidget::kStyleDirty | QVWidget::kStyleDirtyDescendant)) != 0;
            continue;
        }
        LayoutPassContext cc;
        const jx::Rect cut = context.clip.intersect(moved);
        cc.clip = {cut.x - moved.x, cut.y - moved.y, cut.width, cut.height};
        cc.origin = {context.origin.x + c->rect.x, context.origin.y + c->rect.y};
        cc.level = 0;
        WidgetSafePtrT<QVWidget> childAlive(c);
        processLayout(c, cc, forceChildren, transformed);
        if (!childAlive) continue;
        childLevel = std::max(childLevel, c->pendingLayoutLevel());
        paintNote |= (c->flags & (QVWidget::kDirty | QVWidget::kDirtyDescendant)) != 0;
        fontNote |= (c->flags & QVWidget::kFontDirtyDescendant) || !(c->flags & QVWidget::kFontResolved);
        styleNote |= (c->flags & (QVWidget::kStyleDirty | QVWidget::kStyleDirtyDescendant)) != 0;
    }
    it.detach();
    if (!alive) return;
    w->onLayoutUpdated();
    w->flags2 &= ~QVWidget::kPropagationBoundary;
    if (fontNote)
        w->flags |= QVWidget::kFontDirtyDescendant;
    else
        w->flags &= ~QVWidget::kFontDirtyDescendant;
    if (paintNote) w->flags |= QVWidget::kDirtyDescendant;
    if (styleNote) w->flags |= QVWidget::kStyleDirtyDescendant;
    if (w->pendingLayoutLevel() < childLevel) {
        const int32_t r = w->onLayoutInvalidated(childLevel);
        const int32_t lvl = std::max(w->pendingLayoutLevel(), std::min(r, 3));
        w->flags2 =
            (w->flags2 & ~QVWidget::kPendingLayoutMask) | (uint32_t(lvl) << QVWidget::kPendingLayoutShift);
    }
    w->stateWord = (w->stateWord & ~QVWidget::kInLayoutPass) | savedPass;
}

} // namespace

void QVWidget::layoutWindowTree() {
    LayoutPassContext context;
    context.clip = {0, 0, rect.width, rect.height};
    for (const QVWidget* w = this; w; w = w->parent) {
        context.origin.x += w->rect.x;
        context.origin.y += w->rect.y;
    }
    context.level = pendingLayoutLevel();
    makeCreationScope();
    processLayout(this, context, false, false);
}

void QVWidget::setVisibility(int32_t v) {
    v &= 3;
    const int32_t o = getVisibility();
    if (v == o) return;
    if (v == kGone)
        invalidateLayout(3, true);
    else if (o == kVisible && v == kInvisible)
        invalidate();
    flags = (flags & ~kVisibilityMask) | (uint32_t(v) << kVisibilityShift);
    if (o == kGone)
        invalidateLayout(3, true);
    else if (o == kInvisible)
        invalidate();
    onVisibilityChanged();
    if (parent) parent->onChildVisibilityChanged(this, o);
}

void QVWidget::setOpacity(float x) {
    if (!(x >= 0)) x = 0;
    if (x > 1) x = 1;
    if (x == opacity) return;
    if (x != 0) {
        opacity = x;
        invalidate();
    } else {
        invalidate();
        opacity = x;
    }
}

} // namespace qv
