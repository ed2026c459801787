// The zoom panel: fitting, zoomed content size, the strip and popup region
// placement, the reset button and its animation, and two-finger pinch.
#include "editor_shell/zoom_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/animation_manager.h"
#include "base/easing.h"
#include "base/ui_config.h"
#include "editor_shell/status_strip.h"
#include "presets/strip_caps.h"
#include "render/draw_list.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/pointer_state.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

// Halves go away from zero whatever the current rounding mode: 2.5 gives 3 and -2.5 gives -3.
int32_t roundAway(double v) {
    return int32_t(std::lround(v));
}

// Signed distance by which a position lies outside its range: in 0 to 100, -12 gives -12, 130
// gives 30 and 60 gives 0.
int64_t overscrollOf(int64_t pos, int64_t mn, int64_t mx) {
    return pos < mn ? pos - mn : pos > mx ? pos - mx : 0;
}

int32_t touchSlop() {
    // Stands in when the thread has no configuration. The result is not yet scaled for DPI;
    // maybeStartPinch does that.
    static const UIConfig defaults;
    const UIConfig* c = threadUIConfig();
    return (c ? *c : defaults).touchDragThreshold;
}

} // namespace

// ---- ZoomCanvas ----

void ZoomCanvas::onResized(WidgetSize oldSize) {
    QVScaleContainer::onResized(oldSize);
    // The scale must be set before the children are laid out below, or they would use the old one.
    // A 600 wide canvas with a design width of 1200 gets 0.5.
    if (scaleToWidth && designWidth() > 0 && rect.width > 1)
        setScaleFactor(double(rect.width) / designWidth());
    relayoutChildren();
}

// ---- ZoomResetButton ----

QV_CSS_TYPE(ZoomResetButton, "QVWidget")

ZoomResetButton::ZoomResetButton() {
    ensureIcons();
    icon.flags |= kIgnoreInput;
    icon.addClass(QVID("qva-zoom-reset"));
    insertChild(&icon, 0, nullptr, 0);
}

void ZoomResetButton::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    // The icon is a centred square of 82% of the shorter side: a 44 by 44 button gives 36 with a
    // margin of 4.
    const int32_t d = roundAway(double(std::min(rect.width, rect.height)) * 0.82);
    icon.setRect({(rect.width - d) / 2, (rect.height - d) / 2, d, d});
}

void ZoomResetButton::onPaint(DrawList& painter, PaintProps& props) {
    QVWidget::onPaint(painter, props);
    if (rect.width <= 2 || rect.height <= 2) return;
    const float w = float(rect.width), h = float(rect.height);
    painter.beginPath();
    painter.roundedRect(0.5f, 0.5f, w - 1, h - 1, std::min(w, h) * 0.24f);
    painter.fillColor(pressed ? kPressedFill : kFill, 0);
    painter.strokeColor(kEdge, 1.0f, 21);
}

bool ZoomResetButton::onEvent(WidgetEvent& event) {
    switch (event.type) {
    case kEventMouseDown:
        if (event.button != 1) return false;
        pressed = true;
        invalidate();
        // The action runs on the press, not on the release, so a zoom can already be under way
        // while the button is still held.
        if (clickAction) clickAction(event);
        return true;
    case kEventMouseUp:
    case kEventTouchUp:
        pressed = false;
        invalidate();
        // The release is reported as not handled, so clearing the pressed look does not consume
        // it.
        return false;
    default:
        return false;
    }
}

// ---- PopupRegion ----

QV_CSS_TYPE(PopupRegion, "QVWidget")

PopupRegion::PopupRegion() {
    flags |= kNoBackground;
}

int32_t PopupRegion::hitTest(WidgetPoint, bool) {
    return 0;
}

// ---- ZoomPanel: construction ----

ZoomPanel::ZoomPanel() {
    // Matches resetShown being false at the start. applyZoom touches the opacity only when that
    // flag flips, so the two must agree from the beginning.
    resetButton.setOpacity(0.0f);
    resetButton.setOpacityAsLayer(true);
    ScrollAxisOptions axis;
    axis.scrollbar = ScrollbarMode::Off;
    axis.align = AlignContent::Center;
    axis.adaptContent = AdaptContent::None;
    axis.adaptToContent = AdaptToContent::None;
    axis.overlay = false;
    axis.autoHide = false;
    setScrollAxisOptions(axis);
    setClipAlways(true);
    setOverflowFadeout(false);
    // The canvas goes into the scrolled root, while the button and the popup region are children
    // of the panel itself and so stay put when the canvas is panned.
    root.insertChild(&canvas, 0, nullptr, 0);
    insertChild(&resetButton, 0, nullptr, 0);
    insertChild(&popupRegion, 0, nullptr, 0);
    resetButton.clickAction = [this](WidgetEvent&) { animateZoomToFit(); };
}

ZoomPanel::~ZoomPanel() {
    // The reset animation calls back into the panel: it ends while the panel is whole.
    WidgetAnimations::abortAnimationsOf(this, nullptr);
    // The fade from applyZoom is registered on the button, not on the panel, so it needs its own
    // abort.
    WidgetAnimations::abortAnimationsOf(&resetButton, nullptr);
}

void ZoomPanel::onZoomChanged(double) {}

void ZoomPanel::onStripPlaced(QVWidget*, double) {}

void ZoomPanel::setDesignSize(double width, double height) {
    if (width == designWidth && height == designHeight) return;
    designWidth = width;
    designHeight = height;
    canvas.setDesignSize(width, height);
    // A new design size with the same proportions can leave the canvas rectangle as it was, and
    // then no resize would refresh the scale. Going from 1000 by 500 to 2000 by 1000 keeps the
    // fitted rectangle but halves the scale.
    if (canvas.scaleToWidth && width > 0 && canvas.getRect().width > 1)
        canvas.setScaleFactor(double(canvas.getRect().width) / width);
    invalidateLayout(2, true);
}

void ZoomPanel::setStrip(QVWidget* widget, double designHeight) {
    strip = widget;
    stripHeight = designHeight;
    // Forgets the last placement. Fit scales are positive, so -1 matches none of them, and
    // placeStrip cannot take a new strip for one already placed. placePopupRegion also reads a
    // negative value as "no strip placed yet".
    stripFitScale = -1;
    if (widget && widget->parent != this) {
        if (widget->parent) widget->parent->removeChild(widget, 0);
        insertChild(widget, 0, &resetButton, 0);
    }
    placeStrip();
}

// ---- fitting ----

double ZoomPanel::fitScale(double width, double height, bool onlyWidth) const {
    const jx::Rect c = getContentRect();
    // The negated comparisons also catch NaN, which a plain "<= 0" would let through to the
    // divisions.
    if (!(width > 0) || !(height > 0) || c.width <= 1 || c.height <= 1) return 1.0;
    double s = double(c.width) / width;
    // A 2000 by 1250 design in a 1000 by 500 view has the ratios 0.5 and 0.4, so the result is
    // 0.4; by width alone it would be 0.5.
    if (!(fitWidth && onlyWidth)) s = std::min(s, double(c.height) / height);
    return s;
}

bool ZoomPanel::fitsByWidth(double width, double height) const {
    const jx::Rect c = getContentRect();
    if (!fitWidth || !(width > 0) || !(height > 0) || c.width <= 1 || c.height <= 1) return false;
    // Width fitting may make the canvas taller than the view by a factor of up to 1 / 0.94, about
    // 1.064. A 2000 by 1250 design in a 1000 by 600 view passes, as 0.48 is at least 0.5 * 0.94 =
    // 0.47; with a height of 580 it fails, as 0.464 is less.
    return double(c.height) / height >= double(c.width) / width * kWidthFitShare;
}

double ZoomPanel::effectiveFitScale() const {
    // Uses the same choice between width and whole fit as calculateScrolledContentSize, so the
    // strip and the canvas agree at zoom 1.
    return fitScale(designWidth, designHeight, fitsByWidth(designWidth, designHeight));
}

// ---- the scroll container's queries ----

ZoomInfo ZoomPanel::getZoomInfo() {
    ZoomInfo z;
    z.xMin = z.yMin = 1.0;
    z.xMax = z.yMax = maxZoom;
    // Both axes report the one stored zoom, since applyZoom takes its x value and ignores y.
    z.xZoom = z.yZoom = zoom;
    z.uniform = 1;
    return z;
}

void ZoomPanel::zoomAt(double zoomX, double zoomY, WidgetPoint anchor, bool clamp) {
    const jx::Rect before = canvas.getRect();
    if (!hasDesign() || before.width <= 0 || before.height <= 0)
        return QVScrollContainer::zoomAt(zoomX, zoomY, anchor, clamp);
    // The anchor as a share of the canvas, in the scrolled content's coordinates.
    const jx::Rect rr = root.getRect();
    const ScrollInfo s0 = getScrollInfo();
    const double ax = double(anchor.x - rr.x), ay = double(anchor.y - rr.y);
    // Example: an 800 wide canvas centred at x 100 with no scroll and the anchor at 300 gives a
    // share of 0.25. If zooming makes it 1600 wide at x 0, the scroll below becomes 0 + 400 - 300
    // = 100, which puts the same canvas point back at 300.
    const double fx = (ax + double(s0.x) - before.x) / before.width;
    const double fy = (ay + double(s0.y) - before.y) / before.height;
    // The zoom runs overridable notifications such as onZoomChanged, which may destroy the panel.
    // No member may be touched afterwards until this pointer has been checked.
    WidgetSafePtrT<QVWidget> alive(this);
    QVScrollContainer::zoomAt(zoomX, zoomY, anchor, clamp);
    if (!alive) return;
    const jx::Rect after = canvas.getRect();
    if (after == before) return;
    scrollTo({roundAway(after.x + fx * after.width - ax), roundAway(after.y + fy * after.height - ay)},
             clamp);
    placeStrip();
}

bool ZoomPanel::calculateScrolledContentSize(PreferredSize& out, AvailableSize available, WidgetSize& cap) {
    if (!hasDesign()) return QVScrollContainer::calculateScrolledContentSize(out, available, cap);
    widthOnly = fitsByWidth(designWidth, designHeight);
    const double g = fitScale(designWidth, designHeight, widthOnly) * zoom;
    int32_t w = std::max(roundAway(designWidth * g), 1);
    int32_t h = std::max(roundAway(designHeight * g), 1);
    if (zoom <= kShownZoom) {
        // The fitted canvas never scrolls.
        const jx::Rect c = getContentRect();
        // Rounding can push the size past the view: zoom 1.001 on a 1000 wide view gives 1001, cut
        // back to 1000 here. The height cut also takes off the excess that width fitting allows.
        if (c.width >= 2) w = std::min(w, c.width);
        if (c.height >= 2) h = std::min(h, c.height);
    }
    out = PreferredSize{w, w, w, h, h, h, 0};
    return true;
}

void ZoomPanel::applyZoom(double zoomX, double, WidgetPoint, bool, bool& changed) {
    changed = zoomX != zoom;
    zoom = zoomX;
    const bool shown = zoom > kShownZoom;
    // The fade starts when the zoom crosses kShownZoom, not on every zoom step, so a pinch does
    // not keep restarting it.
    if (shown != resetShown) {
        resetShown = shown;
        WidgetAnimations::abortAnimationsOf(&resetButton, nullptr);
        const float to = shown ? 1.0f : 0.0f;
        AnimationManager* manager = animationManagerIfAny();
        if (manager) {
            // Starting from the current opacity lets a fade that is reversed halfway go on without
            // a jump.
            auto* fade = new WidgetAnimationOpacity(&resetButton, resetButton.opacity, to, false);
            manager->startAnimation(fade, int32_t(jx::Easing::EaseOutQuad), kFadeSeconds);
        } else {
            resetButton.setOpacity(to);
        }
    }
    updateScrollBars();
    invalidate();
    // Called even when the zoom is the same as before and "changed" is false, so overrides must
    // accept repeated values.
    onZoomChanged(zoom);
}

void ZoomPanel::updateScrollLimits(int32_t contentWidth, int32_t contentHeight) {
    QVScrollContainer::updateScrollLimits(contentWidth, contentHeight);
    if (!strip || !(stripHeight > 0) || !(zoom > kShownZoom)) return;
    const double e = effectiveFitScale();
    const int32_t f = std::max(roundAway(stripHeight * e), 1);
    const int32_t r = roundAway(zoom * stripHeight * e);
    // The strip keeps its fitted height while the canvas band beneath it grows. With a strip
    // height of 40, a fit scale of 0.5 and zoom 3, the strip is 20 high and the band 60, so the
    // scroll range ends 40 earlier.
    const int32_t extra = r - f;
    if (extra < 1 || info_.yMax <= info_.yMin) return;
    // The canvas's bottom band stays where the fitted strip covers it.
    const int64_t oldMax = info_.yMax;
    info_.yMax = std::max<int64_t>(oldMax - extra, info_.yMin);
    // Measured against the old limit, so a rubber band pull keeps its length. With the limit cut
    // from 500 to 460, a position of 515 becomes 475, while 490, which was in range, becomes 460.
    const int64_t over = overscrollOf(info_.y, info_.yMin, oldMax);
    if (over > 0)
        info_.y = info_.yMax + over;
    else if (over == 0)
        info_.y = std::min(info_.y, info_.yMax);
}

// ---- the reset button ----

void ZoomPanel::animateZoomToFit() {
    // A running fling or an earlier return animation would move the view against the new
    // animation, so both end first.
    QVWidget::stopKineticScroll(this, true);
    WidgetAnimations::abortAnimationsOf(this, nullptr);
    if (zoom <= 1.0) return;
    QVWidget* target = getScrollTarget();
    const jx::Rect t = target ? target->getContentRect() : getContentRect();
    const WidgetPoint centre{t.x + t.width / 2, t.y + t.height / 2};
    AnimationManager* manager = animationManagerIfAny();
    if (!manager) {
        zoomAt(1.0, 1.0, centre, true);
        return;
    }
    // The start value has to be copied, because each step changes the member through applyZoom.
    // From 3, progress 0.5 gives 2 and progress 1 gives 1.
    const double z0 = zoom;
    auto* back = new WidgetAnimationCallback(this, [this, z0, centre](WidgetAnimationCallback*, double p) {
        const double z = z0 + p * (1.0 - z0);
        zoomAt(z, z, centre, true);
    });
    manager->startAnimation(back, int32_t(jx::Easing::EaseOutCubic), kResetSeconds);
}

void ZoomPanel::placeResetButton() {
    const jx::Rect c = getContentRect();
    if (c.width <= 2 || c.height <= 2) return;
    const DpiScale dpi = getDpi();
    const int32_t big = dpi.scaleLength(kBigButton), small = dpi.scaleLength(kSmallButton);
    const int32_t e = std::min(c.width, c.height) / 12;
    // A twelfth of the view's shorter side, held between the two scaled limits. At 100% scaling a
    // shorter side of 480 gives 40, 240 gives 28 instead of 20, and 600 gives 44 instead of 50.
    const int32_t size = e > big ? big : std::max(e, small);
    resetButton.setRect({c.x + c.width - size - size / 4, c.y + size / 4, size, size});
}

// ---- strip and popup region ----

void ZoomPanel::placeStrip() {
    // Done before the early returns, so the region follows the view even without a strip or when
    // the strip has not moved.
    placePopupRegion();
    const jx::Rect c = getContentRect();
    QVWidget* s = strip.get();
    if (!s || !hasDesign() || c.width < 2 || c.height < 2) return;
    const double e = effectiveFitScale();
    // Must be rounded as in updateScrollLimits, or the shortened scroll range would not match the
    // strip's real height.
    const int32_t f = std::max(roundAway(stripHeight * e), 1);
    // The canvas as it shows in the panel, rubber band included.
    const jx::Rect k = canvas.getRect();
    const jx::Rect rr = root.getRect();
    const ScrollInfo si = getScrollInfo();
    // Just the part of the scroll beyond its limits counts: 515 in a range of 0 to 500 shifts the
    // canvas by 15, a position within the range by nothing.
    const int32_t cx = rr.x + k.x - int32_t(overscrollOf(si.x, si.xMin, si.xMax));
    const int32_t cy = rr.y + k.y - int32_t(overscrollOf(si.y, si.yMin, si.yMax));
    const int32_t cw = k.width, ch = k.height;
    const int32_t v = std::min({c.width, cw, std::max(roundAway(designWidth * e), 1)});
    // Centres the strip on the visible part of the canvas; the next lines then keep it inside the
    // view. A canvas from 100 to 900 in a 1000 wide view with a strip 800 wide gives 100.
    const int32_t u = (std::min(cx + cw, c.x + c.width) + std::max(c.x, cx) - v) / 2;
    const int32_t right = c.x + c.width - v;
    const int32_t x = right >= u ? std::max(u, c.x) : right;
    const int32_t bottom = std::min(cy + ch, c.y + c.height);
    const int32_t y = std::max(bottom - f, c.y);
    const jx::Rect placed{x, y, v, f};
    // Every layout pass comes through here, so an unchanged placement stops before the strip is
    // touched or onStripPlaced is called again.
    if (placed == stripRect && e == stripFitScale) return;
    // Stored before the strip is changed, so if that leads back into this method, the nested call
    // finds the placement already made and returns.
    stripRect = placed;
    stripFitScale = e;
    if (s->isOfTypeId(ZoomStrip::staticTypeId())) {
        auto* z = static_cast<ZoomStrip*>(s);
        // Compared as float because the strip stores a float; a double such as 0.1 would never
        // equal its stored copy and would rescale the strip each time.
        if (e > 0 && float(e) != z->zoomFactor) {
            z->zoomFactor = float(e);
            z->setScale(z->scale, true);
        }
    }
    s->setRect(placed);
    // The first call used the old strip rectangle; the region's lower edge has to follow the new
    // one.
    placePopupRegion();
    onStripPlaced(s, e);
}

void ZoomPanel::placePopupRegion() {
    jx::Rect r = getContentRect();
    // The region ends at the strip's top edge: a view 600 high from y 0 with the strip at 560
    // leaves 560. It is never negative.
    if (strip && stripFitScale >= 0 && stripRect.height > 0) r.height = std::max(stripRect.y - r.y, 0);
    if (!(popupRegion.getRect() == r)) popupRegion.setRect(r);
}

// ---- layout and events ----

void ZoomPanel::onResized(WidgetSize oldSize) {
    QVScrollContainer::onResized(oldSize);
    placeResetButton();
    placeStrip();
}

void ZoomPanel::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    QVScrollContainer::layoutChildren(context, force, underTransform);
    // A pinch begins in a layout pass, not in the touch handler: trackTouch marks the candidate,
    // and each pass checks whether the fingers have moved far enough.
    if (pinchCandidate && !pinching) maybeStartPinch();
    placeStrip();
}

bool ZoomPanel::onEvent(WidgetEvent& event) {
    // trackTouch just observes and returns false on every path, so touches still reach the
    // container for ordinary scrolling.
    if (trackTouch(event)) return true;
    switch (event.type) {
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventShortcut:
        // Keys go on to the root and the typing keyboard.
        return false;
    default:
        return QVScrollContainer::onEvent(event);
    }
}

// ---- touch tracking and pinch ----

bool ZoomPanel::trackTouch(WidgetEvent& event) {
    WidgetContext* c = WidgetContext::current();
    if (!c) return false;
    switch (event.type) {
    case kEventTouchDown: {
        if (!event.target || !(event.target == this || isAncestorOf(this, event.target))) return false;
        const uint16_t id = uint16_t(event.refId);
        // A third finger and a repeated touch-down of a tracked id are ignored, which keeps the
        // count within the two-element array.
        if (trackedCount >= 2 || (trackedCount > 0 && touches[0].id == id) ||
            (trackedCount > 1 && touches[1].id == id))
            return false;
        PointerTracker::Slot* p = touchPointById(c->touchPoints, id);
        if (!p) return false;
        touches[trackedCount++] = {id, p->root};
        if (trackedCount == 2 && maxZoom > 1.0) {
            refreshTouches();
            initialDistance = touchDistance();
            // Two fingers on the same point give 0, and no pinch is armed.
            pinchCandidate = initialDistance > 0;
        }
        return false;
    }
    case kEventTouchUp:
    case kEventTouchCancel:
        // Needs no target check, as untrackTouch ignores ids it does not hold.
        untrackTouch(uint16_t(event.refId));
        return false;
    case kEventTouchMove:
        if (pinching && (touches[0].id == event.refId || touches[1].id == event.refId)) pinchStep();
        return false;
    default:
        return false;
    }
}

void ZoomPanel::untrackTouch(uint16_t id) {
    int32_t i = 0;
    while (i < trackedCount && touches[i].id != id) ++i;
    if (i == trackedCount) return;
    // The remaining finger moves to the front, so entries below trackedCount are always filled.
    // Lifting 5 from {5, 9} leaves {9, kNoTouch}, and the next finger takes the second place.
    for (; i + 1 < trackedCount; ++i) touches[i] = touches[i + 1];
    touches[--trackedCount] = TrackedTouch{};
    if (trackedCount >= 2) return;
    pinchCandidate = false;
    if (!pinching) return;
    pinching = false;
    if (KineticScroller* k = QVWidget::getScrollPoolEntry(this)) k->fling(kPinchFlingFactor);
}

void ZoomPanel::refreshTouches() {
    WidgetContext* c = WidgetContext::current();
    if (!c) return;
    // A touch without a slot keeps its last known position.
    for (int32_t i = 0; i < trackedCount; ++i)
        if (PointerTracker::Slot* p = touchPointById(c->touchPoints, touches[i].id))
            touches[i].last = p->root;
}

int32_t ZoomPanel::touchDistance() {
    WidgetContext* c = WidgetContext::current();
    // Zero also stands for "cannot be measured"; both callers take it as no pinch.
    if (!c || trackedCount < 2) return 0;
    PointerTracker::Slot* a = touchPointById(c->touchPoints, touches[0].id);
    PointerTracker::Slot* b = touchPointById(c->touchPoints, touches[1].id);
    if (!a || !b) return 0;
    return roundAway(std::hypot(double(a->root.x - b->root.x), double(a->root.y - b->root.y)));
}

WidgetPoint ZoomPanel::touchMidpoint() const {
    // Works on the stored positions, not the live ones, so callers must update them first.
    const WidgetPoint mid{(touches[0].last.x + touches[1].last.x) / 2,
                          (touches[0].last.y + touches[1].last.y) / 2};
    return const_cast<ZoomPanel*>(this)->convertFromRoot(mid);
}

void ZoomPanel::maybeStartPinch() {
    const int32_t d = touchDistance();
    // Spreading and closing both count. With a scaled slop of 10 and a start distance of 200, the
    // pinch begins at 210 or 190, not at 209.
    if (d <= 0 || std::abs(d - initialDistance) < getDpi().scaleLength(touchSlop())) return;
    if (!(maxZoom > 1.0)) return;
    QVWidget* captured = QVWidget::getCapturedWidget();
    if (captured && (captured == this || isAncestorOf(this, captured))) {
        // Ends the one-finger scroll or press that the first touch began, so it does not run
        // alongside the pinch.
        QVWidget::stopKineticScroll(this, false);
        QVWidget::releaseCaptureIfHeld(captured);
    }
    QVWidget::setCancelClick(true);
    // The first pinch step then measures from here and not from the touch-down, so the movement
    // spent on the slop causes no zoom jump.
    refreshTouches();
    if (WidgetContext* c = WidgetContext::current())
        for (int32_t i = 0; i < trackedCount; ++i)
            if (touchPointById(c->touchPoints, touches[i].id)) c->touchPoints.setCapture(touches[i].id, this);
    if (KineticScroller* k = QVWidget::getKineticScroller(this)) k->beginPinch(touchMidpoint());
    pinching = true;
}

void ZoomPanel::pinchStep() {
    WidgetContext* c = WidgetContext::current();
    if (!c || trackedCount < 2) return;
    PointerTracker::Slot* a = touchPointById(c->touchPoints, touches[0].id);
    PointerTracker::Slot* b = touchPointById(c->touchPoints, touches[1].id);
    if (!a || !b) return;
    // The smallest span counted on each axis, 100 units at 96 DPI and 200 at 192. Without it,
    // fingers almost level, moving from 2 to 6 apart vertically, would report a threefold zoom on
    // that axis.
    const double m = double(getDpi().to) * 100.0 / 96.0;
    const double dx0 = std::max(double(std::abs(touches[0].last.x - touches[1].last.x)), m);
    const double dy0 = std::max(double(std::abs(touches[0].last.y - touches[1].last.y)), m);
    const double dx1 = std::max(double(std::abs(a->root.x - b->root.x)), m);
    const double dy1 = std::max(double(std::abs(a->root.y - b->root.y)), m);
    // With a minimum of 100, a horizontal span going from 200 to 240 and a small vertical one give
    // 260 / 223.6, about 1.16 overall, 1.2 for x and 1 for y.
    const double u = std::sqrt(dx0 * dx0 + dy0 * dy0);
    if (u == 0) return;
    // Stored before touchMidpoint is called, so the midpoint is the new one. It also makes each
    // step's ratios relative to the step before, not to the start of the pinch.
    touches[0].last = a->root;
    touches[1].last = b->root;
    QVWidget::setCancelClick(true);
    if (KineticScroller* k = QVWidget::getKineticScroller(this))
        k->pinchZoom(std::sqrt(dx1 * dx1 + dy1 * dy1) / u, dx1 / dx0, dy1 / dy0, touchMidpoint());
}

} // namespace qv
