#include "ui/widgets/button.h"

#include <vector>

#include "base/ui_config.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/check_box.h"

namespace qv {

namespace {

constexpr int32_t kTextAlignCenter = 2;
const QVID kAutoClick("auto_click");

uint32_t valueBitOf(bool toggleLike) {
    return toggleLike ? uint32_t(QVButton::kStateActive) : uint32_t(QVWidget::kStatePressed);
}

double autoclickSetting(bool interval) {
    const UIConfig* config = threadUIConfig();
    if (!config) return interval ? 0.1 : 0.5;
    return interval ? config->autoclickInterval : config->autoclickDelay;
}

// The nearest ancestor (or the widget) marked as group root, else the topmost one.
QVWidget* groupRootOf(QVWidget* widget) {
    QVWidget* top = widget;
    for (QVWidget* w = widget; w; w = w->parent) {
        if (w->flags & QVWidget::kIsGroupRoot) return w;
        top = w;
    }
    return top;
}

// The other widgets of the root's subtree with the widget's group id, in tree order.
std::vector<WidgetSafePtrT<QVWidget>> groupMembersOf(QVWidget* widget) {
    QVWidget* root = groupRootOf(widget);
    std::vector<QVWidget*> after;
    QVWidget* last = widget;
    for (QVWidget* w = widget->findGroupMemberFrom(false, root); w; w = w->findGroupMemberFrom(false, root))
        after.push_back(last = w);
    std::vector<WidgetSafePtrT<QVWidget>> members;
    // Past the last member the walk starts again at the root.
    for (QVWidget* w = last->findGroupMemberFrom(true, root); w && w != widget;
         w = w->findGroupMemberFrom(false, root))
        members.emplace_back(w);
    for (QVWidget* w : after) members.emplace_back(w);
    return members;
}

// Another button of the widget's group (its id, its group root).
bool inGroupOf(const QVWidget* widget, const QVWidget* other) {
    return other != widget && widget->groupId.value != 0 && QVWidget::isInSameGroup(widget, other) &&
           groupRootOf(const_cast<QVWidget*>(other)) == groupRootOf(const_cast<QVWidget*>(widget));
}

// Whether a group member is switched off when another one turns on.
bool switchesOff(QVWidget* member, bool grouped) {
    if (jx::typedObjectCast<QVRadioButton>(member)) return true;
    if (auto* t = jx::typedObjectCast<QVToggleButton>(member)) return t->clickOnOnly != 0;
    if (auto* b = jx::typedObjectCast<QVButton>(member)) return grouped && b->getToggleMode();
    return false;
}

// Whether a tracked touch point has captured the widget.
bool touchCaptures(const QVWidget* widget) {
    WidgetContext* c = WidgetContext::current();
    if (!c) return false;
    for (uint16_t i = 0; i < PointerTracker::kSlots; ++i)
        if (const PointerTracker::Slot* s = c->touchPoints.slot(i); s && s->widget == widget) return true;
    return false;
}

} // namespace

// ---- QVButton::ButtonLayout ----

QVButton::ButtonLayout::~ButtonLayout() = default;

void QVButton::ButtonLayout::onChildAdded(QVWidget* child, InvokeInfo info) {
    QVBoxLayout::onChildAdded(child, info);
    if (info == 0 && owner_) owner_->updateLabelVisibility();
}

void QVButton::ButtonLayout::onChildRemoving(QVWidget* child, InvokeInfo info) {
    QVBoxLayout::onChildRemoving(child, info);
    if (info == 0 && owner_) owner_->updateLabelVisibility(child);
}

// ---- QVButton ----

QVButton::QVButton() {
    flags |= kFocusable | kClickOnCommitKey | kHitSelfOnly;
    insertChild(&layout, 0, nullptr, 0);
    layout.insertChild(&label, 0, nullptr, 0);
    label.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    label.flags |= kIgnoreInput;
    label.defaultAlign = label.currentDefaultAlign = kTextAlignCenter;
    layout.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    layout.setOverflowFadeout(false);
    layout.setDistribution(QVBoxLayout::kDistributeGravity);
    layout.flags |= kIgnoreDirectInput;
    layout.setRectInMargins(getContentRect());
}

QVButton::~QVButton() {
    if (label.parent == &layout) layout.removeChild(&label, 0);
    if (layout.parent == this) removeChild(&layout, 0);
}

QV_CSS_TYPE_NAMED(QVButton)

int32_t QVButton::getValue() const {
    // The core presses the held widget in its effective state (keys store the bit).
    const bool toggleLike = isToggleLike();
    const uint32_t state = toggleLike ? widgetState : computeStyleState();
    return (state & valueBitOf(toggleLike)) ? 1 : 0;
}

void QVButton::setValue(int32_t value) {
    const bool on = value != 0;
    if (int32_t(on) == getValue()) return;
    const bool toggleLike = isToggleLike();
    setStateBits(valueBitOf(toggleLike), on);
    updateStartAtNewline();
    if (!toggleLike) return;
    WidgetSafePtrT<QVWidget> alive(this);
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
    if (alive && on && groupId.value != 0) switchOffGroupMembers(this);
}

void QVButton::setToggleMode(bool on) {
    const bool wasLike = isToggleLike();
    const bool nowLike = on || groupId.value != 0;
    if (wasLike != nowLike && getValue()) setStateBits(valueBitOf(wasLike), false);
    setFlag(kToggleMode, on);
}

void QVButton::setToggleText(bool on) {
    if (on == getToggleText()) return;
    setFlag(kToggleText, on);
    updateStartAtNewline();
}

void QVButton::setKeepLabel(bool on) {
    setFlag(kKeepLabel, on);
    updateLabelVisibility();
}

void QVButton::updateStartAtNewline() {
    const bool second = getToggleText() && getValue();
    if (second == label.getStartAtNewline()) return;
    label.setStartAtNewline(second);
    updateLabelVisibility();
}

void QVButton::setText(const jx::ImmutableString& text) {
    label.setText(text);
    updateLabelVisibility();
}

void QVButton::updateLabelVisibility(const QVWidget* leaving) {
    // A child on its way out no longer counts.
    const int32_t children = layout.childCount() - (leaving && leaving->parent == &layout ? 1 : 0);
    const bool gone = !(buttonFlags & kKeepLabel) && label.getText().empty() && children > 1;
    label.setVisibility(gone ? kGone : kVisible);
}

bool QVButton::getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow) {
    if (QVWidget::getTooltipText(out, ownWindow)) return true;
    return getOverflowTooltip() && labelOverflowText(label, out);
}

bool labelOverflowText(QVLabel& label, jx::ImmutableString& out) {
    const jx::ImmutableString text = label.getText();
    if (text.empty()) return false;
    PreferredSize wanted;
    label.calculatePreferredSize(wanted, AvailableSize{});
    if (label.getVisibility() != QVWidget::kGone && wanted.prefWidth <= label.getContentRect().width)
        return false;
    out = text;
    return true;
}

void QVButton::onContentRectChanged(const jx::Rect&) {
    layout.setRectInMargins(getContentRect());
}

void QVButton::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    out = layout.calculateLayoutConstraints(out, AvailableSize{});
}

bool QVButton::isTrigger(const WidgetEvent& event) const {
    const bool onDown = getToggleOnDown();
    if (event.target == this && event.button == 1 &&
        event.type == (onDown ? uint32_t(kEventMouseDown) : uint32_t(kEventClick)))
        return true;
    if (onDown && event.type == kEventTouchDown && event.target == this && event.getTouchPoint()) return true;
    // A click from the keyboard: the focus is here and no pointer or touch
    // point holds the button.
    return event.type == kEventClick && getFocusedWidget() == this && !getCapturedWidget() &&
           !touchCaptures(this);
}

bool QVButton::toggleFromTrigger() {
    WidgetSafePtrT<QVWidget> alive(this);
    if (getClickOnOnly() && getValue()) return true;
    if (groupId.value != 0 && getValue()) {
        // A grouped button that is on is switched off by another member turning on.
        for (auto& member : groupMembersOf(this)) {
            auto* b = jx::typedObjectCast<QVButton>(member.get());
            if (b && b->isToggleLike()) return true;
        }
    }
    setValue(getValue() ? 0 : 1);
    return true;
}

bool QVButton::dragAcrossGroup(WidgetEvent& event) {
    QVWidget* hovered = getHoveredWidget();
    auto* other = jx::typedObjectCast<QVButton>(hovered);
    if (other && inGroupOf(this, other)) {
        const WidgetPoint p = convertBetween(this, {event.x, event.y}, other);
        const bool cancel = getCancelClick();
        setCancelClick(true);
        setCapturedWidget(other, 1, false);
        setCancelClick(cancel);
        WidgetSafePtrT<QVButton> otherAlive(other);
        WidgetEvent copy = event;
        copy.x = p.x;
        copy.y = p.y;
        invokeEvent(other, copy);
        if (otherAlive && getToggleOnDown()) otherAlive->setValue(1);
        return true;
    }
    return groupId.value != 0;
}

bool QVButton::onEvent(WidgetEvent& event) {
    if (isToggleLike() && isTrigger(event)) return toggleFromTrigger();
    // A grouped button consumes its captured moves; an ungrouped one leaves
    // them to consume-move below.
    if (event.type == kEventMouseMove && event.target == this && getCapturedWidget() == this &&
        !(extraFlags & kGroupDragDisabled) && dragAcrossGroup(event))
        return true;
    if (getConsumeMove() && (event.type == kEventMouseMove || event.type == kEventTouchMove)) return true;
    return false;
}

void QVButton::onCaptureChanged(bool captured) {
    QVWidget::onCaptureChanged(captured);
    if (!getAutoRepeat()) return;
    deleteMessage(kAutoClick);
    if (captured) postMessageDelayed(kAutoClick, nullptr, autoclickSetting(false));
}

void QVButton::onMessageReceived(Message& message) {
    if (message.id != kAutoClick) return;
    WidgetSafePtrT<QVWidget> alive(this);
    const WidgetPoint at = getPressPosition();
    if (!getCancelClick() && hitTest(at, false)) {
        WidgetEvent click(kEventClick);
        click.count = 1;
        click.x = at.x;
        click.y = at.y;
        click.button = 1;
        invokeEvent(getCapturedWidget(), click);
    }
    // A click handler may have deleted the button: then nothing repeats.
    if (alive) postMessageDelayed(kAutoClick, nullptr, autoclickSetting(true));
}

// ---- QVLinkButton ----

QVLinkButton::QVLinkButton() {
    setStateBits(kStateLink, true);
}

QV_CSS_TYPE_NAMED(QVLinkButton)

void QVLinkButton::setVisited(bool visited) {
    setStateBits(kStateVisited, visited);
    setStateBits(kStateLink, !visited);
}

bool QVLinkButton::onEvent(WidgetEvent& event) {
    if (event.type == kEventClick && event.target == this) setVisited(true);
    return QVButton::onEvent(event);
}

// ---- QVToggleButton ----

QVToggleButton::QVToggleButton() {
    flags |= kFocusable | kClickOnCommitKey;
}

QV_CSS_TYPE_NAMED(QVToggleButton)

int32_t QVToggleButton::getValue() const {
    return (widgetState & QVButton::kStateActive) ? 1 : 0;
}

void QVToggleButton::setValue(int32_t value) {
    const bool on = value != 0;
    if (int32_t(on) == getValue()) return;
    setStateBits(QVButton::kStateActive, on);
    invalidate();
    WidgetSafePtrT<QVWidget> alive(this);
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
    if (alive && on && groupId.value != 0) switchOffGroupMembers(this);
}

bool QVToggleButton::onEvent(WidgetEvent& event) {
    if (event.type != kEventClick || event.target != this) return false;
    if (groupId.value != 0 && getValue()) return true;
    setValue(clickOnOnly ? 1 : (getValue() ? 0 : 1));
    return true;
}

void QVToggleButton::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculatePreferredSize(out, available);
    fixToPreferredSize(out);
}

// ---- QVIcon ----

QV_CSS_TYPE_NAMED(QVIcon)

void QVIcon::setIcon(QVID icon) {
    if (icon == icon_) return;
    if (icon_.value != 0) removeClass(icon_);
    icon_ = icon;
    if (icon_.value != 0) addClass(icon_);
}

void QVIcon::calculatePreferredSize(PreferredSize& out, AvailableSize available) {
    QVWidget::calculatePreferredSize(out, available);
    fixToPreferredSize(out);
}

// ---- groups ----

void switchOffGroupMembers(QVWidget* widget) {
    if (!widget) return;
    std::vector<WidgetSafePtrT<QVWidget>> members;
    const bool grouped = widget->groupId.value != 0;
    if (grouped) {
        members = groupMembersOf(widget);
    } else if (widget->parent && (widget->parent->flags & QVWidget::kIsGroupRoot)) {
        for (QVWidget* s = widget->parent->firstChild(); s; s = s->nextSibling())
            if (s != widget && s->groupId.value == 0) members.emplace_back(s);
    }
    for (auto& m : members)
        if (m && switchesOff(m.get(), grouped)) m->setValue(0);
}

} // namespace qv
