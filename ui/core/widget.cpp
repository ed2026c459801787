/*
 * Implements the base widget: its birth and death, the marks for hover, focus and capture along
 * the tree, the spreading of scroll deltas, and the default bodies of the virtual operations.
 * Widgets take their font and scale from the current WidgetContext, and the destructor withdraws
 * them from the places in that context that name them. Changes of the hovered, focused or captured
 * widget are recorded as request bits in the context; the update functions consume these later and
 * bring the marks in line with the context's pointers. Handlers called on the way may delete
 * widgets, so safe pointers are tested again after such calls.
 */
#include "ui/core/widget.h"

#include "ui/style/style_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ui/core/widget_context.h"
#include "ui/core/widget_value.h"

namespace qv {

// ---- pools ----

AttributePool<LayoutParams>& QVWidget::layoutParamsPool() {
    // The pools are function-local statics, built at the first call, so a widget created during
    // static initialisation still finds them ready. They are shared by all widgets and not tied to
    // a context.
    static AttributePool<LayoutParams> pool(256);
    return pool;
}
AttributePool<RenderTransform>& QVWidget::renderTransformPool() {
    static AttributePool<RenderTransform> pool(256);
    return pool;
}
AttributePool<WidgetExtension>& QVWidget::extensionPool() {
    static AttributePool<WidgetExtension> pool(256);
    return pool;
}

namespace {

// Resets the handle after the release, so a second call does nothing and no record is returned
// twice.
template <class R> void releaseHandle(AttributePool<R>& pool, uint16_t& handle) {
    if (handle == kNoHandle) return;
    pool.release(handle);
    handle = kNoHandle;
}

} // namespace

// ---- lifecycle ----

QVWidget::QVWidget() {
    WidgetContext* ctx = WidgetContext::current();
    // Without a current context the font and scale keep their member defaults. With one they come
    // from the scope that makeCreationScope() last set.
    if (ctx) {
        resolvedFont = ctx->scopeFont;
        scale = ctx->scopeScale;
    }
    flags = kStyleDirty;
    if (!resolvedFont.isUnset()) flags |= kFontResolved;
    flags2 = (kGravityLeft | kGravityTop) << kGravityShift;
    if (ctx) ++ctx->liveWidgets;
    styleNode.owner = this;
}

QVWidget::~QVWidget() {
    WidgetContext* ctx = WidgetContext::current();
    if (ctx) {
        // The context holds raw pointers, so each one naming this widget is cleared first. The
        // request bits then have the chains rebuilt from what remains.
        if (ctx->hovered == this) ctx->hovered = nullptr;
        if (ctx->captured == this) ctx->captured = nullptr;
        if (ctx->focused == this) ctx->focused = nullptr;
        if (flags2 & kContainsFocused) ctx->inputFlags |= WidgetContext::kFocusChainRequest;
        if (flags2 & kContainsHovered) ctx->inputFlags |= WidgetContext::kHoverChainRequest;
        if (flags2 & kContainsCaptured) ctx->inputFlags |= WidgetContext::kCaptureChainRequest;
    }
    // Leaving the parent comes before the teardown, so the parent's removal hooks run while this
    // widget still has its children, style and handles.
    if (parent) {
        parent->removeChild(this, 1);
        parent = nullptr;
    }
    flags |= kDying | kDestroyed;
    if (ctx) {
        // The count is guarded against going below zero, since a widget made without a context was
        // never counted.
        if (ctx->liveWidgets) --ctx->liveWidgets;
        if (flags & kTouchTarget) ctx->touchPoints.releaseWidget(this);
        if (ctx->pointerState.leftPressRoot == this) ctx->pointerState.leftPressRoot = nullptr;
        if (ctx->pointerState.rightPressRoot == this) ctx->pointerState.rightPressRoot = nullptr;
        ctx->touchPoints.forgetRoot(this);
    }
    // Listeners hear of the deletion with or without a context, so no safe
    // pointer is left naming freed memory.
    notifyListenersDeleted();
    if (ctx) {
        ctx->widgetDeleted.emit(this);
        ctx->service().finishAnimationsOf(this);
    }
    // The children go while this widget's own attributes and style are still in place; those are
    // released below.
    deleteAllChildren();
    if (ctx && (flags2 & kHasKineticScroller)) {
        ctx->service().releaseKineticScroller(this);
        flags2 &= ~kHasKineticScroller;
    }
    if (flags2 & kHasTooltip) {
        removeTooltip(this);
        flags2 &= ~kHasTooltip;
    }
    releaseHandle(layoutParamsPool(), layoutParamsHandle);
    releaseHandle(renderTransformPool(), renderTransformHandle);
    releaseHandle(extensionPool(), extensionHandle);
    releaseTransitionState();
    releaseAnimationState();
    // The style is given back through its context, so this must precede dropping the reference to
    // that context, which may be the last one. The reference is dropped only if this widget took
    // one.
    if (styleNode.styleContext && styleNode.styleVariants)
        styleNode.styleContext->releaseWidgetStyle(styleNode);
    styleNode.styleVariants = nullptr;
    if (holdsStyleContextRef_ && styleNode.styleContext) styleNode.styleContext->release();
    holdsStyleContextRef_ = false;
    styleNode.styleContext = nullptr;
    if (ctx && layerHandle != kNoHandle) ctx->service().releaseLayer(layerHandle);
    layerHandle = kNoHandle;
    parentData.clear();
    data.clear();
    listeners.removeAll();
    cssClassText = jx::ImmutableString();
    children.removeAll();
}

void QVWidget::removeAndDelete() {
    // The flag is set before any handler runs, so a nested call from onDie() or a listener returns
    // at once and the widget is not deleted twice. The widget must come from new, as this ends in
    // delete this.
    if (flags & kDying) return;
    flags |= kDying;
    onDie();
    uint8_t veto = notifyListenersDying() ? 1 : 0;
    WidgetSafePtrT<QVWidget> self(this);
    if (WidgetContext* ctx = WidgetContext::current()) ctx->widgetDying.emit(this, &veto);
    if (!self) return; // a handler deleted it
    // A veto counts only while the widget has a parent to keep it; one without a parent is deleted
    // regardless. kDying stays set after a veto, so calling this again does nothing and whoever
    // vetoed has to see to the deletion.
    if (veto && parent) return;
    // A layout pass may still be walking this widget, so it stays in the tree and is queued in the
    // context for later deletion.
    if (stateWord & kInLayoutPass) {
        if (WidgetContext* ctx = WidgetContext::current()) {
            ctx->deferredDeletes.emplace_back(this);
            return;
        }
    }
    if (parent) parent->removeChild(this, 0);
    delete this;
}

// A widget counts as dying as soon as one of its ancestors is, since the children go with the
// parent. Null answers false.
bool QVWidget::isDyingInTree(const QVWidget* widget) {
    for (const QVWidget* w = widget; w; w = w->parent)
        if (w->flags & kDying) return true;
    return false;
}

void QVWidget::makeCreationScope() const {
    // The constructor reads these two fields, so widgets created next start with this widget's
    // font and scale. The former scope is not saved.
    if (WidgetContext* ctx = WidgetContext::current()) {
        ctx->scopeFont = resolvedFont;
        ctx->scopeScale = scale;
    }
}

// ---- containment chains ----

namespace {

// A hidden widget with zero width or height does not count as hidden here, so repaintForChain()
// still marks it dirty.
bool hiddenWithSize(const QVWidget* w) {
    return w->getVisibility() != QVWidget::kVisible && w->rect.width > 0 && w->rect.height > 0;
}

// Hovered and child-hovered: what sibling rules may read of a widget on the hover chain.
constexpr uint32_t kHoverBits = QVWidget::kStateHovered | 0x10000u;

void runChainUpkeep(QVWidget* top, std::vector<WidgetSafePtrT<QVWidget>>& previous, uint32_t containsBit,
                    bool logicalParents, bool hoverChain) {
    // Marks the whole old chain, then clears the mark on each widget that is also in the new one,
    // so whatever keeps it has left the chain. Going from X, P, R to Y, P, R, Y gains the bit, P
    // and R keep it without a repaint, and X loses it.
    for (auto& p : previous)
        if (p) p->flags2 |= QVWidget::kChainMark;
    std::vector<WidgetSafePtrT<QVWidget>> chain;
    // The chain runs from the widget up to the root, either by tree parents or by
    // getEventParent(), which a class may override to name a logical parent.
    for (QVWidget* w = top; w; w = logicalParents ? w->getEventParent() : w->parent) {
        chain.emplace_back(w);
        w->flags2 &= ~QVWidget::kChainMark;
        if (!(w->flags2 & containsBit)) {
            w->flags2 |= containsBit;
            // The hovered widget's own look is handled by its state change;
            // an ancestor is repainted only when its look depends on hovering.
            if (!hoverChain || (w != top && w->isHoverSensitive())) {
                w->repaintForChain();
                if (hoverChain) QVWidget::restyleSiblingsOnStateChange(w, kHoverBits);
            }
        }
    }
    for (auto& p : previous) {
        // Restyling earlier in the pass may have deleted entries, so each one is tested before
        // use, and once more after its repaint.
        if (!p || !(p->flags2 & QVWidget::kChainMark)) continue;
        p->flags2 &= ~QVWidget::kChainMark;
        if (p->flags2 & containsBit) {
            p->flags2 &= ~containsBit;
            p->repaintForChain();
            if (hoverChain && p) QVWidget::restyleSiblingsOnStateChange(p.get(), kHoverBits);
        }
    }
    // The stored chain is what the next run compares with, so it has to name the widgets that
    // carry the bit now.
    previous = std::move(chain);
}

} // namespace

void QVWidget::repaintForChain() {
    if (hiddenWithSize(this)) return;
    flags |= kDirty;
    if (flags2 & kPropagationBoundary) return;
    for (QVWidget* a = parent; a; a = a->parent) {
        // An ancestor that already has the bit ends the climb, on the rule that those above it
        // were marked when it was. A hidden ancestor ends it too, as nothing below it shows.
        if ((a->flags & kDirtyDescendant) || hiddenWithSize(a)) break;
        a->flags |= kDirtyDescendant;
    }
}

void QVWidget::updateCapturedChain(bool force) {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx || !(force || (ctx->inputFlags & WidgetContext::kCaptureChainRequest))) return;
    // The request is cleared before the upkeep, so one raised by a handler during the pass
    // survives for the next call. The focus and hover versions do the same.
    ctx->inputFlags &= ~WidgetContext::kCaptureChainRequest;
    runChainUpkeep(ctx->captured, ctx->previousCaptureChain, kContainsCaptured, false, false);
}

void QVWidget::updateFocusedChain(bool force) {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx || !(force || (ctx->inputFlags & WidgetContext::kFocusChainRequest))) return;
    ctx->inputFlags &= ~WidgetContext::kFocusChainRequest;
    // Focus follows logical parents, whereas capture and hover follow the widget tree.
    runChainUpkeep(ctx->focused, ctx->previousFocusChain, kContainsFocused, true, false);
}

void QVWidget::updateHoveredChain(bool force) {
    WidgetContext* ctx = WidgetContext::current();
    if (!ctx || !(force || (ctx->inputFlags & WidgetContext::kHoverChainRequest))) return;
    ctx->inputFlags &= ~WidgetContext::kHoverChainRequest;
    runChainUpkeep(ctx->hovered, ctx->previousHoverChain, kContainsHovered, false, true);
}

void QVWidget::refreshPressedLook(QVWidget* widget) {
    refreshPressedLookOf(widget);
}

WidgetPoint QVWidget::applyScrollDelta(QVWidget* widget, int32_t dx, int32_t dy) {
    if (!widget || (dx == 0 && dy == 0)) return {dx, dy};
    // Each ancestor is first offered the whole delta. The first to accept it takes all of it, and
    // nothing is left over.
    for (QVWidget* a = widget->parent; a; a = a->parent)
        if (a->acceptScrollDelta(widget, dx, dy)) return {0, 0};
    const bool askX = dx != 0, askY = dy != 0;
    WidgetSafePtrT<QVWidget> node(widget);
    while (node) {
        QVWidget* n = node.get();
        const ScrollInfo before = n->getScrollInfo();
        int64_t tx = before.x, ty = before.y;
        // Computed in 64 bits, and the inner max keeps the bounds in order when xMax is below
        // xMin, which std::clamp requires.
        if (dx) tx = std::clamp<int64_t>(before.x + dx, before.xMin, std::max(before.xMin, before.xMax));
        if (dy) ty = std::clamp<int64_t>(before.y + dy, before.yMin, std::max(before.yMin, before.yMax));
        n->scrollTo({int32_t(tx), int32_t(ty)}, false);
        // Scrolling can run handlers that delete the node, so it is checked before its position is
        // read again.
        if (!node) break;
        const ScrollInfo after = n->getScrollInfo();
        if (dx) {
            // Only the part this node could take is subtracted. At x = 90 with a maximum of 100, a
            // delta of 30 scrolls to 100 and passes 20 on to the parent. A node already at its
            // limit did not move and passes on the full delta.
            const bool canMove = dx < 0 ? after.x > after.xMin : after.x < after.xMax;
            if (canMove || after.x != before.x) dx = int32_t(dx - (tx - before.x));
        }
        if (dy) {
            const bool canMove = dy < 0 ? after.y > after.yMin : after.y < after.yMax;
            if (canMove || after.y != before.y) dy = int32_t(dy - (ty - before.y));
        }
        // The climb ends when both axes are used up or the root is reached. What remains is
        // returned to the caller.
        if (!((askX && dx) || (askY && dy)) || !n->parent) break;
        node.set(n->parent);
    }
    return {dx, dy};
}

WidgetBatchScope::WidgetBatchScope(QVWidget* widget) : widget_(widget) {
    if (!widget_) return;
    // The earlier state of the barrier is remembered so that an inner scope on the same widget
    // does not lift the barrier of the outer one when it ends.
    hadBarrier_ = (widget_->flags & QVWidget::kWidgetEventBarrier) != 0;
    widget_->flags |= QVWidget::kWidgetEventBarrier;
}

void WidgetBatchScope::endWidgetBatchUpdate() {
    if (!widget_) return;
    if (hadBarrier_)
        widget_->flags |= QVWidget::kWidgetEventBarrier;
    else
        widget_->flags &= ~QVWidget::kWidgetEventBarrier;
    // Clearing the pointer makes a second call harmless. Until then the scope holds a raw pointer,
    // so the widget must outlive the batch.
    widget_ = nullptr;
}

// ---- base bodies of the virtual operations ----

namespace {
std::atomic<PropertyTableSource> widgetTableSource{nullptr};
} // namespace
void setWidgetPropertyTableSource(PropertyTableSource source) {
    widgetTableSource.store(source);
}
PropertyTable* QVWidget::getProperties() {
    // The source is read once into a local, so the null test and the call use the same pointer
    // even if another thread replaces it between them. Before a source is set the answer is null.
    const PropertyTableSource source = widgetTableSource.load();
    return source ? source() : nullptr;
}
QVID QVWidget::getCssTypeId(QVID& out) {
    out = QVID("QVWidget");
    return out;
}
jx::ImmutableString& QVWidget::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVWidget");
    return out;
}
float QVWidget::getScale() const {
    return scale;
}
void QVWidget::setLetterSpacing(float) {}
void QVWidget::setWordSpacing(float) {}
void QVWidget::setLineHeight(float) {}
void QVWidget::setTextTransform(uint8_t, uint16_t) {}
bool QVWidget::onEvent(WidgetEvent&) {
    return false;
}
void QVWidget::layoutChildren(LayoutPassContext&, bool, bool) {}
void QVWidget::onLayoutUpdated() {}
void QVWidget::reservedOperation1() {}
void QVWidget::onFontChanged() {}
void QVWidget::onFocusChanged(bool, int32_t) {}
void QVWidget::onVisibilityChanged() {}
void QVWidget::onCaptureChanged(bool) {}
QVWidget* QVWidget::getFocusRedirect() {
    return nullptr;
}
QVWidget* QVWidget::getFocusTarget(uint32_t) {
    return this;
}
void QVWidget::onHoverChanged(bool, bool) {}
void QVWidget::onChildAdded(QVWidget*, InvokeInfo) {}
void QVWidget::onChildRemoving(QVWidget*, InvokeInfo) {}
void QVWidget::onChildRemoved(QVWidget*, InvokeInfo) {}
void QVWidget::onChildVisibilityChanged(QVWidget*, int32_t) {}
void QVWidget::onFirstAdded() {}
void QVWidget::onAddedToParent(InvokeInfo) {}
void QVWidget::onRemovedFromParent(InvokeInfo) {}
void QVWidget::onDetached(QVWidget*, InvokeInfo) {}
void QVWidget::onDie() {}
void QVWidget::onMoved(WidgetPoint) {}
void QVWidget::onScaleChanged(float) {}
void QVWidget::onScrollChanged(WidgetPoint) {}
void QVWidget::onInflated(const ResourceNode*) {}
void QVWidget::onInflate(const ResourceNode* info) {
    // The base attributes are read by an installed hook. Without a hook or a node nothing is
    // applied.
    if (info && inflateBaseAttributesHook) inflateBaseAttributesHook(*this, *info);
}
void QVWidget::reservedOperation2() {}
CursorInfo QVWidget::getCursor() {
    return {};
}
ItemIndex QVWidget::getItemIndex() {
    return {};
}
QVWidget* QVWidget::getContentRoot() {
    return this;
}
bool QVWidget::acceptScrollDelta(QVWidget*, int32_t, int32_t) {
    // Refusing by default lets applyScrollDelta() go on to scroll the widget and its ancestors
    // itself.
    return false;
}
QVWidget* QVWidget::getEventParent() const {
    // The tree parent is the default; an override changes the path of the focus chain, which
    // climbs through this method.
    return parent;
}
WidgetPoint QVWidget::getChildTranslation() const {
    return {0, 0};
}
void QVWidget::scrollTo(WidgetPoint, bool) {}
ScrollInfo QVWidget::getScrollInfo() {
    return {};
}
ScrollOptions QVWidget::getScrollOptions() {
    return {};
}
ZoomInfo QVWidget::getZoomInfo() {
    return {};
}
void QVWidget::zoomAt(double, double, WidgetPoint, bool) {}
QVWidget* QVWidget::getScrollTarget() {
    return this;
}
bool QVWidget::animateShow() {
    return false;
}
bool QVWidget::animateHide() {
    return false;
}
void QVWidget::setAxis(int32_t) {}
int32_t QVWidget::getAxis() const {
    return 0;
}
void QVWidget::setValue(int32_t) {}
int32_t QVWidget::getValue() const {
    return 0;
}
void QVWidget::setValueDouble(double value) {
    // Truncation toward zero; values outside the i32 range saturate.
    if (!(value == value)) value = 0;
    // The limits come before the cast, since converting a double outside the int32_t range is
    // undefined. 2.9 becomes 2, -2.9 becomes -2, 3e9 becomes 2147483647, and NaN has already
    // become 0.
    if (value >= 2147483647.0) value = 2147483647.0;
    if (value <= -2147483648.0) value = -2147483648.0;
    setValue(static_cast<int32_t>(value));
}
double QVWidget::getValueDouble() const {
    return static_cast<double>(getValue());
}
void QVWidget::setText(const jx::ImmutableString&) {}
jx::ImmutableString QVWidget::getText() const {
    return {};
}
uint32_t QVWidget::getValueType(QVID) const {
    return 0;
}
void QVWidget::setTextAlign(int32_t) {}
int32_t QVWidget::getTextAlign() const {
    return 0;
}
bool QVWidget::acceptsTextInput() const {
    return false;
}
bool QVWidget::wantsKeyboardInput() const {
    // Keyboard input follows text input unless a class overrides this one, so a widget that
    // accepts text needs only the other override.
    return acceptsTextInput();
}
jx::Rect QVWidget::getTextInputRect() {
    return {};
}
void QVWidget::onTextComposition(const jx::ImmutableString&, const jx::ImmutableString&) {}
bool QVWidget::onComputedStyleChanged(const css::ComputedStyle*) {
    return false;
}
bool QVWidget::isLayoutContainer(QVWidget*) {
    return false;
}

} // namespace qv
