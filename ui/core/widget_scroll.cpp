// Scrolling requests: wheel deltas, scrolling by a delta, chain scrolling up
// the ancestors, animated scrolls to an offset, bringing a child or a
// rectangle into view, and drag-to-scroll. Requests animate through the
// container's kinetic scroller (widget_kinetic.cpp); in instant mode, and
// while the context's pool holds no scroller records, they move at once.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/animation_manager.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {

bool canScroll(QVWidget* w) {
    const ScrollInfo s = w->getScrollInfo();
    return s.xMin < s.xMax || s.yMin < s.yMax;
}

int64_t clampAxis(int64_t v, int64_t mn, int64_t mx) {
    return std::clamp<int64_t>(v, mn, std::max(mn, mx));
}

// The context's pool when it can hand out scrollers; null: requests move at once.
KineticScrollPool* animatingPool() {
    WidgetContext* c = WidgetContext::current();
    KineticScrollPool* pool = c ? c->kineticScrollPool : nullptr;
    return pool && pool->hasScrollers() ? pool : nullptr;
}

// Whether `a` scrolls `w` through its scroll target.
bool scrollsThroughTarget(QVWidget* a, QVWidget* w) {
    QVWidget* target = a->getScrollTarget();
    return target && QVWidget::isAncestorOf(target, w);
}

// The scroller that animates a request on the container: the one found from
// the container up, else that of the nearest widget at or above it that can
// scroll on a moving axis and scrolls the container (acquired when needed).
KineticScroller* scrollerForRequest(QVWidget* container, bool movesX, bool movesY) {
    if (KineticScroller* k = QVWidget::findKineticScroller(container)) return k;
    for (QVWidget* a = container; a; a = a->parent) {
        const ScrollInfo s = a->getScrollInfo();
        const bool axis = (movesX && s.xMin < s.xMax) || (movesY && s.yMin < s.yMax);
        if (axis && (a == container || scrollsThroughTarget(a, container)))
            return QVWidget::getKineticScroller(a);
    }
    return nullptr;
}

// Animates a delta of the container: relative to the scroller's target for
// scrollByDelta, from the position otherwise. When no scroller can be had
// (all of the pool's are busy) the container moves at once, clamped, as in
// instant mode; the answer says whether anything moved.
bool animateDelta(QVWidget* container, WidgetPoint delta, bool relative, double durationFactor,
                  double easingFactor) {
    if (KineticScroller* k = scrollerForRequest(container, delta.x != 0, delta.y != 0)) {
        k->animateScrollBy(delta.x, delta.y, relative, durationFactor, easingFactor);
        return true;
    }
    const ScrollInfo before = container->getScrollInfo();
    WidgetSafePtrT<QVWidget> alive(container);
    QVWidget::scrollBy(container, delta.x, delta.y);
    if (!alive) return true;
    const ScrollInfo after = container->getScrollInfo();
    return after.x != before.x || after.y != before.y;
}

// Moves the container to an offset at once (the flag asks the container
// to clamp) and gives its pooled scroller back.
void jumpTo(QVWidget* container, WidgetPoint offset, bool clamp) {
    WidgetSafePtrT<QVWidget> alive(container);
    container->scrollTo(offset, clamp);
    if (alive) QVWidget::releaseScrollPoolEntry(container);
}

} // namespace

bool QVWidget::isScrollInstant() {
    if (scrollInstantMode) return true;
    const AnimationManager* m = animationManagerIfAny();
    return m && m->instantDepth() > 0;
}

QVWidget* QVWidget::findScrollableAncestor(QVWidget* widget, bool boundary) {
    bool pastBoundary = false;
    // The child through which the climb reached the widget it tests.
    const QVWidget* below = nullptr;
    for (QVWidget* a = widget; a; below = a, a = a->parent) {
        const bool atBoundary = boundary && (a->styleFlags & kScrollBoundary);
        const bool ownChrome = below && (below->flags & kScrollChrome);
        if (canScroll(a) &&
            (a == widget || pastBoundary || atBoundary || ownChrome || scrollsThroughTarget(a, widget)))
            return a;
        if (atBoundary) pastBoundary = true;
    }
    return nullptr;
}

void QVWidget::scrollBy(QVWidget* container, int32_t dx, int32_t dy) {
    if (!container || (dx == 0 && dy == 0)) return;
    const ScrollInfo s = container->getScrollInfo();
    container->scrollTo(
        {int32_t(clampAxis(s.x + dx, s.xMin, s.xMax)), int32_t(clampAxis(s.y + dy, s.yMin, s.yMax))}, false);
}

bool QVWidget::scrollByDelta(QVWidget* container, WidgetPoint delta, double animationA, double animationB) {
    if (!container) return false;
    if (delta.x != 0 && delta.y != 0 && (container->getScrollOptions().options0 & kScrollDominantAxisOnly)) {
        if (std::abs(delta.y) < std::abs(delta.x))
            delta.y = 0;
        else
            delta.x = 0;
    }
    if (isScrollInstant()) {
        scrollBy(container, delta.x, delta.y);
        return true;
    }
    const ScrollInfo s = container->getScrollInfo();
    const int64_t tx = clampAxis(s.x + delta.x, s.xMin, s.xMax);
    const int64_t ty = clampAxis(s.y + delta.y, s.yMin, s.yMax);
    if (tx == s.x && ty == s.y) return false;
    if (!animatingPool()) {
        scrollBy(container, delta.x, delta.y);
        return true;
    }
    return animateDelta(container, {int32_t(tx - s.x), int32_t(ty - s.y)}, true, animationA, animationB);
}

bool QVWidget::scrollToAnimated(QVWidget* container, WidgetPoint offset) {
    if (!container) return false;
    if (isScrollInstant()) {
        jumpTo(container, offset, true);
        return true;
    }
    const ScrollInfo s = container->getScrollInfo();
    const WidgetPoint delta{int32_t(offset.x - s.x), int32_t(offset.y - s.y)};
    if (delta.x == 0 && delta.y == 0) return false;
    if (!animatingPool()) {
        container->scrollTo(offset, true);
        return true;
    }
    return animateDelta(container, delta, false, 1.0, 1.0);
}

WidgetPoint computeScrollToRevealDelta(QVWidget* container, QVWidget* widget, int32_t xKind, int32_t yKind) {
    if (!container || !widget) return {};
    QVWidget* target = container->getScrollTarget();
    if (!target) target = container;
    const jx::Rect w = widget->getRectInRoot();
    const jx::Rect t = target->getRectInRoot();
    const int32_t margin = container->scaleStyleLength(15.0f);
    auto axis = [margin](int32_t kind, int32_t ws, int32_t wl, int32_t ts, int32_t tl) -> int32_t {
        const int32_t m = std::min(margin, std::max(0, tl - wl));
        const int32_t b = ws - m, d = ws + wl + m, c = ts, e = ts + tl;
        auto startWins = [&] {
            const int32_t f = d > e ? d - e : 0;
            return b < c + f ? b - c : f;
        };
        auto endWins = [&] { return d > e ? d - e : (b < c ? b - c : 0); };
        switch (kind) {
        case 1:
            return startWins();
        case 2:
            return endWins();
        case 3: {
            if (b <= c && d >= e) return 0;
            const int32_t s1 = startWins(), s2 = endWins();
            return std::abs(s2) < std::abs(s1) ? s2 : s1;
        }
        case 4:
            return (b + (d - b - (e - c)) / 2) - c;
        default:
            return 0;
        }
    };
    return {axis(xKind, w.x, w.width, t.x, t.width), axis(yKind, w.y, w.height, t.y, t.height)};
}

void QVWidget::revealChildNow(QVWidget* container, QVWidget* child, int32_t xKind, int32_t yKind) {
    if (!container || !child) return;
    const WidgetPoint d = computeScrollToRevealDelta(container, child, xKind, yKind);
    scrollBy(container, d.x, d.y);
}

void QVWidget::revealChild(QVWidget* container, QVWidget* child, int32_t xKind, int32_t yKind) {
    if (!container || !child) return;
    if (!isScrollInstant())
        if (KineticScroller* k = getScrollPoolEntry(container)) {
            k->revealWidget(child, xKind, yKind, 1.0);
            return;
        }
    revealChildNow(container, child, xKind, yKind);
}

void QVWidget::scrollRectIntoView(QVWidget* container, const jx::Rect& r, bool animate) {
    if (!container) return;
    const ScrollInfo s = container->getScrollInfo();
    const jx::Rect content = container->getContentRect();
    // The visible part in content coordinates starts at the content
    // rectangle moved by the offset.
    auto target = [](int64_t cur, int64_t mn, int64_t mx, int32_t near, int32_t extent, int32_t visNear,
                     int32_t visExtent) -> int64_t {
        if (!(mn < mx)) return cur;
        const int64_t vn = visNear + cur, vf = vn + visExtent;
        const int64_t rn = near, rf = int64_t(near) + extent;
        if (extent > visExtent) return cur;
        // A rectangle that begins beyond the visible far edge comes in with
        // its far edge there; one that begins before the near edge, with its
        // near edge there. One that begins inside the visible part stays.
        int64_t t = cur;
        if (rn >= vf)
            t = cur + (rf - vf);
        else if (rn < vn)
            t = cur - (vn - rn);
        return clampAxis(t, mn, mx);
    };
    const int64_t tx = target(s.x, s.xMin, s.xMax, r.x, r.width, content.x, content.width);
    const int64_t ty = target(s.y, s.yMin, s.yMax, r.y, r.height, content.y, content.height);
    if (tx == s.x && ty == s.y) return;
    const WidgetPoint offset{int32_t(tx), int32_t(ty)};
    if (!animate)
        container->scrollTo(offset, false);
    else if (isScrollInstant())
        jumpTo(container, offset, false);
    else
        scrollToAnimated(container, offset);
}

void WidgetServices::scrollIntoView(QVWidget* widget) {
    if (!widget) return;
    jx::Rect r = widget->rect;
    WidgetSafePtrT<QVWidget> at(widget->parent);
    while (QVWidget* a = at.get()) {
        a->makeCreationScope();
        if (a->pendingLayoutLevel() > 0) a->layoutWindowTree();
        if (!at) break;
        QVWidget::scrollRectIntoView(a, r, true);
        if (!at) break;
        const WidgetPoint t = a->getChildTranslation();
        r.x += t.x + a->rect.x;
        r.y += t.y + a->rect.y;
        at.set(a->parent);
    }
}

jx::Rect QVWidget::getScrolledRectIn(const QVWidget* widget, const QVWidget* other, bool clip) {
    if (!widget) return {};
    const WidgetPoint t = widget->getChildTranslation();
    const jx::Rect own{-t.x, -t.y, widget->rect.width, widget->rect.height};
    if (other == widget) return own;
    if (other && isAncestorOf(other, widget)) return widget->convertRectToAncestor(own, other, clip);
    const WidgetPoint p = convertBetween(widget, {own.x, own.y}, other);
    return {p.x, p.y, own.width, own.height};
}

WidgetPoint QVWidget::computeWheelScrollDelta(QVWidget* container, float ax, float ay, WidgetSize size) {
    int32_t w = size.width, h = size.height;
    for (QVWidget* a = container ? container->parent : nullptr; a; a = a->parent) {
        const jx::Rect c = a->getContentRect();
        if (c.height > 0) {
            if (c.width > 0 && (w <= 0 || c.width < w)) w = c.width;
            if (h <= 0 || c.height < h) h = c.height;
        }
    }
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;
    const WidgetContext* c = WidgetContext::current();
    const double k = c ? c->config.pageSizeScrollScale : pageScrollScale;
    return {int32_t(std::lround(double(w) * k * ax)), int32_t(std::lround(double(h) * k * ay))};
}

void QVWidget::scrollAncestorsBy(QVWidget* widget, WidgetPoint& delta) {
    if (delta.x == 0 && delta.y == 0) return;
    const bool hadX = delta.x != 0, hadY = delta.y != 0;
    for (QVWidget* w = widget; w; w = w->parent) {
        const ScrollInfo before = w->getScrollInfo();
        const int64_t tx = delta.x ? clampAxis(before.x + delta.x, before.xMin, before.xMax) : before.x;
        const int64_t ty = delta.y ? clampAxis(before.y + delta.y, before.yMin, before.yMax) : before.y;
        w->scrollTo({int32_t(tx), int32_t(ty)}, false);
        const ScrollInfo after = w->getScrollInfo();
        auto rest = [](int32_t d, int64_t target, int64_t old, int64_t pos, int64_t mn,
                       int64_t mx) -> int32_t {
            if (d == 0) return 0;
            const bool atLimit = d > 0 ? pos >= mx : pos <= mn;
            return atLimit ? d : int32_t(d - (target - old));
        };
        delta.x = rest(delta.x, tx, before.x, after.x, after.xMin, after.xMax);
        delta.y = rest(delta.y, ty, before.y, after.y, after.yMin, after.yMax);
        if (!((hadX && delta.x) || (hadY && delta.y))) break;
    }
}

bool QVWidget::dragToScroll(QVWidget* widget, WidgetPoint movement, WidgetPoint travel, int32_t mode) {
    if (!widget) return false;
    WidgetContext* c = WidgetContext::current();
    int32_t threshold = 0;
    if (mode == 0)
        threshold = c ? c->config.panMouseThreshold : panMouseThreshold;
    else if (mode == 1)
        threshold = c ? c->config.panTouchThreshold : panTouchThreshold;
    threshold = threshold * widget->getDpi().to / 96;
    const bool dragging = (widget->flags & kKineticDrag) != 0;
    if (!dragging && std::abs(travel.x) < threshold && std::abs(travel.y) < threshold) return false;
    if (movement.x == 0 && movement.y == 0) return true;
    if (c) c->service().cancelLongClick(widget);
    int32_t ox = 0, oy = 0;
    QVWidget* container = findScrollableAncestor(widget, false);
    if (!dragging) {
        if (!container) return false;
        const ScrollInfo s = container->getScrollInfo();
        const bool useX = std::abs(travel.x) >= threshold && s.xMin < s.xMax;
        const bool useY = std::abs(travel.y) >= threshold && s.yMin < s.yMax;
        if (!useX && !useY) return false;
        // The content does not jump by the distance travelled before the
        // threshold: the first step holds part of the movement back.
        auto held = [threshold](int32_t m) {
            if (threshold <= 1) return 0;
            if (m >= 1) return std::min(m - 1, threshold - 1);
            return -std::min(std::max(std::abs(m) - 1, 0), threshold - 1);
        };
        if (useX) ox = held(movement.x);
        if (useY) oy = held(movement.y);
    }
    // Dragging moves the content with the pointer: the offset goes the other way.
    lastDragStep = {ox - movement.x, oy - movement.y};
    WidgetSafePtrT<QVWidget> alive(widget);
    bool moved = false;
    if (KineticScroller* k = animatingPool() ? getScrollerFor(widget) : nullptr) {
        moved = k->dragBy(lastDragStep, mode);
    } else {
        if (!container) return dragging;
        const ScrollInfo before = container->getScrollInfo();
        WidgetSafePtrT<QVWidget> scrolled(container);
        scrollBy(container, lastDragStep.x, lastDragStep.y);
        if (scrolled) {
            const ScrollInfo after = container->getScrollInfo();
            moved = after.x != before.x || after.y != before.y;
        }
    }
    // The widget may have died in the step; the step then ends.
    if (!alive) return moved;
    if (!moved) return dragging;
    widget->flags |= kKineticDrag;
    setCancelClick(true);
    return true;
}

} // namespace qv
