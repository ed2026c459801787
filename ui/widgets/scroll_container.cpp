/*
 * Scrolls one content widget, with an optional header above it, behind two scroll bars that can
 * take room or lie over the content. An invalidation or a resize marks the layout as pending, and
 * runPendingLayout then decides on the bars, places the roots and the content, and refreshes the
 * limits in info_ before it feeds the bars. Scroll positions are applied in scrollTo, which
 * reports the change, wakes faded bars and repaints; the roots read info_ back as the translation
 * of their children. Bars and container drive each other, and updatingBars stops that from
 * becoming a loop. The zoom, content size and content placement steps are hooks, the last two
 * filled in by QVScrollContainer at the end.
 */
#include "ui/widgets/scroll_container.h"

#include <algorithm>
#include <cmath>

#include "base/animation_manager.h"
#include "base/ui_config.h"
#include "render/draw_list.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/style/computed_style.h"
#include "ui/widgets/button.h"

namespace qv {

namespace {

const QVID kOverlayClass("overlay");
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
constexpr int32_t kHomeKey = 21;
constexpr int32_t kEndKey = 22;

// Takes 64 bits so that callers can subtract without overflow, and returns a value that fits the
// 16-bit layout constraints.
int32_t clampSize(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, kUnconstrained));
}

// A constraint less an amount; the unconstrained value passes through.
uint16_t lessOf(uint16_t available, int32_t amount) {
    // 100 less 120 gives 0 and not a wrapped number, while an unconstrained size must not turn
    // into a large finite one.
    if (available >= kUnconstrained) return available;
    return uint16_t(std::max(0, int32_t(available) - amount));
}

bool isAuto(const ScrollAxisOptions& o) {
    return o.scrollbar == ScrollbarMode::Auto;
}
bool isOn(const ScrollAxisOptions& o) {
    return o.scrollbar == ScrollbarMode::On;
}

// The container's own sizes follow the content's on one axis by the bits.
void adaptAxis(uint32_t bits, int32_t cmin, int32_t cpref, int32_t cmax, int32_t& mn, int32_t& pref,
               int32_t& mx) {
    // Bit 1 copies the minimum, bit 2 the preferred size and bit 4 the maximum; the steps after
    // that restore min <= pref <= max around what was copied. With own sizes 50 and 100 and a
    // content minimum of 150 under bit 1, the preferred size rises to 150 too.
    const bool bMin = bits & 1u, bPref = bits & 2u, bMax = bits & 4u;
    if (bMin) mn = cmin;
    if (bPref) pref = cpref;
    if (bMax) mx = cmax;
    // The inner max keeps the bounds in order, which std::clamp requires. If the content's minimum
    // is above its maximum the minimum wins: 100 and 60 end as 100 for all three sizes.
    if (bMin && bMax) pref = std::clamp(pref, cmin, std::max(cmin, cmax));
    if (bMin) {
        pref = std::max(pref, mn);
        mx = std::max(mx, mn);
    }
    if (bPref) {
        mn = std::min(mn, pref);
        mx = std::max(mx, pref);
    }
    if (bMax) {
        mn = std::min(mn, mx);
        pref = std::min(pref, mx);
    }
}

// Signed distance beyond the limits: for 0 to 100, a position of -20 gives -20, 130 gives 30 and
// 70 gives 0.
int64_t overscrollOf(int64_t pos, int64_t mn, int64_t mx) {
    return pos < mn ? pos - mn : pos > mx ? pos - mx : 0;
}

// Invisible children still count, because they keep their place in the layout; those that are gone
// are passed over.
QVWidget* liveFirstChild(const QVWidget& w) {
    for (QVWidget* c = w.firstChild(); c; c = c->nextSibling())
        if (c->getVisibility() != QVWidget::kGone) return c;
    return nullptr;
}

const UIConfig& config() {
    // Static, so that the reference handed back stays valid when the thread has no configuration.
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return c ? *c : defaults;
}

} // namespace

// ---- the roots ----

int32_t QVScrollContainerRoot::onLayoutInvalidated(int32_t level) {
    const int32_t r = QVWidget::onLayoutInvalidated(level);
    // When neither axis adapts to the content, a content change can't alter the container's own
    // size, so the answer is held at 2 whatever the base class returned.
    if (level >= 2 && owner && owner->xOptions.adaptToContent == AdaptToContent::None &&
        owner->yOptions.adaptToContent == AdaptToContent::None)
        return 2;
    return r;
}

// Gravity is ignored here: a child that isn't gone gets the whole content rectangle, less its
// margins.
void QVScrollContainerRoot::placeChildByGravity(QVWidget* child, const ResourceNode*) {
    if (child && child->getVisibility() != kGone) child->setRectInMargins(getContentRect());
}

WidgetPoint QVScrollContainerRoot::getChildTranslation() const {
    if (!owner) return {};
    const ScrollInfo s = owner->getScrollInfo();
    // A fixed axis ignores the scroll position. At scroll 30, 40 the content moves by -30, -40,
    // while the header, fixed vertically, moves by -30, 0 and so stays above its columns.
    return {fixedHorizontal ? 0 : int32_t(-s.x), fixedVertical ? 0 : int32_t(-s.y)};
}

void QVScrollContainerRoot::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    out = PreferredSize{0, 0, 0, 0, 0, 0, 0};
    QVWidget* first = firstChild();
    if (!first) return;
    // The child is measured inside the padding, and the result leaves the padding out;
    // runPendingLayout works with the container's own padding separately.
    const AvailableSize inner{lessOf(available.width, padding[0] + padding[2]),
                              lessOf(available.height, padding[1] + padding[3])};
    PreferredSize c;
    first->calculateLayoutConstraints(c, inner);
    out = {clampSize(c.minWidth),   clampSize(c.prefWidth), clampSize(c.maxWidth), clampSize(c.minHeight),
           clampSize(c.prefHeight), clampSize(c.maxHeight), c.sizeDependency};
}

void QVScrollContainerRoot::onPaintChildren(DrawList& painter, PaintProps& props) {
    if (!owner) return QVWidget::onPaintChildren(painter, props);
    const ScrollInfo s = owner->getScrollInfo();
    const bool scrollable = s.xMin < s.xMax || s.yMin < s.yMax;
    const int64_t ox = overscrollOf(s.x, s.xMin, s.xMax), oy = overscrollOf(s.y, s.yMin, s.yMax);
    // Content that fits and rests at its limits is painted without a clip.
    const bool clip = scrollable || ox != 0 || oy != 0;
    const bool isContent = owner->contentRoot == this;
    if (clip) {
        // Tight where content is hidden, widened where it is at its limit
        // (a rubber band shows what lies beyond).
        const int32_t e = scaleStyleLength(96.0f);
        const jx::Rect c = getContentRect();
        // The sides are judged one by one: at the very left of a wide range the left side opens by
        // e while the right stays tight. An axis that can't scroll and isn't overscrolled opens on
        // both sides.
        const int32_t l = s.x <= s.xMin ? e : 0, r = s.x >= s.xMax ? e : 0;
        const int32_t t = s.y <= s.yMin ? e : 0, b = s.y >= s.yMax ? e : 0;
        painter.save();
        painter.clipRectInt({c.x - l, c.y - t, c.width + l + r, c.height + t + b});
    }
    if (isContent) {
        const bool noBackground = (flags & kNoBackground) || (owner->flags & kNoBackground);
        // The strip uncovered by an overscroll is filled with the background colour before the
        // children are painted, so they lie on top. A fully transparent colour, or a no-background
        // flag on either widget, skips it.
        if ((ox != 0 || oy != 0) && !noBackground && (props.backgroundColor >> 24) != 0) {
            const jx::Rect box{0, 0, rect.width, rect.height};
            const jx::Rect bx = QVBoxLayout::computeOverscrollBand(box, 0, int32_t(s.x), int32_t(s.xMax));
            const jx::Rect by = QVBoxLayout::computeOverscrollBand(box, 1, int32_t(s.y), int32_t(s.yMax));
            if (bx.width > 0) painter.fillRectInt(bx, props.backgroundColor);
            if (by.height > 0) painter.fillRectInt(by, props.backgroundColor);
        }
        owner->paintContentBackground(painter, props);
    }
    QVWidget::onPaintChildren(painter, props);
    if (clip) painter.restore();
}

// ---- the container ----

QVScrollContainerBase::QVScrollContainerBase() {
    // The header shares the horizontal scroll but not the vertical one.
    headerRoot.owner = this;
    headerRoot.fixedVertical = true;
    hBar.setAxis(0);
    hBar.setGravity(kGravityLeft | kGravityRight);
    vBar.setAxis(1);
    vBar.setGravity(kGravityTop | kGravityBottom);
    for (QVScrollBar* b : {&hBar, &vBar}) {
        // The container handles the wheel itself in onWheel, so the bars must not react to it as
        // well.
        b->setWheel(false);
        b->setHideFullThumb(false);
    }
    hBarBox.setDistribution(QVBoxLayout::kDistributeGravity);
    vBarBox.setDistribution(QVBoxLayout::kDistributeGravity);
    hBarBox.insertChild(&hBar, 0, nullptr, 0);
    vBarBox.insertChild(&vBar, 0, nullptr, 0);
    for (QVWidget* w : {static_cast<QVWidget*>(&hBarBox), static_cast<QVWidget*>(&vBarBox), &corner}) {
        // Bars and corner start hidden until a layout finds that they are needed.
        w->setVisibility(kInvisible);
        w->flags |= kScrollChrome;
    }
    corner.setStateBits(kStateDisabled, true);
    insertChild(&hBarBox, 0, nullptr, 0);
    insertChild(&vBarBox, 0, nullptr, 0);
    insertChild(&corner, 0, nullptr, 0);
    insertChild(&headerRoot, 0, nullptr, 0);
    headerRoot.setVisibility(kGone);
    setGravity(kAllSides);
}

QVScrollContainerBase::~QVScrollContainerBase() {
    // These children are members, so they are unlinked while the container is whole. Their
    // animations are ended first, since a bar fade holds a pointer to its box.
    QVWidget::releaseScrollPoolEntry(this);
    for (QVWidget* w : {static_cast<QVWidget*>(&headerRoot), &corner, static_cast<QVWidget*>(&vBarBox),
                        static_cast<QVWidget*>(&hBarBox)}) {
        WidgetAnimations::abortAnimationsOf(w, nullptr);
        if (w->parent == this) removeChild(w, 0);
    }
    // The bars are taken out of their boxes explicitly, so that it doesn't matter which member is
    // destroyed first.
    if (vBar.parent == &vBarBox) vBarBox.removeChild(&vBar, 0);
    if (hBar.parent == &hBarBox) hBarBox.removeChild(&hBar, 0);
}

ScrollOptions QVScrollContainerBase::getScrollOptions() {
    ScrollOptions o;
    o.wheelSensitivity = config().wheelSensitivity;
    if (predominantAxis) o.options0 |= kScrollDominantAxisOnly;
    if (disableOverscroll) o.options0 |= KineticScroller::kNoOverscroll;
    return o;
}

void QVScrollContainerBase::setScrollAxisOptions(const ScrollAxisOptions& options) {
    if (xOptions == options && yOptions == options) return;
    xOptions = yOptions = options;
    // A bar that is kept on shows an empty track when nothing can scroll. An automatic bar needs
    // no such rule, because its whole box is hidden then.
    hBar.setHideFullThumb(isOn(options));
    vBar.setHideFullThumb(isOn(options));
    applyOverlayStyling();
    invalidateLayout(3, true);
}

void QVScrollContainerBase::setScrollAxisX(const ScrollAxisOptions& options) {
    if (xOptions == options) return;
    xOptions = options;
    hBar.setHideFullThumb(isOn(options));
    applyOverlayStyling();
    invalidateLayout(3, true);
}

void QVScrollContainerBase::setScrollAxisY(const ScrollAxisOptions& options) {
    if (yOptions == options) return;
    yOptions = options;
    vBar.setHideFullThumb(isOn(options));
    applyOverlayStyling();
    invalidateLayout(3, true);
}

void QVScrollContainerBase::applyOverlayStyling() {
    auto apply = [](const ScrollAxisOptions& o, QVScrollBar& bar, QVBoxLayout& box) {
        if (o.overlay) {
            bar.addClass(kOverlayClass);
            box.setZOrder(0);
            // An overlay bar that hides itself rests at opacity 0, and startBarFade brings it up
            // when the position changes. The other branch goes back to full opacity, or a bar
            // switched from overlay could stay invisible.
            box.setOpacity(o.autoHide ? 0.0f : 1.0f);
        } else {
            bar.removeClass(kOverlayClass);
            box.setOpacity(1.0f);
        }
    };
    apply(xOptions, hBar, hBarBox);
    apply(yOptions, vBar, vBarBox);
}

void QVScrollContainerBase::setOverflowFadeout(bool on) {
    if (overflowFadeout == on) return;
    overflowFadeout = on;
    invalidate();
}

void QVScrollContainerBase::setClipAlways(bool on) {
    if (clipAlways == on) return;
    clipAlways = on;
    invalidate();
}

bool QVScrollContainerBase::barCounts(const ScrollAxisOptions& o, const QVBoxLayout& box) const {
    // Tells whether a bar takes room from the content. An automatic bar is judged by its present
    // visibility, that is, by the outcome of an earlier layout.
    return !o.overlay && (isOn(o) || (isAuto(o) && box.getVisibility() == kVisible));
}

void QVScrollContainerBase::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    const DpiScale dpi = getDpi();
    // Starting sizes for axes that don't follow the content; adaptAxis below replaces them by the
    // option bits.
    out = {dpi.scaleLength(50),
           dpi.scaleLength(100),
           kUnlimitedSize,
           dpi.scaleLength(50),
           dpi.scaleLength(100),
           kUnlimitedSize,
           0};
    PreferredSize hb, vb;
    hBar.calculateLayoutConstraints(hb, AvailableSize{});
    vBar.calculateLayoutConstraints(vb, AvailableSize{});
    const int32_t hbar = hb.prefHeight, vbar = vb.prefWidth;
    AvailableSize inner = available;
    if (barCounts(yOptions, vBarBox)) inner.width = lessOf(inner.width, vbar);
    if (barCounts(xOptions, hBarBox)) inner.height = lessOf(inner.height, hbar);
    PreferredSize c;
    WidgetSize cap;
    const bool hasContent = calculateScrolledContentSize(c, inner, cap);
    int32_t H = 0;
    if (QVWidget* header = liveFirstChild(headerRoot)) {
        PreferredSize h;
        header->calculateLayoutConstraints(h, inner);
        // A header alone defines the sizes. Beside content it can only widen them, as its height
        // is added apart in H.
        if (!hasContent) {
            c = h;
        } else {
            c.minWidth = std::max(c.minWidth, h.minWidth);
            c.prefWidth = std::max(c.prefWidth, h.prefWidth);
            c.maxWidth = std::max(c.maxWidth, h.maxWidth);
        }
        if (header->getVisibility() == kVisible) H = h.prefHeight;
    }
    const uint32_t ax = uint32_t(xOptions.adaptToContent), ay = uint32_t(yOptions.adaptToContent);
    adaptAxis(ax, c.minWidth, c.prefWidth, c.maxWidth, out.minWidth, out.prefWidth, out.maxWidth);
    adaptAxis(ay, c.minHeight, c.prefHeight, c.maxHeight, out.minHeight, out.prefHeight, out.maxHeight);
    // The content's dependence of one size on the other matters to the container only on an axis
    // that adapts to it.
    if (ax && (c.sizeDependency == 1 || c.sizeDependency == 3)) out.sizeDependency |= 1;
    if (ay && (c.sizeDependency == 2 || c.sizeDependency == 3)) out.sizeDependency |= 2;
    // Which bars the sizes need.
    int32_t Aw = available.width,
            Ah = available.height >= kUnconstrained ? kUnconstrained : available.height - H;
    // A cap of 0 means no limit. A positive one narrows the room used to judge the bars and,
    // further down, limits the reported sizes.
    if (cap.width > 0) Aw = std::min(Aw, cap.width);
    if (cap.height > 0) Ah = std::min(Ah, cap.height);
    const int32_t hb0 = xOptions.overlay ? 0 : hbar, vb0 = yOptions.overlay ? 0 : vbar;
    const int32_t Pw = out.prefWidth, Ph = out.prefHeight;
    bool needX = isOn(xOptions), needY = isOn(yOptions);
    if (isAuto(xOptions) && isAuto(yOptions)) {
        // A bar on one axis can force the other. With 200 by 200 available, bars of 16 and a
        // preferred size of 190 by 250, the vertical bar is needed, which leaves 184 across, so
        // the horizontal one is needed as well.
        needY = Ph > (Pw <= Aw ? Ah : Ah - hb0);
        needX = Pw > Aw || (needY && Pw > Aw - vb0);
    } else if (isAuto(xOptions)) {
        needX = Pw > Aw;
    } else if (isAuto(yOptions)) {
        needY = Ph > Ah;
    }
    auto capAxis = [](int32_t limit, int32_t& mn, int32_t& pref, int32_t& mx) {
        if (limit <= 0) return;
        mx = std::min(mx, limit);
        pref = std::min(pref, limit);
        mn = std::min(mn, limit);
    };
    capAxis(cap.width, out.minWidth, out.prefWidth, out.maxWidth);
    capAxis(cap.height, out.minHeight, out.prefHeight, out.maxHeight);
    // Room is also reserved for an automatic bar that is still showing though no longer needed,
    // until a layout hides it.
    const bool addX = (needX && !xOptions.overlay) || (!needX && isAuto(xOptions) && !xOptions.overlay &&
                                                       hBarBox.getVisibility() == kVisible);
    const bool addY = (needY && !yOptions.overlay) || (!needY && isAuto(yOptions) && !yOptions.overlay &&
                                                       vBarBox.getVisibility() == kVisible);
    if (addX) {
        out.minHeight += hbar;
        out.prefHeight += hbar;
    }
    if (addY) {
        out.minWidth += vbar;
        out.prefWidth += vbar;
    }
    out.minHeight += H;
    out.prefHeight = std::max(out.prefHeight, out.minHeight) + H;
    out.maxWidth = std::max(out.maxWidth, out.prefWidth);
    out.maxHeight = std::max(out.maxHeight, out.prefHeight);
    out.prefWidth = std::max(out.prefWidth, out.minWidth);
    // An automatic bar appears by the size along its own axis but takes its room from the other,
    // so the two sizes depend on each other.
    if (isAuto(xOptions) && !xOptions.overlay) out.sizeDependency |= 2;
    if (isAuto(yOptions) && !yOptions.overlay) out.sizeDependency |= 1;
}

int32_t QVScrollContainerBase::onLayoutInvalidated(int32_t level) {
    // Without this mark runPendingLayout returns at once. The level handed on is 1 when neither
    // axis adapts, since the container's own size then stays the same.
    if (level >= 2) layoutPending = true;
    const int32_t r = QVWidget::onLayoutInvalidated(level);
    const bool adapts =
        xOptions.adaptToContent != AdaptToContent::None || yOptions.adaptToContent != AdaptToContent::None;
    return adapts ? r : 1;
}

void QVScrollContainerBase::layoutChildren(LayoutPassContext&, bool, bool) {
    runPendingLayout();
}

void QVScrollContainerBase::runPendingLayout() {
    if (!layoutPending) return;
    // Cleared before the work, so that an invalidation raised during the layout marks it pending
    // again and isn't lost.
    layoutPending = false;
    // Inside an animation's start or stop callbacks the bars keep what they
    // show; the bar request may then be made again afterwards.
    keepBarVisibility = inAnimationCallback();
    if (keepBarVisibility) barRequestLatch = false;
    PreferredSize hbs, vbs;
    hBarBox.calculateLayoutConstraints(hbs, AvailableSize{});
    vBarBox.calculateLayoutConstraints(vbs, AvailableSize{});
    const int32_t hbar = hbs.prefHeight, vbar = vbs.prefWidth;
    const int32_t ph = padding[0] + padding[2], pv = padding[1] + padding[3];
    const int32_t w = rect.width, h = rect.height;
    const AvailableSize inner{
        uint16_t(clampSize(int64_t(w) - ph - (barCounts(yOptions, vBarBox) ? vbar : 0))),
        uint16_t(clampSize(int64_t(h) - pv - (barCounts(xOptions, hBarBox) ? hbar : 0)))};
    PreferredSize c;
    WidgetSize cap;
    // With no content the sizes are 0 and the maximum unlimited, so the bars are judged by the
    // header and the padding.
    if (!calculateScrolledContentSize(c, inner, cap)) c = {0, 0, kUnlimitedSize, 0, 0, kUnlimitedSize, 0};
    int32_t Hh = 0;
    QVWidget* header = liveFirstChild(headerRoot);
    if (header) {
        PreferredSize hs;
        header->calculateLayoutConstraints(hs, inner);
        // The content extent is at least as wide as the header, so that both scroll over the same
        // horizontal range.
        c.prefWidth = std::max(c.prefWidth, hs.prefWidth);
        // The cut to the container's height keeps the room left for the content from going
        // negative.
        Hh = std::min(hs.prefHeight, h);
    }
    headerRoot.setVisibility(header ? kVisible : kGone);
    // The content's preferred sizes count the padding once.
    c.prefWidth += ph;
    c.maxWidth += ph;
    c.prefHeight += pv;
    c.maxHeight += pv;
    const bool shrinkX = uint32_t(xOptions.adaptContent) & uint32_t(AdaptContent::Shrink);
    const bool shrinkY = uint32_t(yOptions.adaptContent) & uint32_t(AdaptContent::Shrink);
    // The size below which a bar is needed. Content that may shrink counts with its minimum: with
    // no padding, preferred 500 and minimum 200 in a width of 300, no bar appears and the content
    // is squeezed to 300.
    const int32_t Nw = shrinkX ? ph + c.minWidth : c.prefWidth;
    const int32_t Nh = shrinkY ? pv + c.minHeight : c.prefHeight;
    // The bars.
    const int32_t hb0 = xOptions.overlay ? 0 : hbar, vb0 = yOptions.overlay ? 0 : vbar;
    const int32_t Aw = w, Ah = h - Hh;
    bool xs = false, ys = false;
    int32_t W = Aw, HH = Ah;
    if (isOn(xOptions)) {
        xs = true;
        HH -= hb0;
    }
    if (isOn(yOptions)) {
        ys = true;
        W -= vb0;
    }
    if (isAuto(xOptions) && isAuto(yOptions)) {
        // The first test assumes no vertical bar. If one is then needed and takes room, the width
        // is tested again: 190 fits 200 but not 184. The height needs no second test, because ys
        // is already true at that point.
        xs = Nw > W;
        if (xs) HH -= hb0;
        ys = Nh > HH;
        if (ys) W = Aw - vb0;
        if (!xs && Nw > W) xs = true;
    } else if (isAuto(xOptions)) {
        xs = Nw > Aw;
    } else if (isAuto(yOptions)) {
        ys = Nh > Ah;
    }
    // The rectangles below follow the new decision even when the visibility is left as it was.
    if (!keepBarVisibility) {
        hBarBox.setVisibility(xs ? kVisible : kInvisible);
        corner.setVisibility(xs ? kVisible : kInvisible);
        vBarBox.setVisibility(ys ? kVisible : kInvisible);
    }
    const int32_t J = xs && !xOptions.overlay ? hbar : 0;
    const int32_t F = ys && !yOptions.overlay ? vbar : 0;
    // An overlay vertical bar starts under the header; one that takes room runs the full height
    // beside it.
    const int32_t vTop = yOptions.overlay ? Hh : 0;
    hBarBox.setRect({0, h - hbar, std::max(0, w - F), hbar});
    vBarBox.setRect({w - vbar, vTop, vbar, std::max(0, h - vTop - J)});
    // Its area is empty unless both bars take room, so being visible with the horizontal bar alone
    // shows nothing.
    corner.setRect({w - F, h - J, F, J});
    if (contentRoot) contentRoot->setRect({0, Hh, std::max(0, w - F), std::max(0, h - J - Hh)});
    headerRoot.setRect({0, 0, std::max(0, w - F), Hh});
    hBarBox.relayoutAtSize();
    vBarBox.relayoutAtSize();
    // The content's extent and place.
    const WidgetSize view = getViewportSize();
    const bool growX = uint32_t(xOptions.adaptContent) & uint32_t(AdaptContent::Grow);
    const bool growY = uint32_t(yOptions.adaptContent) & uint32_t(AdaptContent::Grow);
    // Growing stretches short content to the viewport: 200 in a view of 300 becomes 300. Content
    // wider than the view drops to what it needs, yet not below the view, which is where shrinking
    // happens.
    int32_t ew = growX ? std::max(view.width, c.prefWidth) : c.prefWidth;
    if (ew > view.width) ew = std::max(view.width, Nw);
    int32_t eh = growY ? std::max(view.height, c.prefHeight) : c.prefHeight;
    if (eh > view.height) eh = std::max(view.height, Nh);
    auto align = [](AlignContent a, int32_t viewport, int32_t extent) {
        if (extent >= viewport) return 0;
        // Centring an extent of 200 in a viewport of 300 gives 50; content that fills or exceeds
        // the viewport starts at 0.
        return a == AlignContent::Center ? (viewport - extent) / 2
               : a == AlignContent::End  ? viewport - extent
                                         : 0;
    };
    const int32_t ox = align(xOptions.align, view.width, ew) + padding[0];
    const int32_t oy = align(yOptions.align, view.height, eh) + padding[1];
    // Same left edge and width as the content, so that header columns line up with it.
    if (header) header->setRectInMargins({ox, 0, std::max(0, ew - ph), Hh});
    contentOrigin = {ox, oy};
    placeScrolledContent({ox, oy, std::max(0, ew - ph), std::max(0, eh - pv)});
    // The limits must be set before the bars, which are fed from info_.
    updateScrollLimits(ew, eh);
    updateScrollBars();
}

bool QVScrollContainerBase::inAnimationCallback() {
    const AnimationManager* manager = animationManagerIfAny();
    return manager && manager->callbackDepth() > 0;
}

void QVScrollContainerBase::onLayoutUpdated() {
    QVWidget::onLayoutUpdated();
    // Requests made inside an animation callback would meet a layout that keeps the bars as they
    // are, so the check is left for a later update.
    if (inAnimationCallback()) return;
    bool stillWanted = false;
    auto check = [&](const ScrollAxisOptions& o, QVBoxLayout& box, int64_t mx) {
        if (!isAuto(o)) return;
        const bool shown = box.getVisibility() == kVisible;
        if (shown && mx <= 0) {
            // An overlay bar takes no room and can be switched directly; one that takes room
            // changes the viewport and needs a new layout.
            if (o.overlay)
                box.setVisibility(kInvisible);
            else
                invalidateLayout(2, true);
        } else if (!shown && mx > 0) {
            stillWanted = true;
            if (o.overlay) {
                box.setVisibility(kVisible);
            } else if (!barRequestLatch) {
                // The latch allows one request while a bar is wanted. Without it, a layout that
                // keeps deciding against the bar would be asked for again after each update. It
                // opens again when neither axis wants a hidden bar.
                barRequestLatch = true;
                invalidateLayout(2, true);
            }
        }
    };
    check(xOptions, hBarBox, info_.xMax - info_.xMin);
    check(yOptions, vBarBox, info_.yMax - info_.yMin);
    if (!stillWanted) barRequestLatch = false;
}

void QVScrollContainerBase::onResized(WidgetSize) {
    layoutPending = true;
    // Copied first, because the layout replaces the limits that the old position is measured
    // against.
    const ScrollInfo old = info_;
    const bool overscrolled =
        overscrollOf(old.x, old.xMin, old.xMax) || overscrollOf(old.y, old.yMin, old.yMax);
    // During an overscroll, or without the resizeScroll option, the layout runs and the position
    // isn't rescaled.
    if (!resizeScroll || overscrolled) return runPendingLayout();
    const WidgetSize before = getScrolledContentSize();
    runPendingLayout();
    const WidgetSize after = getScrolledContentSize();
    const ScrollInfo now = info_;
    auto scrollable = [](const ScrollInfo& s) { return s.xMin < s.xMax || s.yMin < s.yMax; };
    if (before == after || !scrollable(old) || !scrollable(now)) return;
    auto keep = [](int64_t pos, int64_t mn, int64_t mx, int64_t nmn, int64_t nmx) -> int64_t {
        if (mx - mn <= 0) return nmn;
        // Keeps the position's share of the range: 50 of 0 to 200 becomes 100 when the maximum
        // grows to 400. It is applied per axis, where the content's size really changed; otherwise
        // the offset in pixels is kept.
        return nmn + std::llround(double(nmx - nmn) * double(pos - mn) / double(mx - mn));
    };
    WidgetPoint p{int32_t(now.x), int32_t(now.y)};
    if (before.width != after.width) p.x = int32_t(keep(old.x, old.xMin, old.xMax, now.xMin, now.xMax));
    if (before.height != after.height) p.y = int32_t(keep(old.y, old.yMin, old.yMax, now.yMin, now.yMax));
    scrollTo(p, true);
}

void QVScrollContainerBase::updateScrollLimits(int32_t cw, int32_t ch) {
    const WidgetSize view = getViewportSize();
    // The furthest offset is the extent less the viewport: 500 in a view of 300 gives 200, and
    // content that fits gives 0.
    info_.xMax = std::max<int64_t>(0, int64_t(cw) - view.width);
    info_.yMax = std::max<int64_t>(0, int64_t(ch) - view.height);
    auto keep = [](int64_t pos, int64_t mn, int64_t mx) {
        const int64_t o = overscrollOf(pos, mn, std::max(mn, mx));
        return std::clamp(pos, mn + std::min<int64_t>(o, 0), std::max(mn, mx) + std::max<int64_t>(o, 0));
    };
    info_.x = keep(info_.x, info_.xMin, info_.xMax);
    info_.y = keep(info_.y, info_.yMin, info_.yMax);
}

void QVScrollContainerBase::scrollTo(WidgetPoint offset, bool clamp) {
    int64_t x = offset.x, y = offset.y;
    // Without the clamp the position may pass the limits, which is how an overscroll gets into
    // info_.
    if (clamp) {
        x = std::clamp(x, info_.xMin, std::max(info_.xMin, info_.xMax));
        y = std::clamp(y, info_.yMin, std::max(info_.yMin, info_.yMax));
    }
    if (x == info_.x && y == info_.y) return;
    const WidgetPoint old{int32_t(info_.x), int32_t(info_.y)};
    // Stored before onScrollChanged, so an override reads the new position from info_ and gets the
    // old one as its argument. It may also delete the container, hence the guard.
    info_.x = x;
    info_.y = y;
    WidgetSafePtrT<QVWidget> alive(this);
    onScrollChanged(old);
    if (!alive) return;
    startBarFade(hBarBox, xOptions);
    startBarFade(vBarBox, yOptions);
    updateScrollBars();
    if (contentRoot) contentRoot->invalidate();
    if (headerRoot.getVisibility() != kGone) headerRoot.invalidate();
    invalidate();
}

void QVScrollContainerBase::updateScrollBars() {
    const WidgetSize view = getViewportSize();
    const bool saved = updatingBars;
    // Setting a bar sends Changed back to onEvent, which ignores it while this is set. Otherwise
    // the bar's clamped value would return through scrollTo and cancel an overscroll. The earlier
    // state is restored and not simply cleared, so nested calls work.
    updatingBars = true;
    auto feed = [](QVScrollBar& bar, int64_t pos, int64_t mn, int64_t mx, int32_t extent) {
        const int64_t top = std::max(mn, mx) + extent;
        // An overscroll shortens the visible part, and so the thumb. With limits 0 to 300 and a
        // view of 100, the position 320 covers 320 to 400, which leaves 80 visible.
        const int64_t start = std::clamp(pos, mn, top), end = std::clamp(pos + extent, mn, top);
        bar.setLimits(double(mn), double(mx), double(end - start));
        bar.setValueDouble(double(start));
    };
    WidgetSafePtrT<QVWidget> alive(this);
    feed(hBar, info_.x, info_.xMin, info_.xMax, view.width);
    if (alive) feed(vBar, info_.y, info_.yMin, info_.yMax, view.height);
    if (alive) updatingBars = saved;
}

void QVScrollContainerBase::startBarFade(QVBoxLayout& box, const ScrollAxisOptions& o) {
    if (!o.overlay || !o.autoHide || box.getVisibility() != kVisible) return;
    // A running fade is dropped and the bar made opaque again, so continued scrolling keeps
    // restarting the delay. With no animation manager the bar simply stays opaque.
    WidgetAnimations::abortAnimationsOf(&box, WidgetAnimationOpacity::staticTypeId());
    box.setOpacity(1.0f);
    AnimationManager* manager = animationManagerIfAny();
    if (!manager) return;
    const UIConfig& c = config();
    // A negative fadeDelay means the configured one; the factor turns milliseconds into seconds,
    // 800 into 0.8.
    const double delay = (fadeDelay < 0 ? c.overlayScrollbarFadeDelayMs : fadeDelay) * 0.001;
    auto* fade = new WidgetAnimationOpacity(&box, 1.0f, 0.0f, false);
    manager->startAnimation(fade, int32_t(jx::Easing::EaseOutQuad), c.overlayScrollbarFadeOut,
                            AnimationManager::kStartAfterDelay, delay);
}

WidgetSize QVScrollContainerBase::getViewportSize() {
    if (!contentRoot) return {};
    const jx::Rect c = contentRoot->getContentRect();
    return {c.width, c.height};
}

jx::Rect QVScrollContainerBase::getViewportRect() {
    return contentRoot ? contentRoot->getRect() : jx::Rect{};
}

void QVScrollContainerBase::applyZoom(double, double, WidgetPoint, bool, bool& changed) {
    // The base class has no zoom: reporting no change makes zoomAt stop before it moves the
    // position.
    changed = false;
}

void QVScrollContainerBase::placeScrolledContent(const jx::Rect&) {}

void QVScrollContainerBase::paintContentBackground(DrawList&, PaintProps&) {}

void QVScrollContainerBase::zoomAt(double zx, double zy, WidgetPoint anchor, bool clamp) {
    const ZoomInfo z = getZoomInfo();
    if (!z.canZoom()) return;
    zx = std::clamp(zx, z.xMin, z.xMax);
    zy = std::clamp(zy, z.yMin, z.yMax);
    if (zx == z.xZoom && zy == z.yZoom) return;
    // The position and the target's rectangle from before the zoom are needed by keep below, so
    // both are taken ahead of applyZoom.
    const ScrollInfo old = info_;
    QVWidget* target = getScrollTarget();
    const jx::Rect t = target ? target->getContentRect() : jx::Rect{};
    bool changed = false;
    applyZoom(zx, zy, anchor, false, changed);
    // The layout is forced now, because the new offset is computed from the new limits.
    layoutPending = true;
    runPendingLayout();
    if (!changed) return;
    const WidgetSize v = getViewportSize();
    auto keep = [](int64_t pos, int64_t mx, int32_t a, int32_t t0, int32_t w0, int64_t nmx, int32_t vw) {
        const double f = double(pos + a - t0) / std::max<double>(1.0, double(mx + w0));
        // Keeps the point under the anchor in place. With a view of 100, offset 50, maximum 100
        // and the anchor at 50, the point lies at 100 of 200, or 0.5. Doubling the zoom makes the
        // maximum 300, and the offset becomes 0.5 * 400 - 0.5 * 100 = 150.
        return int32_t(std::llround(f * double(nmx + vw) - double(a - t0) / std::max(1, w0) * vw));
    };
    scrollTo({keep(old.x, old.xMax, anchor.x, t.x, t.width, info_.xMax, v.width),
              keep(old.y, old.yMax, anchor.y, t.y, t.height, info_.yMax, v.height)},
             clamp);
}

// ---- input ----

bool QVScrollContainerBase::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventChanged:
        if (event.target == &hBar || event.target == &vBar) {
            // This is the echo of updateScrollBars writing to the bar; it is consumed without
            // scrolling.
            if (updatingBars) return true;
            invalidate();
            const bool h = event.target == &hBar;
            const QVScrollBar& bar = h ? hBar : vBar;
            const int32_t v = int32_t(std::lround(bar.getValueDouble()));
            // The other axis keeps its position, passed on from info_.
            scrollTo(h ? WidgetPoint{v, int32_t(info_.y)} : WidgetPoint{int32_t(info_.x), v}, true);
            return true;
        }
        break;
    case kEventWheel:
        if (onWheel(event)) return true;
        break;
    case kEventKeyDown:
        if (onKeyDown(event)) return true;
        break;
    default:
        break;
    }
    return QVWidget::onEvent(event);
}

bool QVScrollContainerBase::onWheel(WidgetEvent& event) {
    if (event.modifiers == kModCtrl) {
        // Ctrl with the wheel zooms if the container can zoom and is otherwise left unhandled.
        if (!getZoomInfo().canZoom()) return false;
        KineticScroller* k = QVWidget::getKineticScroller(this);
        // The event's position is in its target's coordinates.
        const WidgetPoint at = event.target ? convertBetween(event.target, {event.x, event.y}, this)
                                            : WidgetPoint{event.x, event.y};
        if (k) k->zoomByWheel(event.wheelX, event.wheelY, at);
        return true;
    }
    if (wheelMode == WheelScrolling::Off || (event.modifiers != 0 && event.modifiers != kModShift))
        return false;
    float dx = event.wheelX, dy = event.wheelY;
    // Shift and the Flip mode both exchange the axes, so together they cancel out.
    if (event.modifiers == kModShift) std::swap(dx, dy);
    if (wheelMode == WheelScrolling::Flip) std::swap(dx, dy);
    auto can = [this](float ax, float ay) {
        return (ax > 0 && info_.x < info_.xMax) || (ax < 0 && info_.x > info_.xMin) ||
               (ay > 0 && info_.y < info_.yMax) || (ay < 0 && info_.y > info_.yMin);
    };
    if (!can(dx, dy)) {
        // FlipAuto exchanges the axes only when the given direction is stuck and the other can
        // move: a vertical turn scrolls content that has just a horizontal range. At the limits
        // the event is reported as not handled.
        if (wheelMode != WheelScrolling::FlipAuto || !can(dy, dx)) return false;
        std::swap(dx, dy);
    }
    const WidgetSize size = contentRoot ? contentRoot->size() : this->size();
    const WidgetPoint d = computeWheelScrollDelta(this, dx, dy, size);
    return scrollByDelta(this, d, dx, dy);
}

bool QVScrollContainerBase::onKeyDown(WidgetEvent& event) {
    const UIConfig& c = config();
    const int32_t line = c.fixedScrollLineSize * getDpi().to / 96;
    const WidgetSize view = getViewportSize();
    // Arrow keys are left alone when the configuration uses them to move the focus.
    const bool arrows = !c.arrowKeysChangeFocus;
    switch (event.key) {
    case key::kLeft:
        // The limit is tested before the call, so a key that can't scroll further is passed on to
        // the base class.
        return arrows && info_.x > info_.xMin && scrollByDelta(this, {-line, 0}, 1.0, 1.0);
    case key::kRight:
        return arrows && info_.x < info_.xMax && scrollByDelta(this, {line, 0}, 1.0, 1.0);
    case key::kUp:
        return arrows && info_.y > info_.yMin && scrollByDelta(this, {0, -line}, 1.0, 1.0);
    case key::kDown:
        return arrows && info_.y < info_.yMax && scrollByDelta(this, {0, line}, 1.0, 1.0);
    case key::kPgUp:
        return event.modifiers == 0 && info_.y > info_.yMin &&
               scrollByDelta(this, {0, -view.height}, 1.0, 1.0);
    case key::kPgDn:
        return event.modifiers == 0 && info_.y < info_.yMax &&
               scrollByDelta(this, {0, view.height}, 1.0, 1.0);
    case kHomeKey:
        // Home and End move vertically and keep the horizontal position.
        return scrollToAnimated(this, {int32_t(info_.x), 0});
    case kEndKey:
        return scrollToAnimated(this, {int32_t(info_.x), int32_t(info_.yMax)});
    default:
        return false;
    }
}

// ---- painting ----

void QVScrollContainerBase::onPaintChildren(DrawList& painter, PaintProps& props) {
    const jx::Rect own{0, 0, rect.width, rect.height};
    // Finds a visible bar that sticks out of the container: at a width of 10, a vertical bar of 16
    // is placed at -6 and has to be clipped.
    auto outside = [&own](const QVWidget& box) {
        const jx::Rect r = box.getRect();
        return box.getVisibility() == kVisible &&
               (r.x < own.x || r.y < own.y || r.x + r.width > own.width || r.y + r.height > own.height);
    };
    const bool clip = (clipAlways && contentRoot) || outside(hBarBox) || outside(vBarBox);
    if (clip) {
        painter.save();
        painter.clipRectInt(own);
    }
    QVWidget::onPaintChildren(painter, props);
    // Painted after the children, so the bands lie over the content, and before the restore, so
    // the clip holds for them too.
    if (overflowFadeout) paintOverflowFadeout(painter);
    if (clip) painter.restore();
}

void QVScrollContainerBase::paintOverflowFadeout(DrawList& painter) {
    paintFades(painter, getViewportRect(), info_);
    if (headerRoot.getVisibility() == kVisible && liveFirstChild(headerRoot)) {
        ScrollInfo horizontal = info_;
        // The header doesn't scroll vertically; an emptied vertical range leaves just its left and
        // right edges to be shaded.
        horizontal.yMin = horizontal.yMax = horizontal.y = 0;
        paintFades(painter, headerRoot.getRect(), horizontal);
    }
}

void QVScrollContainerBase::paintFades(DrawList& painter, const jx::Rect& box, const ScrollInfo& range) {
    const css::ComputedStyle* style = getComputedStyle();
    // A size of 0 in the style is respected; a negative one, or no style, falls back to 8.
    const float fade = style && style->scrollFadeSize >= 0 ? style->scrollFadeSize : 8.0f;
    const uint32_t colour = style && style->scrollFadeColorSet ? style->scrollFadeColor : 0x96000000u;
    jx::Rect bands[4];
    QVBoxLayout::computeEdgeShadowRects(box, range, scaleStyleLength(fade), bands);
    QVBoxLayout::paintEdgeShadowBands(painter, bands, colour);
}

// ---- QVScrollContainer ----

QV_CSS_TYPE_NAMED(QVScrollContainer)

QVScrollContainer::QVScrollContainer() {
    root.owner = this;
    root.setGravity(kAllSides);
    insertChild(&root, 0, nullptr, 0);
    // The base class tests this pointer for null and takes its viewport from it. resizeScroll
    // switches on the proportional position in onResized.
    contentRoot = &root;
    resizeScroll = true;
}

QVScrollContainer::~QVScrollContainer() {
    // root belongs to the derived class and is gone before the base destructor runs, so it is
    // unlinked here and the base's pointer cleared.
    if (root.parent == this) removeChild(&root, 0);
    contentRoot = nullptr;
}

QVWidget* QVScrollContainer::contentWidget() const {
    return liveFirstChild(root);
}

bool QVScrollContainer::calculateScrolledContentSize(PreferredSize& out, AvailableSize available,
                                                     WidgetSize&) {
    QVWidget* content = contentWidget();
    // False tells the callers to use their own sizes for an empty container. The cap argument is
    // left untouched, so no limit applies.
    if (!content) return false;
    content->calculateLayoutConstraints(out, available);
    return true;
}

void QVScrollContainer::placeScrolledContent(const jx::Rect& r) {
    if (QVWidget* content = contentWidget()) content->setRectInMargins(r);
}

WidgetSize QVScrollContainer::getScrolledContentSize() {
    QVWidget* content = contentWidget();
    // onResized compares this before and after a layout to see whether the position has to be
    // rescaled.
    return content ? content->size() : WidgetSize{};
}

} // namespace qv
