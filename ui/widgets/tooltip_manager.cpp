// TooltipManager: the pointer-event handler, the show, hide and delayed
// hide messages, the per-frame check and the hand-over of a widget's own
// tooltip.
#include <algorithm>
#include <mutex>
#include <vector>

#include "base/animation_manager.h"
#include "base/ui_config.h"
#include "base/wake_up.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/widgets/context_managers.h"
#include "ui/widgets/windows/tooltip.h"

namespace qv {

const QVID TooltipManager::kShowMessage("show");
const QVID TooltipManager::kHideMessage("hide");
const QVID TooltipManager::kDelayedHideMessage(0x69387A90u);

namespace {

// The parameter of the manager's messages: the widget or the tooltip.
class TTMsgParam : public MessageData {
    QVOBJECT(TTMsgParam, MessageData)
public:
    explicit TTMsgParam(QVWidget* w) { widget.set(w); }
    // The widget can go away while a delayed message waits, so the receiver tests the result of
    // get() for null before acting.
    WidgetSafePtrT<QVWidget> widget;
};

// The process-wide list behind TooltipManager::of. It is read and changed under the mutex, and
// registerManager keeps at most one entry for a context and one for a manager.
struct AttachedManagers {
    std::mutex mutex;
    std::vector<std::pair<const WidgetContext*, TooltipManager*>> list;
};

AttachedManagers& attachedManagers() {
    static AttachedManagers managers;
    return managers;
}

// Entries for the same manager or the same context are removed before the new one is added. A null
// context therefore only unregisters, which is how detach uses it.
void registerManager(const WidgetContext* c, TooltipManager* m) {
    AttachedManagers& a = attachedManagers();
    std::lock_guard<std::mutex> lock(a.mutex);
    auto& l = a.list;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& e) { return e.second == m || e.first == c; }),
            l.end());
    if (c) l.emplace_back(c, m);
}

// Returns a reference, so the defaults have to be a static object and not a temporary.
const UIConfig& configOf(const WidgetContext* c) {
    static const UIConfig kDefaults;
    return c ? c->config : kDefaults;
}

// Relies on the numeric order of the event constants from kEventMouseDown to kEventMouseMove.
bool isPointerEvent(uint32_t type) {
    return type >= kEventMouseDown && type <= kEventMouseMove;
}

// Tooltips are left out, otherwise a visible tooltip would count as a menu and close itself on the
// next frame check.
bool isOpenMenu(const QVWidget* w) {
    const auto* popup = jx::typedObjectCast<QVPopupWindow>(w);
    return popup && popup->isShowing() && !jx::typedObjectCast<QVTooltip>(w);
}

// A popup other than a tooltip (an open menu) in the widget's root, or in
// a layer the root holds for its menus, while the widget itself lies
// outside every popup: no help of a control beneath is drawn over the
// menu. The widgets inside a popup (its rows, a drop-down's list, a
// slider popup's parts) show their help as anywhere.
bool popupOpenOver(QVWidget* widget) {
    for (QVWidget* w = widget; w; w = w->parent)
        if (jx::typedObjectCast<QVPopupWindow>(w)) return false;
    QVWidget* root = widget ? widget->getRoot() : nullptr;
    // Looks two levels deep: the root's children, and the children of those that are not popups
    // themselves.
    for (QVWidget* c = root ? root->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (isOpenMenu(c)) return true;
        if (jx::typedObjectCast<QVPopupWindow>(c)) continue;
        for (QVWidget* g = c->firstChild(); g; g = g->nextSibling())
            if (isOpenMenu(g)) return true;
    }
    return false;
}

} // namespace

TooltipManager::TooltipManager(MessageQueue* queue) : MessageHandler(queue) {
    eventSlot_.setCallback(this, &TooltipManager::onWidgetEvent);
    frameSlot_.setCallback(this, &TooltipManager::onFrame);
}

TooltipManager::~TooltipManager() {
    detach();
}

TooltipManager* TooltipManager::of(const WidgetContext* context) {
    AttachedManagers& a = attachedManagers();
    std::lock_guard<std::mutex> lock(a.mutex);
    for (const auto& e : a.list)
        if (e.first == context) return e.second;
    return nullptr;
}

// The event hook is connected for as long as the manager is attached. The frame signal is only
// remembered here and gets connected when a tooltip is shown.
void TooltipManager::attach(WidgetContext* context, jx::SlotList<>* frameSignal) {
    if (!context) context = WidgetContext::current();
    if (context_) detach();
    context_ = context;
    if (!context_) return;
    frameSignal_ = frameSignal ? frameSignal : &context_->platformFrame;
    context_->eventHook.connect(eventSlot_);
    registerManager(context_, this);
}

void TooltipManager::detach() {
    eventSlot_.disconnect();
    frameSlot_.disconnect();
    // Both links are cut before close(), so code that runs inside it no longer finds this tooltip
    // registered here.
    if (QVTooltip* t = current_) {
        current_ = nullptr;
        t->manager = nullptr;
        t->close();
    }
    attachedMode_ = 0;
    deleteAllMessages();
    if (context_) registerManager(nullptr, this);
    context_ = nullptr;
    frameSignal_ = nullptr;
}

double TooltipManager::now() const {
    return currentTime();
}

bool TooltipManager::followMouse() const {
    return configOf(context_).tooltipFollowMouse != 0;
}

// Lets go of the tooltip without closing it or recording a close time. A tooltip that is not the
// current one is ignored.
void TooltipManager::forget(QVTooltip* tooltip) {
    if (current_ != tooltip) return;
    current_ = nullptr;
    attachedMode_ = 0;
    frameSlot_.disconnect();
}

// The state is cleared before close() for the same reason as in detach. The close time is recorded
// only if a tooltip was there, and pointAt uses it to shorten the next delay. A timed hide still
// in the queue has no effect later, since the receiver compares its widget with current_.
void TooltipManager::release(bool dropDelayedHide) {
    QVTooltip* t = current_;
    current_ = nullptr;
    attachedMode_ = 0;
    frameSlot_.disconnect();
    if (dropDelayedHide) deleteMessage(kDelayedHideMessage);
    if (!t) return;
    lastCloseTime_ = now();
    t->manager = nullptr;
    t->close();
}

void TooltipManager::closeTooltip() {
    release(true);
}

void TooltipManager::closeTooltipOf(QVWidget* widget) {
    if (current_ && widget && current_->getTarget() == widget) release(false);
}

QVTooltip* TooltipManager::getTooltipFor(QVWidget* widget) const {
    return current_ && widget && current_->getTarget() == widget ? current_ : nullptr;
}

void TooltipManager::cancelShow() {
    deleteMessage(kShowMessage);
}

// In attached mode presses do not close the tooltip, the frame check returns early and no timed
// hide is posted, so it stays until it is closed explicitly. The mode is set after closeTooltip,
// which resets it. A null tooltip just closes the present one.
void TooltipManager::attachTooltip(QVTooltip* tooltip, WidgetPoint position) {
    cancelShow();
    closeTooltip();
    if (!tooltip) return;
    tooltip->attached = 1;
    tooltip->manager = this;
    current_ = tooltip;
    lastTooltipWidget_.set(tooltip->getTarget());
    attachedMode_ = 1;
    tooltip->showAtPointer(position);
    if (frameSignal_) frameSignal_->connect(frameSlot_);
}

void TooltipManager::onWidgetEvent(QVWidget*, const WidgetEvent& event, bool&) {
    if (!context_ || !isPointerEvent(event.type)) return;
    // A press or any other pointer event except a move closes the tooltip and drops a pending
    // show, unless it is attached.
    if (event.type != kEventMouseMove) {
        if (!attachedMode_) {
            closeTooltip();
            deleteAllMessages();
        }
        return;
    }
    // While a widget has captured the pointer, moves neither show nor hide anything.
    if (context_->captured) return;
    onPointerMove();
}

// Walks up from the hovered widget to the first one that has tooltip text, so a plain label inside
// a button yields the button. A pointer over the tooltip itself yields null.
QVWidget* TooltipManager::tooltipWidgetUnderPointer() const {
    QVWidget* w = context_ ? context_->hovered : nullptr;
    if (!w || (current_ && (w == current_ || QVWidget::isAncestorOf(current_, w)))) return nullptr;
    for (; w; w = w->parent) {
        jx::ImmutableString text;
        if (w->getTooltipText(text)) return w;
    }
    return nullptr;
}

void TooltipManager::onPointerMove() {
    lastMoveTime_ = now();
    const UIConfig& config = configOf(context_);
    const WidgetPoint p = context_->pointerPositionInRoot;
    if (followMouse() && current_ && !current_->anchored &&
        (!attachedMode_ || current_->followWhileAttached)) {
        current_->pointer = p;
        if (current_->parent) current_->setRectInMargins(current_->placeAtPointer(p));
    }
    // Following the pointer has to happen on every move; choosing a widget is needed only when the
    // hovered one changes.
    if (context_->hovered == lastHovered_.get()) return;
    lastHovered_.set(context_->hovered);
    QVWidget* w = tooltipWidgetUnderPointer();
    if (attachedMode_) {
        lastTooltipWidget_.set(w);
        return;
    }
    if (w == lastTooltipWidget_.get()) {
        if (w && current_ && !followMouse()) {
            // The distances are compared as squares: with a limit of 20, a move of 15 by 15 gives
            // 450 against 400 and closes the tooltip.
            const int32_t d = current_->getDpi().scaleLength(config.tooltipHideDistance);
            const int64_t dx = p.x - current_->pointer.x, dy = p.y - current_->pointer.y;
            if (dx * dx + dy * dy > int64_t(d) * d) {
                closeTooltip();
                deleteAllMessages();
            }
        } else if (!w) {
            cancelShow();
            scheduleHide();
        }
    } else {
        pointAt(w);
    }
    // Stored last, because pointAt reads the previous widget to choose its delay.
    lastTooltipWidget_.set(w);
}

void TooltipManager::pointAt(QVWidget* w) {
    if (!w) {
        cancelShow();
        scheduleHide();
        return;
    }
    const UIConfig& config = configOf(context_);
    // This also drops a pending hide, so a visible tooltip stays up until the new showing replaces
    // it.
    deleteAllMessages();
    const double sinceClose = current_ ? 0.0 : now() - lastCloseTime_;
    // The short delay applies when the pointer comes straight from another widget with a tooltip
    // or, in follow mode, soon after a close: with a grace time of 0.5, a close 0.2 seconds ago
    // still counts. An open tooltip counts as 0 seconds.
    const bool quick = lastTooltipWidget_ || (followMouse() && sinceClose < config.tooltipGapGraceTime);
    postMessageDelayed(kShowMessage, new TTMsgParam(w),
                       quick ? config.tooltipSwitchDelay : config.tooltipShowDelay);
}

// Starts over as if the pointer had just arrived, since onPointerMove does nothing while the
// hovered widget stays the same. Changes to widgets that are not under the pointer are ignored.
void TooltipManager::tooltipChangedUnderPointer(QVWidget* widget) {
    if (!context_ || !widget || attachedMode_ || context_->captured) return;
    QVWidget* hovered = context_->hovered;
    if (!hovered || (hovered != widget && !QVWidget::isAncestorOf(widget, hovered))) return;
    QVWidget* w = tooltipWidgetUnderPointer();
    pointAt(w);
    lastTooltipWidget_.set(w);
}

void TooltipManager::scheduleHide() {
    if (!current_) return;
    const UIConfig& config = configOf(context_);
    // Without follow mode, or with a delay that is not positive, the tooltip closes at once.
    if (!(config.tooltipHideDelay > 0.0) || !followMouse()) {
        closeTooltip();
        return;
    }
    // onFrame can call this on every frame, so a hide already waiting keeps its deadline instead
    // of being queued again.
    if (!findMessage(kDelayedHideMessage))
        postMessageDelayed(kDelayedHideMessage, new TTMsgParam(current_), config.tooltipHideDelay);
}

// Catches what no pointer event reports: a menu opening, the target dying, or the target no longer
// being under a resting pointer.
void TooltipManager::onFrame() {
    if (!current_ || attachedMode_) return;
    QVWidget* target = current_->getTarget();
    if (popupOpenOver(target)) {
        closeTooltip();
        deleteAllMessages();
        return;
    }
    // For 0.05 seconds after a move the decision is left to onPointerMove.
    if (now() - lastMoveTime_ < 0.05) return;
    if (!target || (target->flags & QVWidget::kDying)) {
        closeTooltip();
        deleteAllMessages();
        return;
    }
    const WidgetPoint p = context_ ? context_->pointerPositionInRoot : WidgetPoint{};
    QVWidget* hit = target->getRoot()->getWidgetAt(p.x, p.y, true, current_);
    if (hit != target && !QVWidget::isAncestorOf(target, hit)) {
        cancelShow();
        scheduleHide();
    }
}

void TooltipManager::onMessageReceived(Message& message) {
    auto* param = message.data && message.data->isOfType<TTMsgParam>()
                      ? static_cast<TTMsgParam*>(message.data)
                      : nullptr;
    QVWidget* w = param ? param->widget.get() : nullptr;
    if (message.id == kShowMessage) {
        if (w) showFor(w);
    } else if (message.id == kHideMessage || message.id == kDelayedHideMessage) {
        // A late hide for an earlier tooltip must not close the one that followed it.
        if (w && w == current_) release(true);
    }
}

void TooltipManager::showFor(QVWidget* w) {
    // The delay may have outlived its reason, so the pointer and open menus are checked again
    // before anything is shown.
    if (!context_ || tooltipWidgetUnderPointer() != w || popupOpenOver(w)) return;
    jx::ImmutableString text;
    QVWidget* ownWindow = nullptr;
    if (!w->getTooltipText(text, &ownWindow)) return;
    auto* own = jx::typedObjectCast<QVTooltip>(ownWindow);
    deleteAllMessages();
    const WidgetPoint position = context_->hovered ? context_->pointerPositionInRoot
                                                   : WidgetPoint{w->getRectInRoot().x, w->getRectInRoot().y};
    const bool following = !(w->flags2 & QVWidget::kTooltipAnchored);
    if (own && own == current_) {
        // The widget hands back the window still shown for it: it stays,
        // shown anew, rather than being closed under the new showing.
        forget(own);
    } else if (current_ && (own || current_->attached)) {
        // A tooltip supplied by a widget cannot be given another widget's text, so it is closed
        // rather than reused.
        closeTooltip();
    }
    if (current_) {
        if (followMouse() && !current_->anchored && following && !text.empty()) {
            reuseFor(w, text, position);
            return;
        }
        closeTooltip();
    }
    // The widget's own window is preferred and marked attached; one made here is not, which is
    // what lets it be reused later.
    QVTooltip* t = own ? own : new QVTooltip(w);
    t->manager = this;
    t->attached = own ? 1 : 0;
    t->anchored = following ? 0 : 1;
    if (!own) t->setText(text);
    t->placementDirty = 1;
    current_ = t;
    const bool shown =
        following ? t->showAtPointer(position) : t->showAtRect(w->getRectInRoot(), 2, w->tooltipPlacement);
    // current_ is cleared before the delete so that it does not point at a destroyed tooltip.
    if (!shown) {
        current_ = nullptr;
        delete t;
        return;
    }
    keepShowing(t);
}

// The following tooltip moves on to another widget without closing.
void TooltipManager::reuseFor(QVWidget* w, const jx::ImmutableString& text, WidgetPoint position) {
    QVTooltip* t = current_;
    t->setTarget(w);
    t->pointer = position;
    t->placedAtRect = 0;
    t->setText(text);
    t->placementDirty = 1;
    QVWidget* root = w->getRoot();
    // The next widget can belong to another root. The tooltip then moves there and takes over that
    // widget's style context before insertion, with animations held instant so that the move does
    // not show.
    if (root && t->parent != root) {
        if (t->parent) t->parent->removeChild(t, 0);
        t->adoptStyleContextOf(w);
        InstantAnimationScope instant;
        root->insertChild(t, 0, nullptr, 0);
    }
    t->updatePlacement();
    keepShowing(t);
}

// Its callers are reached through showFor, which has already emptied the queue, so the display
// time starts anew with each showing.
void TooltipManager::keepShowing(QVTooltip* t) {
    postMessageDelayed(kHideMessage, new TTMsgParam(t), configOf(context_).tooltipShowDuration);
    if (frameSignal_) frameSignal_->connect(frameSlot_);
}

} // namespace qv
