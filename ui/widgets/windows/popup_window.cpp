// QVPopupWindow: showing with the settle loop, the platform-window rule,
// re-placing, the DPI follow-up and the opening and closing animation.
// The input and dismissal rules are in popup_dismissal.cpp.
#include "ui/widgets/windows/popup_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/animation_manager.h"
#include "base/run_loop.h"
#include "ui/core/viewport_manager.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/windows/css_root_widget.h"

namespace qv {

namespace {

ViewportManager* managerOf() {
    WidgetContext* c = WidgetContext::current();
    return c ? c->viewports : nullptr;
}

// A scale of 1.25 gives 120. The rounding makes values comparable, so followDpi can test for
// equality.
uint16_t dpiOf(const QVWidget* w) {
    return uint16_t(std::lround(double(w->scale) * 96.0));
}

bool sameRect(const jx::Rect& a, const jx::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Rounds to the nearest pixel: 5 taken from 96 to 120 is 6.25 and becomes 6. The from value must
// not be 0, which followDpi checks before calling.
int32_t scaleBy(int32_t v, uint16_t to, uint16_t from) {
    return int32_t(std::lround(double(v) * to / from));
}

} // namespace

// The slots only get their callbacks here. They receive nothing until show() connects them to the
// context's signals.
QVPopupWindow::QVPopupWindow(QVWidget* target, int32_t options) : options_(options) {
    {
        InstantAnimationScope instant;
        setSettings(kStayOnTop);
    }
    flags2 |= kNoInheritFont;
    updateFontInheritance();
    target_.set(target);
    deletedSlot_.setCallback(this, &QVPopupWindow::onWidgetDeleted);
    dyingSlot_.setCallback(this, &QVPopupWindow::onWidgetDying);
    focusSlot_.setCallback(this, &QVPopupWindow::onFocusChanged);
    eventSlot_.setCallback(this, &QVPopupWindow::onWidgetEvent);
    vetoSlot_.setCallback(this, &QVPopupWindow::onHoverVeto);
    activeSlot_.setCallback(this, &QVPopupWindow::onActiveViewportChanged);
    viewportSlot_.setCallback(this, &QVPopupWindow::onViewportSignal);
}

QVPopupWindow::~QVPopupWindow() {
    // The slots call back into this object, so they are unhooked before its members go.
    disconnectSignals();
    styleHolder.clear();
}

QVID QVPopupWindow::getCssTypeId(QVID& out) {
    out = QVID("QVPopupWindow");
    return out;
}

jx::ImmutableString& QVPopupWindow::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVPopupWindow");
    return out;
}

bool QVPopupWindow::resolveStyle(const css::ComputedStyle* inheritedStyle, const jx::FontDescription* font,
                                 const TextValues* text) {
    styleHolder.refresh(*this);
    return QVBaseWindow::resolveStyle(inheritedStyle, font, text);
}

void QVPopupWindow::onStyleResolved() {
    QVBaseWindow::onStyleResolved();
    rereadThemeOnGenerationChange(styleHolder, *this);
}

// Only a context other than the default one is attached. On a later call with a widget that uses
// the default, the earlier context is detached again. The flag is set before the holder attaches
// and cleared after it detaches, so it is on during both calls.
void QVPopupWindow::adoptStyleContextOf(QVWidget* widget) {
    StyleContext* c = widget ? widget->styleNode.styleContext : nullptr;
    if (c && c != QVWidget::defaultStyleContext()) {
        flags2 |= kOwnStyleContext;
        styleHolder.setContext(*this, c);
    } else if (styleHolder.context) {
        styleHolder.detach(*this);
        flags2 &= ~kOwnStyleContext;
    }
}

// The widget the popup is inserted into. An override is accepted only inside the target's root and
// with its corner at the root's corner, because placeRect returns root coordinates and they are
// used as the popup's rect without conversion. Otherwise the root itself is the host; null without
// a target.
QVWidget* QVPopupWindow::hostWidget() const {
    QVWidget* target = target_.get();
    if (!target) return nullptr;
    QVWidget* R = target->getRoot();
    if (QVWidget* o = parentOverride.get(); o && isAncestorOf(R, o)) {
        const jx::Rect at = o->getRectInRoot();
        if (at.x == 0 && at.y == 0) return o;
    }
    return R;
}

void QVPopupWindow::takeHostScale() {
    if (QVWidget* host = hostWidget()) setScale(host->getScale(), false);
}

// A previous focus inside the popup is no use once the popup is gone, so the target, which may be
// null, takes its place.
QVWidget* QVPopupWindow::getFocusReturnWidget() const {
    QVWidget* previous = previousFocus_.get();
    if (previous && previous != this && !isAncestorOf(this, previous)) return previous;
    return target_.get();
}

// show() calls this last, after settling, so focus moves and events caused by the insertion itself
// cannot dismiss the popup.
void QVPopupWindow::connectSignals() {
    WidgetContext* c = WidgetContext::current();
    if (!c) return;
    c->widgetDeleted.connect(deletedSlot_);
    c->widgetDying.connect(dyingSlot_);
    c->focusSignal.connect(focusSlot_);
    c->eventHook.connect(eventSlot_);
    c->hoverVeto.connect(vetoSlot_);
    c->activeViewportChanged.connect(activeSlot_);
    c->viewportRaised.connect(viewportSlot_);
}

// Can run several times for one popup, as deleteWindow, onDie and the destructor each call it.
void QVPopupWindow::disconnectSignals() {
    deletedSlot_.disconnect();
    dyingSlot_.disconnect();
    focusSlot_.disconnect();
    eventSlot_.disconnect();
    vetoSlot_.disconnect();
    activeSlot_.disconnect();
    viewportSlot_.disconnect();
}

// A render transform on the override would distort the coordinates converted through it, so it is
// taken off while the popup is placed. Each call needs a restoreOverrideTransform() on the way
// out, or the override stays untransformed.
void QVPopupWindow::neutraliseOverrideTransform(bool onlyWhenParent) {
    QVWidget* o = parentOverride.get();
    if (!o || (onlyWhenParent && parent != o)) return;
    const RenderTransform* t = o->getRenderTransform();
    if (!t) return;
    savedTransform_ = *t;
    transformSaved_ = true;
    o->setRenderTransform(RenderTransform());
}

void QVPopupWindow::restoreOverrideTransform() {
    if (!transformSaved_) return;
    // Cleared even if the override has died meanwhile, so an old transform is not put back by a
    // later call.
    transformSaved_ = false;
    if (QVWidget* o = parentOverride.get()) o->setRenderTransform(savedTransform_);
}

// Within the root, area and root coordinates are the same, hence the zero origin. A successful
// workAreaBounds() replaces both values.
WidgetSize QVPopupWindow::rootBounds(WidgetPoint& origin) const {
    QVWidget* anchor = placement_.anchorOverride ? placement_.anchorOverride.get() : target_.get();
    origin = {0, 0};
    if (!anchor) return {};
    QVWidget* r = anchor->getRoot();
    return {r->getRect().width, r->getRect().height};
}

// A mode of 0 in the placement defers to the configuration, or to 1 without a context. In
// decidePlatformWindow, 3 means never, 2 means whenever platform windows exist, and other values
// decide by need.
int32_t QVPopupWindow::resolvedPlatformMode() const {
    if (placement_.platformMode != 0) return placement_.platformMode;
    const WidgetContext* c = WidgetContext::current();
    return c ? c->config.popupViewportMode : 1;
}

// A popup that never gets a platform window stays in its root, so only the
// others are placed within the monitor's work area.
bool QVPopupWindow::workAreaBounds(WidgetSize& size, WidgetPoint& origin) const {
    ViewportManager* vm = managerOf();
    if (!vm || !vm->isPlatformWindowed() || !target_ || resolvedPlatformMode() == 3) return false;
    Viewport* tv = vm->getViewportOfWidget(target_.get());
    const platform::MonitorRecord* m = tv ? vm->getMonitorForWindow(tv) : nullptr;
    if (!m) return false;
    const WidgetPoint s = tv->scalePoint({m->workWidth, m->workHeight});
    // The viewport's position within the work area, in the viewport's scaled units. With the work
    // area starting at 100 and the window at 400, the root's left edge lies 300 into the area
    // before scaling. The outputs are written only on success, so callers can pass in values to
    // fall back on.
    const WidgetPoint o = tv->scalePoint({tv->x - m->workX, tv->y - m->workY});
    size = {s.x, s.y};
    origin = o;
    return true;
}

// Before the popup has a parent, the target's root is used. Touching an edge still fits; without a
// root the answer is false, which decidePlatformWindow treats as a reason for a window of its own.
bool QVPopupWindow::fitsRoot(const jx::Rect& r) const {
    const QVWidget* root = parent ? const_cast<QVPopupWindow*>(this)->getRoot() : nullptr;
    if (!root && target_) root = target_->getRoot();
    if (!root) return false;
    const jx::Rect& R = root->getRect();
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= R.width && r.y + r.height <= R.height;
}

// The rect is in root coordinates. A popup that fits its root normally stays there, but gets its
// own window if another platform window would cover it.
bool QVPopupWindow::decidePlatformWindow(const jx::Rect& r, bool fits) const {
    ViewportManager* vm = managerOf();
    const int32_t mode = resolvedPlatformMode();
    if (mode == 3 || !vm || !vm->isPlatformWindowed()) return false;
    if (mode == 2) return true;
    if (!fits) return true;
    Viewport* tv = target_ ? vm->getViewportOfWidget(target_.get()) : nullptr;
    if (!tv) return false;
    if (tv->flags & 0x20) return true;
    const WidgetPoint corner = tv->unscalePoint({r.x, r.y});
    const WidgetPoint size = tv->unscalePoint({r.width, r.height});
    const int32_t px = tv->x + corner.x, py = tv->y + corner.y;
    bool overlaps = false;
    // Only windows that stay on top or belong directly to the target's viewport count, since these
    // can lie over a popup drawn inside it. Edges that merely touch are no overlap: a popup ending
    // at 300 and a window starting at 300 do not meet.
    vm->forEach([&](Viewport& v) {
        if (&v == tv || !v.visible || v.closing) return;
        if (!(v.flags & Viewport::kStayOnTop) && vm->getOwnerViewport(&v) != tv) return;
        if (px < v.x + v.width && v.x < px + size.x && py < v.y + v.height && v.y < py + size.y)
            overlaps = true;
    });
    return overlaps;
}

// Null while the popup shares its target's viewport, so a non-null result means a platform window
// that can be moved apart from the target's. If the target has no viewport or is gone, the popup's
// viewport counts as its own.
Viewport* QVPopupWindow::ownViewport() const {
    Viewport* own = getViewport();
    ViewportManager* vm = managerOf();
    if (!own || !vm) return nullptr;
    Viewport* tv = target_ ? vm->getViewportOfWidget(target_.get()) : nullptr;
    return own != tv ? own : nullptr;
}

void QVPopupWindow::createOwnViewport(const jx::Rect& r) {
    ViewportManager* vm = managerOf();
    if (!vm || !target_) return;
    InstantAnimationScope instant;
    vm->createViewportForWindow(this, kPopupViewportOptions, vm->getViewportOfWidget(target_.get()), &r);
}

// False, with nothing changed, when the target is gone. Otherwise the popup is inserted and
// settled in the host first, and only the final rect decides between a platform window and staying
// in the root.
bool QVPopupWindow::show(const PopupPlacement& request) {
    QVWidget* target = target_.get();
    if (!target) return false;
    UIContextNestingGuard nesting;
    // The previous focus, following focus redirection a few times.
    QVWidget* f = getFocusedWidget();
    // The limit of four steps also ends a chain of redirections that loops.
    for (int i = 0; f && i < 4; ++i) {
        QVWidget* next = f->getFocusRedirect();
        if (!next || next == f) break;
        f = next;
    }
    // Focus already inside the popup is not remembered, because it could not be returned to after
    // closing.
    if (f && f != this && !isAncestorOf(this, f))
        previousFocus_.set(f);
    else
        previousFocus_.set(nullptr);

    // Lengths below are the host's device pixels, the popup's own from here.
    takeHostScale();
    placement_ = request;
    // A distance in the request is in device pixels already, while defaultDistance still has to be
    // scaled. A requested 0 therefore means the default, if there is one.
    if (placement_.distance == 0 && defaultDistance != 0)
        placement_.distance = getDpi().scaleLength(defaultDistance);
    if (!placement_.limit && defaultLimit) placement_.limit = defaultLimit.get();
    // The DPI these lengths belong to; followDpi rescales from this value.
    targetDpi_ = dpiOf(target);
    QVWidget* R = target->getRoot();
    R->makeCreationScope();
    neutraliseOverrideTransform(false);
    adoptStyleContextOf(target);

    WidgetPoint origin;
    WidgetSize bounds = rootBounds(origin);
    // The result can be ignored: on failure bounds and origin still hold the root's values.
    workAreaBounds(bounds, origin);
    jx::Rect r = placeRect(placement_, this, target, bounds, origin);
    {
        InstantAnimationScope instant;
        // Makes updateRect() return at once while insertion and layout run, so they cannot
        // re-place the popup in the middle of the settle loop.
        placing_ = 1;
        hostWidget()->insertChild(this, 0, nullptr, 0);
        // The first rect was measured before the popup was in the tree with its fonts and styles
        // resolved, so its size may be wrong. Each pass lays the popup out at r and places it
        // again, until two results agree or four passes are done.
        for (int pass = 0; pass < 4; ++pass) {
            setRectInMargins(r);
            resolveFont();
            updateStylesNow();
            layoutWindowTree();
            const jx::Rect next = placeRect(placement_, this, target, bounds, origin);
            if (menuTraceEnabled())
                std::fprintf(stderr, "[menu-trace] popup %p settle pass %d: %d,%d %dx%d -> %d,%d %dx%d\n",
                             static_cast<void*>(this), pass, r.x, r.y, r.width, r.height, next.x, next.y,
                             next.width, next.height);
            if (sameRect(next, r)) break;
            r = next;
        }
        // Needed when the loop runs out of passes: r then holds a newer rect than the one last
        // applied.
        setRectInMargins(r);
    }
    placing_ = 0;
    shown_ = true;
    const bool platform = decidePlatformWindow(r, fitsRoot(r));
    if (menuTraceEnabled())
        std::fprintf(stderr, "[menu-trace] popup %p (%s) SHOW rect %d,%d %dx%d platform %d\n",
                     static_cast<void*>(this), getClassName(), r.x, r.y, r.width, r.height, platform ? 1 : 0);
    if (platform)
        createOwnViewport(r);
    else
        animateShow();
    connectSignals();
    restoreOverrideTransform();
    return true;
}

// The flag may sit on an ancestor whose pass has reached this popup, so the whole parent chain is
// checked.
bool QVPopupWindow::inLayoutPass() const {
    for (const QVWidget* w = this; w; w = w->parent)
        if (w->stateWord & kInLayoutPass) return true;
    return false;
}

// Needs a viewport manager; updateRect calls it only after checking for one. The rect goes from
// root units to screen units and is offset by the target's window: with that window at x 200 and
// an unscaled corner of 50, the popup goes to 250. An unchanged position and size cause no move.
void QVPopupWindow::replacePlatformWindow(const jx::Rect& r) {
    ViewportManager* vm = managerOf();
    Viewport* own = ownViewport();
    Viewport* tv = target_ ? vm->getViewportOfWidget(target_.get()) : nullptr;
    if (!own || !tv) return;
    const WidgetPoint corner = tv->unscalePoint({r.x, r.y});
    const WidgetPoint size = tv->unscalePoint({r.width, r.height});
    const WidgetPoint p{tv->x + corner.x, tv->y + corner.y};
    if (p.x == own->x && p.y == own->y && size.x == own->width && size.y == own->height) return;
    if (menuTraceEnabled())
        std::fprintf(stderr,
                     "[menu-trace] popup %p re-place PLATFORM window to %d,%d %dx%d (rect %d,%d %dx%d)\n",
                     static_cast<void*>(this), p.x, p.y, size.x, size.y, r.x, r.y, r.width, r.height);
    vm->movePlatformWindow(own, p, {size.x, size.y});
}

// Places the popup again from the stored placement, for instance after a DPI change. With platform
// windows it moves at once, whatever animate says.
void QVPopupWindow::updateRect(bool animate) {
    QVWidget* target = target_.get();
    if (!target || placing_) return;
    UIContextNestingGuard nesting;
    // Stopped before the old rect is read, so that a running move does not go on writing rects
    // against the new one.
    WidgetAnimations::abortAnimationsOf(this, WidgetAnimationRect::staticTypeId());
    const jx::Rect old = getRect();
    neutraliseOverrideTransform(true);
    WidgetPoint origin;
    const WidgetSize bounds = rootBounds(origin);
    jx::Rect r = placeRect(placement_, this, target, bounds, origin);
    if (menuTraceEnabled())
        std::fprintf(stderr, "[menu-trace] popup %p updateRect anim %d old %d,%d %dx%d\n",
                     static_cast<void*>(this), animate ? 1 : 0, old.x, old.y, old.width, old.height);
    ViewportManager* vm = managerOf();
    if (vm && vm->isPlatformWindowed()) {
        WidgetSize area;
        WidgetPoint areaOrigin;
        // The placement within the root is only a fallback here; the work area replaces it when
        // the popup may leave its root.
        if (workAreaBounds(area, areaOrigin)) r = placeRect(placement_, this, target, area, areaOrigin);
        if (ownViewport()) {
            replacePlatformWindow(r);
        } else {
            setRectInMargins(r);
            // A popup that started inside the root may have outgrown it or come under another
            // window, so the choice made in show() is repeated.
            if (decidePlatformWindow(r, fitsRoot(r))) {
                // Creating a platform window in the middle of a layout pass would change the tree
                // being laid out, so the work is posted to the run loop. updatePending_ keeps it
                // to one queued task.
                if (!inLayoutPass()) {
                    createOwnViewport(r);
                } else if (!updatePending_) {
                    updatePending_ = 1;
                    // The popup may be deleted before the task runs, so the task holds a weak
                    // pointer and not this.
                    WidgetSafePtrT<QVWidget> self(this);
                    async::RunLoop::current().post([self]() {
                        auto* p = static_cast<QVPopupWindow*>(self.get());
                        if (!p) return;
                        p->updatePending_ = 0;
                        // Runs the whole placement again instead of using the rect from before,
                        // which may be out of date by now.
                        if (!(p->flags & kDying)) p->updateRect(false);
                    });
                }
            }
        }
        restoreOverrideTransform();
        return;
    }
    const bool vertical =
        placement_.alignment == PopupPlacement::kAbove || placement_.alignment == PopupPlacement::kBelow;
    AnimationManager* m = animationManagerIfAny();
    if (!animate || !m || m->instantDepth() > 0) {
        setRectInMargins(r);
    } else {
        // The target's centre line, in the popup's parent's coordinates.
        const jx::Rect t = target->getRectInRoot();
        const WidgetPoint base = parent ? parent->convertToRoot({0, 0}) : WidgetPoint{};
        const int32_t centre = vertical ? t.y - base.y + t.height / 2 : t.x - base.x + t.width / 2;
        const int32_t a = vertical ? old.y : old.x, b = vertical ? r.y : r.x;
        // A popup that changes sides jumps, as sliding would carry it across its target. With a
        // target at y 100 and 20 high the centre is 110; going from y 120 to y 40 crosses it,
        // going from 120 to 130 does not and is animated.
        if (std::min(a, b) < centre && centre < std::max(a, b))
            setRectInMargins(r);
        else
            m->startAnimation(new WidgetAnimationRect(this, old, r), 25, 0.1);
    }
    restoreOverrideTransform();
}

// Brings the stored device-pixel lengths to the target's new DPI: from 96 to 144 a distance of 4
// becomes 6. It does nothing until onScaleChanged has marked the placement, and the mark is
// cleared first, so one change is handled once.
void QVPopupWindow::followDpi() {
    if (!placementDirty_) return;
    placementDirty_ = 0;
    if (!target_) return;
    const uint16_t now = dpiOf(target_.get());
    if (targetDpi_ == 0 || now == 0 || now == targetDpi_) return;
    const uint16_t was = targetDpi_;
    PopupPlacement& p = placement_;
    p.inset = scaleBy(p.inset, now, was);
    p.distance = scaleBy(p.distance, now, was);
    p.crossOffset = scaleBy(p.crossOffset, now, was);
    if (p.maxWidth > 0) p.maxWidth = scaleBy(p.maxWidth, now, was);
    p.width = scaleBy(p.width, now, was);
    p.height = scaleBy(p.height, now, was);
    // kUnset is a marker and not a coordinate; scaling it would turn an unset position into a set
    // one.
    if (p.x != PopupPlacement::kUnset) p.x = scaleBy(p.x, now, was);
    if (p.y != PopupPlacement::kUnset) p.y = scaleBy(p.y, now, was);
    // Stored before updateRect, so a layout started from there finds the DPI up to date and does
    // not scale twice.
    targetDpi_ = now;
    updateRect(false);
}

void QVPopupWindow::layoutChildren(LayoutPassContext& context, bool force, bool underTransform) {
    // Comes before the base layout, so the children are laid out for the new rect.
    followDpi();
    QVBaseWindow::layoutChildren(context, force, underTransform);
}

void QVPopupWindow::onScaleChanged(float oldScale) {
    QVBaseWindow::onScaleChanged(oldScale);
    // Only marks the placement; the lengths are rescaled at the next layout.
    placementDirty_ = 1;
}

void QVPopupWindow::onDie() {
    if (target_) target_->invalidate();
    // Unhooked before the base class runs, so signals sent during its teardown no longer reach the
    // handlers.
    disconnectSignals();
    QVBaseWindow::onDie();
}

void QVPopupWindow::deleteWindow() {
    if (target_) target_->invalidate();
    // Must come before the focus is moved below, or onFocusChanged would see focus going outside
    // and ask for another close.
    disconnectSignals();
    // Moving the focus runs other widgets' handlers, which may delete this popup or its tree. The
    // weak pointer is tested before any member is used again.
    WidgetSafePtrT<QVWidget> self(this);
    // Focus is handed back only if the popup holds it; if it is already elsewhere, it stays there.
    // The remembered widget comes first, then the target.
    if ((flags2 & kContainsFocused) && getFocusedWidget()) {
        QVWidget* back = previousFocus_.get();
        if (!back || back == this || isAncestorOf(this, back)) back = target_.get();
        if (back) setFocusedWidget(back, 256);
    }
    if (self && !isDyingInTree(this)) QVBaseWindow::deleteWindow();
}

namespace {

// The opening or closing effect; false when nothing animates.
bool runPopupAnimation(QVPopupWindow& p, bool opening) {
    AnimationManager* m = animationManagerIfAny();
    if (!m || m->instantDepth() > 0 || (p.settings & QVBaseWindow::kHostedByRoot)) return false;
    const float startScale = p.getStyleNumberByName(kPopupStartScale, 1.0f);
    const float offset = p.getStyleNumberByName(kPopupStartOffset, 0.0f);
    // A missing style value gives 0.1, and a negative one counts as 0.
    const double duration =
        std::max(0.0f, p.getStyleNumberByName(opening ? kPopupOpenDuration : kPopupCloseDuration, 0.1f));
    const bool effect = startScale != 1.0f || offset != 0.0f;
    // Ends an effect that is still running, so that opening and closing do not both write the same
    // properties.
    WidgetAnimations::abortAnimationsOf(&p, WidgetAnimationOpacity::staticTypeId());
    WidgetAnimations::abortAnimationsOf(&p, WidgetAnimationRenderTransform::staticTypeId());
    const int32_t easing = effect ? (opening ? 9 : 4) : 3;
    if (opening)
        m->startAnimation(new WidgetAnimationOpacity(&p, 0.001f, 1.0f, false), easing, duration);
    else
        m->startAnimation(new WidgetAnimationOpacity(&p, p.opacity, 0.001f, true), easing, duration);
    if (!effect) return true;
    RenderTransform end;
    if (QVWidget* t = p.getTarget()) {
        const jx::Rect tr = t->getRectInRoot(), pr = p.getRectInRoot();
        const float w = pr.width > 0 ? float(pr.width) : 1.0f;
        // The horizontal origin is the target's centre as a fraction of the popup's width, so the
        // popup seems to grow out of its target. A target at x 100, 40 wide, under a popup at x
        // 100, 200 wide, gives 20 / 200 = 0.1. A centre beyond the popup is clamped to its edge.
        end.originX = std::clamp((float(tr.x) + float(tr.width) / 2 - float(pr.x)) / w, 0.0f, 1.0f);
        // A popup above its target grows from its bottom edge and one below from its top edge. The
        // sign of the offset follows the same choice, so a positive offset starts the popup nearer
        // to the target.
        const bool aboveTarget = pr.y + pr.height / 2 < tr.y + tr.height / 2;
        end.originY = aboveTarget ? 1.0f : 0.0f;
        RenderTransform start = end;
        start.scale = startScale;
        start.translateY = (aboveTarget ? 1.0f : -1.0f) * offset * p.scale;
        p.setOpacityAsLayer(true);
        m->startAnimation(opening ? new WidgetAnimationRenderTransform(&p, start, end, false)
                                  : new WidgetAnimationRenderTransform(&p, end, start, false),
                          easing, duration);
    }
    return true;
}

} // namespace

bool QVPopupWindow::animateShow() {
    return runPopupAnimation(*this, true);
}

bool QVPopupWindow::animateHide() {
    return runPopupAnimation(*this, false);
}

} // namespace qv
