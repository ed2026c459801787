#include "ui/widgets/check_box.h"

namespace qv {

namespace {

constexpr int32_t kTextAlignLeft = 1;
constexpr int32_t kFocusReasonPress = 2;

bool isPointerOrKeyEvent(uint32_t type) {
    return type == kEventClick || (type >= kEventMouseDown && type <= kEventTouchCancel) ||
           type == kEventChanged || (type >= kEventKeyDown && type <= kEventKeyPressed);
}

// A copy of the event for another widget, its position in that widget's coordinates.
WidgetEvent retarget(const WidgetEvent& event, QVWidget* to) {
    WidgetEvent copy = event;
    const WidgetPoint p = QVWidget::convertBetween(event.target, {event.x, event.y}, to);
    copy.x = p.x;
    copy.y = p.y;
    return copy;
}

} // namespace

// ---- QVLabeledControl ----

QVLabeledControl::QVLabeledControl() {
    insertChild(&layout, 0, nullptr, 0);
    layout.insertChild(&label, 0, nullptr, 0);
    label.flags |= kIgnoreInput;
    label.setGravity(kGravityLeft | kGravityRight | kGravityTop);
    label.setTextAlign(kTextAlignLeft);
    label.setSqueezable(true);
    layout.setGravity(kGravityLeft | kGravityRight | kGravityTop | kGravityBottom);
    layout.setCrossAxisAlign(QVBoxLayout::kAlignCenter);
    layout.setMainAxisAlign(QVBoxLayout::kMainStart);
    // A press between the control and its label is the control's, never
    // the start of a text selection across widgets.
    layout.flags2 &= ~uint32_t(kSubclassOption);
    layout.setRectInMargins(getContentRect());
}

QVLabeledControl::~QVLabeledControl() {
    if (label.parent == &layout) layout.removeChild(&label, 0);
    if (layout.parent == this) removeChild(&layout, 0);
}

QV_CSS_TYPE_NAMED(QVLabeledControl)

QVWidget* QVLabeledControl::getControl() const {
    if (layout.childCount() < 2) return nullptr;
    QVWidget* control = layout.firstChild();
    if (control == &label) control = layout.lastChild();
    return jx::typedObjectCast<QVLabeledControl>(control) ? nullptr : control;
}

void QVLabeledControl::setValue(int32_t value) {
    if (QVWidget* control = getControl()) control->setValue(value);
}

int32_t QVLabeledControl::getValue() const {
    const QVWidget* control = getControl();
    return control ? control->getValue() : 0;
}

bool QVLabeledControl::getTooltipText(jx::ImmutableString& out, QVWidget** ownWindow) {
    if (QVWidget::getTooltipText(out, ownWindow)) return true;
    return getOverflowTooltip() && labelOverflowText(label, out);
}

void QVLabeledControl::onContentRectChanged(const jx::Rect&) {
    layout.setRectInMargins(getContentRect());
}

void QVLabeledControl::calculateContentPreferredSize(PreferredSize& out, AvailableSize) {
    out = layout.calculateLayoutConstraints(out, AvailableSize{});
}

bool QVLabeledControl::onEvent(WidgetEvent& event) {
    QVWidget* control = getControl();
    if (!control) return false;
    if (event.type == kEventHoverChanged) {
        QVWidget* hovered = getHoveredWidget();
        const bool on = event.entered || hovered == this || hovered == control;
        changeState(kStateHovered, on);
        control->changeState(kStateHovered, on);
        label.invalidate();
        return false;
    }
    if (event.type == kEventChanged || event.target == control) return false;
    // Presses and clicks on the label or the empty area go to the control.
    if (event.type == kEventMouseDown) setFocusedWidget(control, kFocusReasonPress);
    bool pressed = event.target && (event.target->computeStyleState() & kStatePressed);
    if ((event.type == kEventMouseUp || event.type == kEventClick) && event.button == 1) pressed = false;
    control->changeState(kStatePressed, pressed);
    WidgetEvent copy = retarget(event, control);
    return invokeEvent(control, copy);
}

void QVLabeledControl::onHoverChanged(bool entered, bool byTouch) {
    QVWidget::onHoverChanged(entered, byTouch);
    if (QVWidget* control = getControl()) {
        if (entered)
            control->changeState(kStateHovered, !byTouch);
        else if (getHoveredWidget() != control)
            control->setStateBits(kStateHovered, false);
    }
    label.invalidate();
}

// ---- QVCheckmark ----

QV_CSS_TYPE_NAMED(QVCheckmark)

// ---- QVCheckBox ----

QVCheckBox::QVCheckBox() {
    mark.flags |= kFocusable | kClickOnCommitKey;
    getContentRoot()->insertChild(&mark, 0, &label, 0);
}

QVCheckBox::~QVCheckBox() {
    if (mark.parent) mark.parent->removeChild(&mark, 0);
}

QV_CSS_TYPE_NAMED(QVCheckBox)

bool QVCheckBox::onEvent(WidgetEvent& event) {
    if (forwarding_ || event.target != &mark) return QVLabeledControl::onEvent(event);
    if (event.type == kEventChanged && mark.getValue() && (mark.clickOnOnly || groupId.value != 0)) {
        WidgetSafePtrT<QVWidget> alive(this);
        switchOffGroupMembers(this);
        if (!alive) return true;
    }
    if (!isPointerOrKeyEvent(event.type)) return QVLabeledControl::onEvent(event);
    // The box, not its mark, is what listeners and the group see.
    WidgetSafePtrT<QVWidget> alive(this);
    WidgetEvent copy = retarget(event, this);
    forwarding_ = true;
    const bool result = invokeEvent(this, copy);
    if (alive) forwarding_ = false;
    return result;
}

// ---- QVRadioButton ----

QVRadioButton::QVRadioButton() {
    mark.clickOnOnly = 1;
}

QV_CSS_TYPE_NAMED(QVRadioButton)

} // namespace qv
