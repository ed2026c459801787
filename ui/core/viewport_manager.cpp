// The viewport pool, owner tree and stacking order, creation of viewports
// for windows, destruction, point lookup and the platform window services.
#include "ui/core/viewport_manager.h"
#include "ui/core/window_closer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/animation_manager.h"
#include "base/message_queue.h"
#include "base/wake_up.h"
#include "ui/core/core.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/viewport_root.h"
#include "ui/core/widget_animation.h"
#include "ui/core/widget_context.h"

namespace qv {

namespace {
// Halves move away from zero on both sides, so 2.5 becomes 3 and -2.5 becomes -3. Truncation or a
// plain floor(v + 0.5) would treat coordinates left of or above the origin differently from those
// right of or below it.
int32_t roundHalfAway(double v) {
    return int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Frame pixels per platform pixel: 1 unless both sizes are at least 1.
double frameRatio(const Viewport& v) {
    // The test also keeps an unset or zero width out of the division. Only widths are compared;
    // the one ratio serves both axes.
    return (v.frameWidth >= 1 && v.width >= 1) ? double(v.frameWidth) / double(v.width) : 1.0;
}

// Keeps the context's nesting count raised for a scope.
struct NestingGuard {
    WidgetContext* ctx;
    explicit NestingGuard(WidgetContext* c) : ctx(c) {
        // The context may be null; the guard then does nothing. Raising and lowering are paired
        // through the scope, so an early return can't leave the count raised.
        if (ctx) ++ctx->nestingCount;
    }
    ~NestingGuard() {
        if (ctx) --ctx->nestingCount;
    }
};
} // namespace

// ---- Viewport ----

Viewport::Viewport() {
    reset(nullptr);
}

// Puts the record back to its unused state. It drops the root pointer without deleting it, so
// whoever owns the root must delete it first, as releaseViewportRecord does. The parameter hides
// the member of the same name, which is why the owning UI context is reached through this->.
void Viewport::reset(WidgetContext* context) {
    // The id is the record's index in the manager's arrays and must survive the assignment of a
    // fresh base part.
    const uint16_t keepId = id;
    UIContext* const keepOwner = this->context;
    static_cast<BackendViewport&>(*this) = BackendViewport();
    id = keepId;
    // The UI context that owns the record stays with it.
    this->context = keepOwner;
    x = y = width = height = kUnsetPosition;
    lookupKey = 0;
    widgetContext = context;
    // 0xFFFF stands for no layer; releaseViewportRecord hands a layer back only when it finds
    // another value.
    layer = 0xFFFF;
    frameWidth = frameHeight = kUnsetPosition;
    monitorScale = contentScale = 1.0f;
    repaintTime = 0;
    zStamp = -1;
    root = nullptr;
    clearColor = 0xff000000u;
    for (int16_t& i : insets) i = 0;
    stateBits = options = 0;
    platformCreated = needsRepaint = false;
    repaintBits = 0;
    moving = resizing = closing = closeRequested = false;
    visible = true;
    focusAway = false;
    zoom = 1.0f;
    painted = false;
    settledFrames = 0;
    lastPaintFrame = 0;
}

uint16_t Viewport::effectiveDpi(const Viewport& v) {
    float s = v.monitorScale * v.contentScale * v.zoom;
    // Written as a negated comparison so that a NaN scale also lands on the lower limit. That
    // limit gives 0.75, which rounds to 1.
    if (!(s >= 1.0f / 128.0f)) s = 1.0f / 128.0f;
    if (s > 128.0f) s = 128.0f;
    double d = std::round(double(s) * 96.0);
    if (d < 1) d = 1;
    if (d > 0x3000) d = 0x3000;
    return static_cast<uint16_t>(d);
}

// The frame less its insets, held as left, top, right, bottom. A frame of 800x600 with insets 8,
// 30, 8, 8 gives 8,30 784x562. Unset sizes and insets larger than the frame end as an empty
// rectangle, not a negative one.
jx::Rect Viewport::clientRect() const {
    const int32_t fw = std::max(frameWidth, 0), fh = std::max(frameHeight, 0);
    return {insets[0], insets[1], std::max(fw - insets[2] - insets[0], 0),
            std::max(fh - insets[3] - insets[1], 0)};
}

// Frame pixels to platform pixels. With a frame 1500 wide on a platform width of 1000, x = 300
// becomes 200. The point comes back unchanged when either width is below 1 or both are equal.
WidgetPoint Viewport::unscalePoint(WidgetPoint p) const {
    if (frameWidth < 1 || width < 1 || frameWidth == width) return p;
    const double r = double(width) / double(frameWidth);
    return {roundHalfAway(p.x * r), roundHalfAway(p.y * r)};
}

// The opposite direction of unscalePoint. Both round to whole pixels, so a point sent there and
// back may differ by a pixel.
WidgetPoint Viewport::scalePoint(WidgetPoint p) const {
    const double r = frameRatio(*this);
    if (r == 1.0) return p;
    return {roundHalfAway(p.x * r), roundHalfAway(p.y * r)};
}

// Copies the current state into the fields of the base part and returns the record as that base.
// It is called at the point of a backend call, so the backend reads fresh values. The scale handed
// over leaves out the zoom, which effectiveDpi does include.
BackendViewport* Viewport::forBackend() {
    framebufferWidth = frameWidth;
    framebufferHeight = frameHeight;
    scale = monitorScale * contentScale;
    beingMoved = moving;
    beingResized = resizing;
    hasRoot = root != nullptr;
    return this;
}

// ---- pool and tree ----

ViewportManager::ViewportManager(WidgetContext* context) : context_(context) {
    // dense_ is a permutation of the ids: the first used_ entries are in use, the rest are free.
    // position_ is its inverse for the used ids and kNone for the free ones. The id is set before
    // reset, which preserves it.
    for (uint16_t i = 0; i < kCapacity; ++i) {
        dense_[i] = i;
        position_[i] = kNone;
        records_[i].id = i;
        records_[i].reset(context);
    }
    takeSlot(); // slot 0: the root of the owner tree
}

// Deletes the roots and makes no backend call; taking down platform windows is the work of
// destroyAll and destroyViewport. Slot 0 has no root, so the loop starts at 1.
ViewportManager::~ViewportManager() {
    for (uint16_t i = 1; i < used_; ++i) {
        Viewport& v = records_[dense_[i]];
        delete v.root;
        v.root = nullptr;
    }
}

// Slot 0 was taken in the constructor and needs the new context written in; viewports created
// later get it from context_ when their record is reset.
void ViewportManager::bindContext(WidgetContext* context) {
    context_ = context;
    records_[0].widgetContext = context;
}

// Takes the first free entry of dense_. With used_ at 3 and dense_[3] holding 7, id 7 gets
// position 3 and used_ becomes 4. The slot comes back with an empty Link, so the caller still has
// to put it into the tree. Returns kNone when the pool is full.
uint16_t ViewportManager::takeSlot() {
    if (used_ >= kCapacity) return kNone;
    const uint16_t id = dense_[used_];
    position_[id] = used_++;
    links_[id] = Link();
    return id;
}

// Constant-time removal: the last used id moves into the gap. With 0, 4, 2, 7 in use, freeing 4
// leaves 0, 7, 2 in use and 4 as the next free one. The order of dense_ changes, so a loop over it
// can't simply go on after a slot is freed. The tree is not touched; unlink first.
void ViewportManager::freeSlot(uint16_t id) {
    const uint16_t pos = position_[id];
    if (pos == kNone) return;
    const uint16_t last = uint16_t(used_ - 1);
    const uint16_t lastId = dense_[last];
    dense_[pos] = lastId;
    position_[lastId] = pos;
    dense_[last] = id;
    // Must come after the write to position_[lastId]: when the freed id is itself the last one,
    // both lines write the same entry and the slot has to end up free.
    position_[id] = kNone;
    --used_;
}

// Checks the address range before anything else and reads nothing through the pointer, so a
// pointer kept from a destroyed viewport can be tested. If the slot was taken again since, it
// counts as live. Slot 0, the root of the tree, is not a viewport and gives false.
bool ViewportManager::isLive(const Viewport* v) const {
    if (!v || v < records_ || v >= records_ + kCapacity) return false;
    const uint16_t id = uint16_t(v - records_);
    return id != 0 && position_[id] != kNone;
}

// The slot must not be linked anywhere at this point; old neighbours would keep pointing at it.
// Siblings run from the bottom of the stack to the top, so first means lowest.
void ViewportManager::linkFirst(uint16_t id, uint16_t parent) {
    Link& l = links_[id];
    Link& p = links_[parent];
    l.parent = parent;
    l.prev = kNone;
    l.next = p.firstChild;
    if (p.firstChild != kNone)
        links_[p.firstChild].prev = id;
    else
        p.lastChild = id;
    p.firstChild = id;
    ++p.childCount;
}

// The mirror of linkFirst, with the same precondition; last means topmost among the siblings.
void ViewportManager::linkLast(uint16_t id, uint16_t parent) {
    Link& l = links_[id];
    Link& p = links_[parent];
    l.parent = parent;
    l.next = kNone;
    l.prev = p.lastChild;
    if (p.lastChild != kNone)
        links_[p.lastChild].next = id;
    else
        p.firstChild = id;
    p.lastChild = id;
    ++p.childCount;
}

// Does nothing for a slot without a parent, so a second call is harmless. The slot's own children
// stay linked to it.
void ViewportManager::unlinkSlot(uint16_t id) {
    Link& l = links_[id];
    if (l.parent == kNone) return;
    Link& p = links_[l.parent];
    if (l.prev != kNone)
        links_[l.prev].next = l.next;
    else
        p.firstChild = l.next;
    if (l.next != kNone)
        links_[l.next].prev = l.prev;
    else
        p.lastChild = l.prev;
    --p.childCount;
    l.parent = l.next = l.prev = kNone;
}

// Climbs the owner links up to slot 0, which has no parent. A slot is not its own descendant.
bool ViewportManager::isDescendant(uint16_t id, uint16_t ancestor) const {
    for (uint16_t p = links_[id].parent; p != kNone; p = links_[p].parent)
        if (p == ancestor) return true;
    return false;
}

// Has to be repeated whenever the frame size or the insets change, since the root holds its own
// copy of the rectangle.
void ViewportManager::sizeRoot(Viewport* v) {
    if (v->root) v->root->setRect(v->clientRect());
}

// Gives a viewport with a root but no platform window: platformCreated stays false, so destruction
// skips the backend for it. It goes straight under slot 0, without an owner, and returns null when
// the pool is full.
Viewport* ViewportManager::allocateViewport() {
    const uint16_t id = takeSlot();
    if (id == kNone) return nullptr;
    Viewport* v = &records_[id];
    v->reset(context_);
    linkLast(id, 0);
    v->root = new QVViewportRoot(v);
    sizeRoot(v);
    return v;
}

// Checks the range, not whether the slot is in use. The record of a free slot can come back, so
// callers that need a live one have to test it with isLive.
Viewport* ViewportManager::getViewportById(uint16_t id) {
    return (id >= 1 && id < kCapacity) ? &records_[id] : nullptr;
}

QVViewportRoot* ViewportManager::getActiveRoot() {
    Viewport* v = getActiveViewport();
    return v ? v->root : nullptr;
}

// The old viewport's mark is cleared before activeId_ changes and the new one's set after it. This
// is a different notion from the focused viewport: closing the active viewport asks the program to
// quit.
void ViewportManager::setActiveViewport(uint16_t id) {
    if (id == activeId_) return;
    if (Viewport* old = getActiveViewport()) old->active = 0;
    activeId_ = id;
    if (Viewport* now = getActiveViewport()) now->active = 1;
}

// Null also when the parent is slot 0, which means the viewport has no owner.
Viewport* ViewportManager::getOwnerViewport(Viewport* v) {
    if (!isLive(v)) return nullptr;
    const uint16_t p = links_[v->id].parent;
    return (p >= 1 && p != kNone) ? &records_[p] : nullptr;
}

// Climbs to the topmost widget. A viewport root knows its viewport directly; any other top widget
// is looked for among the roots of the viewports in use.
Viewport* ViewportManager::getViewportOfWidget(const QVWidget* widget) {
    if (!widget) return nullptr;
    const QVWidget* top = widget;
    while (top->parent) top = top->parent;
    if (const auto* r = jx::typedObjectCast<const QVViewportRoot>(top)) return r->viewport;
    for (uint16_t i = 1; i < used_; ++i)
        if (records_[dense_[i]].root == top) return &records_[dense_[i]];
    return nullptr;
}

Viewport* ViewportManager::findViewportByWindow(int32_t key) {
    for (uint16_t i = 1; i < used_; ++i)
        if (records_[dense_[i]].lookupKey == key) return &records_[dense_[i]];
    return nullptr;
}

Viewport* ViewportManager::findMovingViewport() {
    for (uint16_t i = 1; i < used_; ++i) {
        Viewport& v = records_[dense_[i]];
        if (v.moving || v.resizing) return &v;
    }
    return nullptr;
}

// Appends the whole subtree below id, without id itself, each owner before the viewports it owns
// and siblings from bottom to top. The output array needs room for kCapacity entries, and n must
// be set by the caller.
void ViewportManager::walk(uint16_t id, uint16_t* out, int32_t& n) const {
    for (uint16_t c = links_[id].firstChild; c != kNone; c = links_[c].next) {
        out[n++] = c;
        walk(c, out, n);
    }
}

// Bottom to top. With the flag set it is the plain tree order; otherwise the stay-on-top viewports
// are taken out of the tree order and placed above the rest.
int32_t ViewportManager::listInZOrder(uint16_t* out, bool includeStayOnTopInPlace) {
    uint16_t order[kCapacity];
    int32_t n = 0;
    walk(0, order, n);
    if (includeStayOnTopInPlace) {
        std::copy(order, order + n, out);
        return n;
    }
    int32_t head = 0, tail = n;
    // Fills the array from both ends. For A, B, C, D with B and D on top, stamped 9 and 5, the
    // loop leaves A, C, D, B. The tail comes out in reverse tree order, so it is then sorted by
    // stamp: D with 5 below B with 9.
    for (int32_t i = 0; i < n; ++i) {
        if (records_[order[i]].flags & Viewport::kStayOnTop)
            out[--tail] = order[i];
        else
            out[head++] = order[i];
    }
    std::stable_sort(out + tail, out + n,
                     [&](uint16_t a, uint16_t b) { return records_[a].zStamp < records_[b].zStamp; });
    return n;
}

// ---- stacking ----

bool ViewportManager::stacksAbove(uint16_t a, uint16_t b) const {
    // kNone ranks below everything. Between two slots the stay-on-top flag decides first and the
    // stamp after it; with equal stamps neither is above the other.
    if (b == kNone) return true;
    if (a == kNone) return false;
    const bool ta = records_[a].flags & Viewport::kStayOnTop, tb = records_[b].flags & Viewport::kStayOnTop;
    if (ta != tb) return ta;
    return records_[a].zStamp > records_[b].zStamp;
}

// Moves a slot to its place among its siblings after its stamp changed. With siblings stamped 2, 5
// and 9, a slot stamped 7 goes between 5 and 9. Its own subtree moves along, as only the slot's
// links change.
void ViewportManager::restack(uint16_t id) {
    if (id == 0 || id >= kCapacity || position_[id] == kNone) return;
    const uint16_t parent = links_[id].parent;
    if (parent == kNone) return;
    // Taken out first, so that the scan doesn't compare the slot with itself. This clears the
    // parent link, which is why the parent was read before.
    unlinkSlot(id);
    // After the last sibling that it does not stack below.
    uint16_t after = kNone;
    for (uint16_t c = links_[parent].firstChild; c != kNone; c = links_[c].next)
        if (!stacksAbove(c, id)) after = c;
    // Each sibling stacks above it, or there is none: it becomes the lowest.
    if (after == kNone) {
        linkFirst(id, parent);
        return;
    }
    Link& l = links_[id];
    Link& p = links_[parent];
    l.parent = parent;
    l.prev = after;
    l.next = links_[after].next;
    if (l.next != kNone)
        links_[l.next].prev = id;
    else
        p.lastChild = id;
    links_[after].next = id;
    ++p.childCount;
}

// Listeners are told after the whole owner chain has its new stamps, so they see the finished
// order.
void ViewportManager::bringToFront(Viewport* v) {
    if (!isLive(v)) return;
    raiseChain(v);
    if (context_) context_->viewportRaised.emit(v);
}

// Owners are stamped first, so an owned viewport ends above its owner. With the counter at 10, the
// owner gets 11 and the viewport 12.
void ViewportManager::raiseChain(Viewport* v) {
    if (Viewport* owner = getOwnerViewport(v)) raiseChain(owner);
    v->zStamp = ++zCounter;
    restack(v->id);
}

// ---- creation ----

Viewport* ViewportManager::createViewportForWindow(QVWidget* window, uint32_t flags, Viewport* owner,
                                                   const jx::Rect* rect) {
    // Held until return, and so also around the recursive calls for owned windows at the end.
    NestingGuard guard(context_);
    const uint16_t id = takeSlot();
    // Both failures return null; a slot taken for a null window goes back to the pool.
    if (id == kNone || !window) {
        if (id != kNone) freeSlot(id);
        return nullptr;
    }
    Viewport* v = &records_[id];
    v->reset(context_);
    v->root = new QVViewportRoot(v);
    sizeRoot(v);
    linkFirst(id, isLive(owner) ? owner->id : 0);
    // A provisional place with the unset stamp of -1; the real one follows once the window is
    // hosted and the owner has been raised.
    restack(id);
    // destroyLinkedViewports goes by this mark when it decides whether to call the backend.
    v->platformCreated = true;
    // Animations started while the window is placed, hosted and settled
    // finish at once: the platform window shows it in its final look.
    std::optional<InstantAnimationScope> instant(std::in_place);

    // The tear-off of a window being dragged follows the pointer.
    const bool follow = context_ && context_->pointerState.pressed[1] && context_->captured &&
                        (window->flags2 & QVWidget::kContainsCaptured);

    // Placement.
    const jx::Rect windowInRoot = window->getRectInRoot();
    // A window inside another viewport appears where it was on screen. The rectangle is in the
    // parent root's pixels: the frame size takes it as it is, while position and size on the
    // platform are converted. With the parent at x = 100 and a frame of 1500 on a width of 1000, a
    // window at 300, 600 wide, gets x = 300, width 400 and frame width 600.
    if (window->parent) {
        Viewport* pv = getViewportOfWidget(window->parent);
        if (pv) {
            const jx::Rect r = rect ? *rect : windowInRoot;
            v->frameWidth = r.width;
            v->frameHeight = r.height;
            const WidgetPoint corner = pv->unscalePoint({r.x, r.y});
            v->x = pv->x + corner.x;
            v->y = pv->y + corner.y;
            const WidgetPoint size = pv->unscalePoint({r.width, r.height});
            v->width = size.x;
            v->height = size.y;
            v->monitorScale = pv->monitorScale;
            v->contentScale = pv->contentScale;
        }
    } else {
        // Without a parent there is no place to derive, so x and y stay unset and rect is not
        // used. The scales come from the active viewport, if there is one.
        if (Viewport* active = getActiveViewport()) {
            v->monitorScale = active->monitorScale;
            v->contentScale = active->contentScale;
        }
        if (window->getRect().width > 0 && window->getRect().height > 0) {
            // The window's pixels are its monitor's, as the frame's are (the
            // platform window works at the monitor's DPI, the one the scale
            // comes from): the platform size is the frame's.
            v->frameWidth = window->getRect().width;
            v->frameHeight = window->getRect().height;
            v->width = v->frameWidth;
            v->height = v->frameHeight;
        }
    }
    // The root was sized from an unset frame when it was made; it needs the real size before the
    // window is inserted.
    sizeRoot(v);
    WidgetAnimations::finishAnimationsOf(window);

    // Hosting.
    auto* baseWindow = jx::typedObjectCast<QVBaseWindow>(window);
    // The placement above depends on the parent link, so the window leaves its parent only now.
    if (window->parent) window->parent->removeChild(window, 0);
    if (baseWindow) {
        v->root->insertChild(window, 0, nullptr, 0);
        // A window that follows the pointer goes into a platform move further down, in place of
        // being maximised.
        if (follow) baseWindow->setSetting(QVBaseWindow::kMaximised, false);
        v->root->setActiveWindow(baseWindow);
    } else {
        // A plain widget has no window frame of its own: it fills the root's content and is tied
        // to all four sides.
        window->setRect(v->root->getContentRect());
        window->setGravity(QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop |
                           QVWidget::kGravityBottom);
        v->root->insertChild(window, 0, nullptr, 0);
    }
    if (follow && context_) {
        // The pointer and the press are now the new root's. The drag origin
        // is the captured widget's own position, which moving its window
        // leaves as it was.
        context_->pressPositionInRoot.x -= windowInRoot.x;
        context_->pressPositionInRoot.y -= windowInRoot.y;
        context_->pointerPositionInRoot.x -= windowInRoot.x;
        context_->pointerPositionInRoot.y -= windowInRoot.y;
    }

    // The owner goes first, so the stamp the new viewport gets next is higher than the owner's.
    if (isLive(owner)) bringToFront(owner);
    v->zStamp = ++zCounter;
    restack(id);
    v->flags = flags | ((baseWindow && baseWindow->hasSetting(QVBaseWindow::kStayOnTop))
                            ? uint32_t(Viewport::kStayOnTop)
                            : 0u);

    if (backend_) {
        backend_->createViewport(v->forBackend(), isLive(owner) ? owner->forBackend() : nullptr);
        if (v->options) backend_->setViewportFrameOption(v, v->options);
    }
    invalidateViewport(v);
    if (baseWindow) {
        if (backend_) backend_->setViewportTitle(v, std::string(baseWindow->getText().sv()).c_str());
        v->root->syncWindowSettings();
    }

    // Settle before showing: due messages and animation steps first, so
    // what they change is laid out and styled too.
    WidgetSafePtrT<QVWidget> alive(window);
    // Message handlers and animation steps can run code that deletes the window or destroys this
    // viewport. The safe pointer and the checks that follow exist for that.
    if (MessageQueue* queue = currentMessageQueue()) queue->processMessages();
    if (AnimationManager* animations = animationManagerIfAny()) animations->update();
    if (context_ && context_->kineticScrollPool) context_->kineticScrollPool->update(context_->frameDelta());
    // From here on the viewport must be known to exist. The window alone may be gone; then the
    // viewport is still shown, but the steps for a hosted window are skipped.
    if (!isLive(v) || !v->root) return nullptr;
    if (!alive) baseWindow = nullptr;
    QVWidget::settleBeforeShow(v->root, nullptr, false);
    v->root->resolveStyle();
    v->root->layoutWindowTree();
    // Ends the instant mode once layout is done, so animations started from showing onwards run at
    // their normal pace.
    instant.reset();
    if (isMenuTraceEnabled())
        std::fprintf(stderr, "[menu-trace] viewport vp%d settled before show: %d,%d %dx%d (fb %dx%d)\n",
                     v->id, v->x, v->y, v->width, v->height, v->frameWidth, v->frameHeight);
    if (backend_) backend_->showViewport(v->forBackend(), true);

    if (baseWindow) {
        if (follow && context_) {
            v->moving = true;
            // The pointer is relative to the root; adding the root's corner makes it relative to
            // the frame, and unscalePoint turns that into the platform pixels the backend works
            // in.
            const WidgetPoint p = v->unscalePoint({context_->pointerPositionInRoot.x + v->root->getRect().x,
                                                   context_->pointerPositionInRoot.y + v->root->getRect().y});
            if (backend_) backend_->beginWindowMove(v->forBackend(), p.x, p.y);
            v->root->invalidate();
        } else if (baseWindow->hasSetting(QVBaseWindow::kMaximised)) {
            setPlatformWindowState(v, 2);
        }
        // Owned windows with platform windows of their own.
        std::vector<QVBaseWindow*> owned;
        // Collected before any is handled: creating a viewport takes the window out of its parent,
        // and the list being walked should not change underneath.
        forEachOwnedWindow(baseWindow, [&owned](QVBaseWindow* w) { owned.push_back(w); });
        for (QVBaseWindow* w : owned) {
            if (w->viewportId != QVBaseWindow::kNoViewport) continue;
            if (!w->hasSetting(QVBaseWindow::kOwnPlatformWindow) || w->hasSetting(QVBaseWindow::kDocked))
                continue;
            // A window that lies inside this one moved along with it, and one being deleted must
            // not get a new viewport.
            if (QVWidget::isAncestorOf(baseWindow, w) || QVWidget::isDyingInTree(w)) continue;
            createViewportForWindow(w, w->hasSetting(QVBaseWindow::kStayOnTop) ? 19 : 3, v, nullptr);
        }
    }
    return v;
}

// ---- destruction ----

void ViewportManager::markForClose(Viewport* v) {
    // Only marks; destroyRequested does the destruction later, so this can be called while the
    // viewport is still in use.
    if (!isLive(v)) return;
    // A sleeping UI thread must come round to sweep (or quit) soon.
    requestWakeUp();
    // The active viewport isn't closed on its own: the program is asked to quit.
    if (v->id == activeId_) {
        if (context_) context_->quitRequested = true;
        return;
    }
    v->closeRequested = true;
    // Everything owned below closes too. walk leaves out the starting slot, which is why that one
    // is marked separately.
    uint16_t below[kCapacity];
    int32_t n = 0;
    walk(v->id, below, n);
    for (int32_t i = 0; i < n; ++i) records_[below[i]].closeRequested = true;
}

// Works in two steps: the platform windows of the whole owner subtree go first, then this one
// record. The owned records survive, move up to the next owner and close at a later pass of
// destroyRequested. The active viewport leads to a quit request instead.
void ViewportManager::destroyViewport(Viewport* v) {
    if (!isLive(v)) return;
    if (v->id == activeId_) {
        if (context_) context_->quitRequested = true;
        requestWakeUp();
        return;
    }
    destroyLinkedViewports(v);
    unlinkViewport(v);
}

// Recurses before handling the viewport itself, so owned platform windows go before their owner's.
// Clearing platformCreated makes a repeated call harmless, which destroyAll relies on. Records and
// roots are left in place.
void ViewportManager::destroyLinkedViewports(Viewport* v) {
    if (!backend_ || !isLive(v)) return;
    for (uint16_t c = links_[v->id].firstChild; c != kNone; c = links_[c].next)
        destroyLinkedViewports(&records_[c]);
    if (v->platformCreated) {
        backend_->destroyViewport(v->forBackend());
        v->platformCreated = false;
    }
}

void ViewportManager::unlinkViewport(Viewport* v) {
    if (!isLive(v)) return;
    // Queued events refer to the viewport by pointer, and the slot may be reused, so they have to
    // go before the record does.
    if (context_ && context_->core) context_->core->removeViewportEvents(v);
    if (context_ && context_->inputViewport == v) context_->inputViewport = nullptr;
    // Clears the record but keeps its id, and the links live in an array of their own. The lines
    // below still need both.
    releaseViewportRecord(v);
    if (activeId_ == v->id) activeId_ = kNone;
    // The owned viewports go to this viewport's own owner, in their order,
    // and close at the next sweep: their platform windows are gone.
    const uint16_t owner = links_[v->id].parent;
    // Takes the first child until none is left, since every round changes the list. Rising stamps
    // keep the children's order: stamps 4 and 6 become, say, 21 and 22.
    while (links_[v->id].firstChild != kNone) {
        const uint16_t c = links_[v->id].firstChild;
        unlinkSlot(c);
        linkLast(c, owner);
        records_[c].zStamp = ++zCounter;
        records_[c].closeRequested = true;
        restack(c);
    }
    // freeSlot doesn't touch the tree, so the slot has to leave it first.
    unlinkSlot(v->id);
    freeSlot(v->id);
}

// Everything that refers to the viewport lets go of it while the root still exists; then the root
// is deleted. The layer is returned before reset, which would wipe its number.
void ViewportManager::releaseViewportRecord(Viewport* v) {
    if (context_) {
        context_->service().forgetViewport(v);
        if (context_->windowCloser) context_->windowCloser->forgetViewport(v);
    }
    delete v->root;
    v->root = nullptr;
    if (context_ && v->layer != 0xFFFF) context_->service().releaseLayer(v->layer);
    v->reset(context_);
    if (focusedViewport_ == v) focusedViewport_ = nullptr;
    // Runs after the focused pointer was cleared, so the value taken over can't be this viewport.
    if (announcedFocusedViewport == v) announcedFocusedViewport = focusedViewport_;
}

// Unlike destroyViewport this includes the active viewport. The platform windows all go in a first
// pass; the second releases the records without freeing slots, so the loop's order stays fixed.
// The pool is then rebuilt as the constructor leaves it, with slot 0 taken.
void ViewportManager::destroyAll() {
    for (uint16_t i = 1; i < used_; ++i) {
        Viewport& v = records_[dense_[i]];
        if (v.platformCreated) destroyLinkedViewports(&v);
    }
    for (uint16_t i = 1; i < used_; ++i) {
        Viewport& v = records_[dense_[i]];
        if (context_ && context_->core) context_->core->removeViewportEvents(&v);
        releaseViewportRecord(&v);
    }
    for (uint16_t i = 0; i < kCapacity; ++i) {
        dense_[i] = i;
        position_[i] = kNone;
        links_[i] = Link();
    }
    used_ = 0;
    takeSlot();
    activeId_ = kNone;
    focusedViewport_ = nullptr;
    announcedFocusedViewport = nullptr;
}

// Starts over after each destruction, because freeing a slot reorders dense_ and the owned
// viewports of the destroyed one have just been marked. Every round frees one slot, so it ends.
void ViewportManager::destroyRequested() {
    for (bool again = true; again;) {
        again = false;
        for (uint16_t i = 1; i < used_; ++i) {
            Viewport& v = records_[dense_[i]];
            // destroyViewport would leave the active viewport standing with its mark set, and this
            // loop would not end.
            if (v.closeRequested && v.id != activeId_) {
                destroyViewport(&v);
                again = true;
                break;
            }
        }
    }
}

// ---- focus ----

void ViewportManager::loseInputState(Viewport* v) {
    // Also runs for a viewport that isn't the focused one, when its loss is reported after
    // another's gain.
    v->focusAway = true;
    if (!context_) return;
    QVWidget* focused = context_->focused;
    const bool inside = focused && v->root && QVWidget::isAncestorOf(v->root, focused);
    // Remembered before the focus is taken away, so that setFocusedViewport can give it back when
    // the viewport gains focus again.
    if (inside) v->root->lastFocusedWidget.set(focused);
    if (Core* core = context_->core) {
        core->postReleaseHeldKeys(v);
        core->postViewportLeave(v);
        core->postViewportDeactivated(v);
    }
    // The focus is read anew, as the calls to the Core may have changed it. Focus that lies in
    // another viewport is left alone.
    if (inside && context_->focused && v->root && QVWidget::isAncestorOf(v->root, context_->focused))
        QVWidget::setFocusedWidget(nullptr, 0);
}

void ViewportManager::setFocusedViewport(Viewport* v, bool gained) {
    // Copes with either order of platform reports. If the new viewport's gain comes first, the old
    // one loses its input state there; its own loss report then repeats the clean-up but emits no
    // signal, since it is no longer the focused one.
    if (!isLive(v)) return;
    if (context_) context_->service().closeTooltip();
    if (gained) {
        v->focusAway = false;
        // A repeated gain neither raises the viewport again nor emits the signal.
        if (focusedViewport_ == v) return;
        Viewport* previous = focusedViewport_;
        if (focusedViewport_) loseInputState(focusedViewport_);
        focusedViewport_ = v;
        bringToFront(v);
        if (v->root)
            if (QVWidget* w = v->root->lastFocusedWidget.get()) QVWidget::setFocusedWidget(w, 1);
        // Restoring the widget focus can run handlers that move the focus elsewhere; the signal
        // goes out only if this viewport still has it. The previous viewport may be null.
        if (context_ && focusedViewport_ == v) context_->activeViewportChanged.emit(v, previous);
    } else {
        loseInputState(v);
        if (focusedViewport_ == v) {
            focusedViewport_ = nullptr;
            if (context_) context_->activeViewportChanged.emit(nullptr, v);
        }
    }
}

// ---- repaint ----

void ViewportManager::invalidateViewport(Viewport* v) {
    // Two marks are needed: one tells which viewport to paint, the other tells the context that
    // there is something to paint.
    if (!isLive(v)) return;
    v->needsRepaint = true;
    if (context_) context_->repaintRequested = true;
}

void ViewportManager::invalidateAll() {
    forEach([](Viewport& v) { v.needsRepaint = true; });
    if (context_) context_->repaintRequested = true;
}

// ---- point lookup ----

Viewport* ViewportManager::viewportAtScreenPoint(WidgetPoint p) {
    // Null when the Core's flags don't offer point lookup, even if a viewport lies at the point.
    // Another flag chooses between asking the backend and searching the records here.
    if (!backend_) return nullptr;
    Core* core = context_ ? context_->core : nullptr;
    const uint32_t word = core ? core->flagWord : 0;
    if (!(word & Core::kFlagPointLookup)) return nullptr;
    if (word & Core::kFlagBackendLookup) {
        BackendViewport* b = backend_->findViewportAt(nullptr, p.x, p.y);
        // The backend's answer is matched against the viewports in use rather than cast, so a null
        // or unknown pointer gives null.
        for (uint16_t i = 1; i < used_; ++i)
            if (static_cast<BackendViewport*>(&records_[dense_[i]]) == b) return &records_[dense_[i]];
        return nullptr;
    }
    return findViewportAtPoint(p);
}

Viewport* ViewportManager::findViewportAtPoint(WidgetPoint p) {
    uint16_t order[kCapacity];
    int32_t n = 0;
    walk(0, order, n);
    Viewport* result = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        Viewport& v = records_[order[i]];
        // A viewport being moved or resized is passed over, which lets a drag find what lies
        // beneath the window under the pointer.
        if (!v.root || (v.flags & Viewport::kNoPointLookup) || v.moving || v.resizing) continue;
        WidgetPoint q{p.x - v.x, p.y - v.y};
        // From platform to frame pixels, as the root's rectangle is in those. With the viewport at
        // x = 100 and a frame of 1500 on a width of 1000, screen x = 300 is 200 from the edge and
        // 300 in the frame.
        if (v.width != v.frameWidth || v.height != v.frameHeight) {
            const double r = frameRatio(v);
            q = {roundHalfAway(q.x * r), roundHalfAway(q.y * r)};
        }
        const jx::Rect& rr = v.root->getRect();
        if (q.x < rr.x || q.y < rr.y || q.x >= rr.x + rr.width || q.y >= rr.y + rr.height) continue;
        // An owned viewport wins over its owner whatever their stamps are; viewports that aren't
        // related this way are decided by stacksAbove.
        if (!result || isDescendant(v.id, result->id)) {
            result = &v;
            continue;
        }
        if (isDescendant(result->id, v.id)) continue;
        if (stacksAbove(v.id, result->id)) result = &v;
    }
    return result;
}

// The work area as x, y, width, height in platform pixels, converted to frame pixels and shifted
// by the root's corner. Empty without a backend or when it reports no area.
jx::Rect ViewportManager::getScreenRectFor(Viewport* v) {
    if (!backend_ || !isLive(v)) return {};
    int32_t area[4] = {0, 0, 0, 0};
    backend_->getWorkArea(v->forBackend(), area);
    if (area[2] <= 0 || area[3] <= 0) return {};
    const double r = (v->frameWidth > 0 && v->width > 0) ? double(v->frameWidth) / v->width : 1.0;
    // Left and top round down, right and bottom round up, so the result covers the whole area. At
    // a ratio of 1.5, a bottom edge of 701 gives 1051.5 and becomes 1052.
    const int32_t left = int32_t(std::floor(area[0] * r)), top = int32_t(std::floor(area[1] * r));
    const int32_t right = int32_t(std::ceil((area[0] + area[2]) * r));
    const int32_t bottom = int32_t(std::ceil((area[1] + area[3]) * r));
    const jx::Rect& rr = v->root ? v->root->getRect() : jx::Rect{};
    return {left - rr.x, top - rr.y, right - left, bottom - top};
}

// ---- platform window services ----

int32_t ViewportManager::getPlatformWindowState(Viewport* v) {
    return (v && backend_) ? backend_->getWindowMode(v->forBackend()) : 0;
}
void ViewportManager::setPlatformWindowState(Viewport* v, int32_t state) {
    if (v && backend_) backend_->setWindowMode(v->forBackend(), state);
}
void ViewportManager::toggleMaximize(Viewport* v) {
    // State 2 goes to 0 and any other state goes to 2.
    if (v && backend_) setPlatformWindowState(v, getPlatformWindowState(v) == 2 ? 0 : 2);
}
WidgetPoint ViewportManager::getPlatformWindowPosition(Viewport* v) {
    // Answers from the record, without asking the platform.
    return (v && backend_) ? WidgetPoint{v->x, v->y} : WidgetPoint{};
}
WidgetSize ViewportManager::getPlatformWindowSize(Viewport* v) {
    return (v && backend_) ? WidgetSize{v->width, v->height} : WidgetSize{};
}
void ViewportManager::setPlatformWindowPosition(Viewport* v, WidgetPoint p) {
    if (v && backend_) backend_->setViewportPosition(v->forBackend(), p.x, p.y);
}
void ViewportManager::setPlatformWindowSize(Viewport* v, WidgetSize s) {
    if (v && backend_) backend_->setViewportSize(v->forBackend(), s.width, s.height);
}
void ViewportManager::movePlatformWindow(Viewport* v, WidgetPoint p, WidgetSize s) {
    if (v && backend_) backend_->setViewportRect(v->forBackend(), p.x, p.y, s.width, s.height);
}
void ViewportManager::setPlatformWindowTitle(Viewport* v, const jx::ImmutableString& text) {
    if (!v || !backend_) return;
    // The backend takes a C string, and a string view need not end in a zero; the copy supplies
    // one and lives through the call.
    const std::string copy(text.sv());
    backend_->setViewportTitle(v->forBackend(), copy.c_str());
}
void ViewportManager::setPlatformWindowOpacity(Viewport* v, float opacity) {
    if (v && backend_) backend_->setViewportOpacity(v->forBackend(), opacity);
}
void ViewportManager::applyPlatformPlacement(Viewport* v, const ViewportOptions& placement) {
    if (v && backend_) backend_->setViewportOptions(v->forBackend(), placement);
}
void ViewportManager::forwardToBackend(Viewport* v, const ViewportOptions& request) {
    if (v && backend_) backend_->setViewportOptions(v->forBackend(), request);
}
void ViewportManager::setPlatformMessageHook(Viewport* v, void* userData, platform::SizingHook hook) {
    if (v && backend_) backend_->setViewportMessageHook(v->forBackend(), userData, hook);
}
void ViewportManager::setViewportOption(Viewport* v, bool on) {
    // No call reaches the platform when the flag already has the wanted value.
    if (!v || ((v->flags & Viewport::kStayOnTop) != 0) == on) return;
    v->flags = on ? (v->flags | Viewport::kStayOnTop) : (v->flags & ~uint32_t(Viewport::kStayOnTop));
    if (backend_) backend_->setViewportTopMost(v->forBackend(), on);
}
const platform::MonitorRecord* ViewportManager::getMonitorForWindow(Viewport* v) {
    return (v && backend_) ? backend_->getViewportMonitor(v->forBackend()) : nullptr;
}
void ViewportManager::notifyMoveFinished(Viewport* v) {
    if (v && backend_) backend_->endPointerMove(v->forBackend());
}
// Goes through four stages and stops at the first that applies: the veto, the window closer,
// deletion of the hosted window, and finally marking the viewport itself for the next sweep.
void ViewportManager::requestViewportClose(Viewport* v) {
    if (!isLive(v)) return;
    if (context_ && context_->closeRequestVeto && context_->closeRequestVeto(v)) return;
    if (context_ && context_->windowCloser) {
        context_->windowCloser->closeViewport(v);
        return;
    }
    if (v->root && v->root->getActiveWindow()) {
        QVBaseWindow* w = v->root->getActiveWindow();
        w->removeAndDelete();
        return;
    }
    markForClose(v);
}

void ViewportManager::beginPlatformMove(Viewport* v, WidgetPoint offset) {
    if (!v || !v->root) return;
    // Takes the viewport out of findViewportAtPoint until endPlatformMove, even without a backend.
    // The offset is in root coordinates and becomes platform pixels from the frame's corner.
    v->moving = true;
    const WidgetPoint p = v->unscalePoint({v->root->getRect().x + offset.x, v->root->getRect().y + offset.y});
    if (backend_) backend_->beginWindowMove(v->forBackend(), p.x, p.y);
    v->root->invalidate();
}
void ViewportManager::endPlatformMove(Viewport* v) {
    if (v) v->moving = false;
}
// The platform keeps the window at least at its minimum: the hosted
// window's own, else what the root's layout needs (nothing without a root).
void ViewportManager::beginPlatformResize(Viewport* v) {
    if (!v) return;
    v->resizing = true;
    WidgetSize minimum{0, 0};
    jx::Rect rootRect{};
    if (v->root) {
        rootRect = v->root->getRect();
        const QVBaseWindow* hosted = v->root->getActiveWindow();
        if (!hosted || !hosted->ownMinimumSize(minimum)) {
            // Used when no window is hosted or it states no minimum of its own. The available size
            // of 30000 is large enough not to squeeze the layout.
            PreferredSize p;
            v->root->calculateLayoutConstraints(p, AvailableSize{30000, 30000});
            minimum = {p.minWidth, p.minHeight};
        }
    }
    const WidgetPoint& pointer = context_ ? context_->pointerPositionInRoot : WidgetPoint{};
    const int32_t gx = std::max(v->frameWidth + rootRect.x - pointer.x, 0);
    const int32_t gy = std::max(v->frameHeight + rootRect.y - pointer.y, 0);
    const WidgetPoint grab = v->unscalePoint({gx, gy});
    // Negative minimums count as zero; the backend expects platform pixels.
    const WidgetPoint least = v->unscalePoint({std::max(minimum.width, 0), std::max(minimum.height, 0)});
    if (backend_) backend_->beginWindowResize(v->forBackend(), least.x, least.y, grab.x, grab.y);
}
void ViewportManager::endPlatformResize(Viewport* v) {
    if (v) v->resizing = false;
}

bool ViewportManager::viewportsEnabled() const {
    // Falls back to the thread's configuration while no context is bound; with neither, the answer
    // is false.
    const UIConfig* config = context_ ? &context_->config : threadUIConfig();
    return config && config->enableViewports != 0;
}

} // namespace qv
