// QVSpinBox: construction, the button layout, clamping, stepping and the
// key, click and field events.
#include "ui/widgets/spin_box.h"

#include <cstdio>
#include <limits>

#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"

namespace qv {

namespace {

const QVID kDec("dec");
const QVID kInc("inc");
const QVID kArrowClasses[4] = {QVID("arrow-left"), QVID("arrow-right"), QVID("arrow-up"), QVID("arrow-down")};
constexpr uint32_t kAllGravity =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;

bool alwaysShowsFocusVisible() {
    const WidgetContext* c = WidgetContext::current();
    return c && c->config.alwaysShowFocusVisible;
}

} // namespace

bool QVSpinBox::QVEdit::onEvent(WidgetEvent& event) {
    if (event.type == kEventMouseDown && event.button == 1 && event.target == this &&
        getCapturedWidget() == this) {
        flags |= kFocusable;
        setFocusedWidget(this, 2);
    }
    return QVEditField::onEvent(event);
}

void QVSpinBox::QVEdit::onFocusChanged(bool focused, int32_t reason) {
    QVEditField::onFocusChanged(focused, reason);
    if (focused || reason == 1) return;
    flags &= ~kFocusable;
    // Typing ended: the field shows the number the spin box holds.
    if (auto* box = jx::typedObjectCast<QVSpinBox>(parent ? parent->parent : nullptr)) box->showValueText();
}

QVSpinBox::QVSpinBox() {
    insertChild(&layout, 0, nullptr, 0);
    layout.setRect(getContentRect());
    layout.setGravity(kAllGravity);
    layout.setCrossAxisSize(2);
    layout.setDistribution(2);
    layout.setSpacing(0);
    decButton.insertChild(&decIcon, 0, nullptr, 0);
    incButton.insertChild(&incIcon, 0, nullptr, 0);
    for (QVButton* b : {&decButton, &incButton}) {
        b->flags &= ~kFocusable;
        b->setAutoRepeat(true);
    }
    decButton.setId(kDec);
    incButton.setId(kInc);
    field.setTextAlign(2);
    field.setEditType(kEditTypeNumber);
    field.setFocusSelectAll(true);
    field.setText(jx::ImmutableString::fromStaticCString("0"));
    field.flags &= ~kFocusable;
    rebuildLayout();
    flags |= kFocusable;
}

QVSpinBox::~QVSpinBox() {
    for (QVWidget* w : {static_cast<QVWidget*>(&field), static_cast<QVWidget*>(&decButton),
                        static_cast<QVWidget*>(&incButton)})
        if (w->parent) w->parent->removeChild(w, 0);
    if (decIcon.parent) decButton.removeChild(&decIcon, 0);
    if (incIcon.parent) incButton.removeChild(&incIcon, 0);
    if (layout.parent) removeChild(&layout, 0);
}

QVID QVSpinBox::getCssTypeId(QVID& out) {
    out = QVID("QVSpinBox");
    return out;
}

jx::ImmutableString& QVSpinBox::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString::fromStaticCString("QVSpinBox");
    return out;
}

uint32_t QVSpinBox::getValueType(QVID) const {
    return 4;
}

void QVSpinBox::onContentRectChanged(const jx::Rect& oldContentRect) {
    QVWidget::onContentRectChanged(oldContentRect);
    layout.setRect(getContentRect());
    updateArrowClasses();
}

void QVSpinBox::setAxis(int32_t axis) {
    if (axis == layout.getAxis()) return;
    layout.setAxis(axis);
    rebuildLayout();
}

void QVSpinBox::rebuildLayout() {
    for (QVWidget* w : {static_cast<QVWidget*>(&field), static_cast<QVWidget*>(&decButton),
                        static_cast<QVWidget*>(&incButton)})
        if (w->parent) w->parent->removeChild(w, 0);
    updateArrowClasses();
    field.setGravity(kAllGravity);
    const bool y = layout.getAxis() == QVBoxLayout::kAxisY;
    decButton.setAxis(layout.getAxis());
    incButton.setAxis(layout.getAxis());
    QVButton& first = y ? incButton : decButton;
    QVButton& second = y ? decButton : incButton;
    const uint32_t start =
        y ? (kGravityLeft | kGravityRight | kGravityTop) : (kGravityLeft | kGravityTop | kGravityBottom);
    const uint32_t end =
        y ? (kGravityLeft | kGravityRight | kGravityBottom) : (kGravityRight | kGravityTop | kGravityBottom);
    auto add = [&](QVWidget& w, uint32_t gravity) {
        if (gravity) w.setGravity(gravity);
        layout.insertChild(&w, 0, nullptr, 0);
    };
    switch (buttons_) {
    case ButtonLayout::Before:
        add(first, start), add(second, start), add(field, 0);
        break;
    case ButtonLayout::Both:
        add(first, start), add(field, 0), add(second, end);
        break;
    case ButtonLayout::After:
        add(field, 0), add(first, end), add(second, end);
        break;
    default:
        add(field, 0);
        break;
    }
}

void QVSpinBox::updateArrowClasses() {
    for (QVIcon* icon : {&decIcon, &incIcon})
        for (QVID c : kArrowClasses) icon->removeClass(c);
    const bool r = (layout.getAxis() == QVBoxLayout::kAxisY) != rotateArrows_;
    decIcon.addClass(r ? kArrowClasses[3] : kArrowClasses[0]);
    incIcon.addClass(r ? kArrowClasses[2] : kArrowClasses[1]);
}

void QVSpinBox::setButtons(ButtonLayout buttons) {
    if (buttons == buttons_) return;
    buttons_ = buttons;
    rebuildLayout();
}

void QVSpinBox::setRotateArrows(bool on) {
    if (on == rotateArrows_) return;
    rotateArrows_ = on;
    updateArrowClasses();
}

void QVSpinBox::setValueInternal(int64_t value, bool updateText) {
    const int32_t v = value > limits_.max ? limits_.max : int32_t(std::max<int64_t>(value, limits_.min));
    if (v == value_) return;
    value_ = v;
    if (updateText) showValueText();
    WidgetEvent changed(kEventChanged);
    invokeEvent(this, changed);
}

void QVSpinBox::showValueText() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value_);
    if (field.getText().view() != jx::StringView(text)) field.setText(jx::ImmutableString(text));
}

void QVSpinBox::setLimits(const jx::Range& limits) {
    const jx::Range next{std::min(limits.min, limits.max), limits.max};
    if (next == limits_) return;
    limits_ = next;
    // Clamped into them; text and Changed only when the value changes.
    setValue(value_);
}

bool QVSpinBox::stepUp() {
    if (step_ == 0) return false;
    const int64_t s = step_, v = value_;
    const int64_t r = (s + v % s) % s;
    setValueInternal(v + s - r, true);
    return true;
}

bool QVSpinBox::stepDown() {
    if (step_ == 0) return false;
    const int64_t s = step_, v = value_;
    const int64_t r = (s + v % s) % s;
    setValueInternal(r != 0 ? v - r : v - s, true);
    return true;
}

int32_t QVSpinBox::parseNumber(jx::StringView text) {
    const std::string_view t = text;
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int64_t n = 0;
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        n = std::min<int64_t>(n * 10 + (t[i] - '0'), kLimit);
    if (negative) n = -n;
    return int32_t(
        std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void QVSpinBox::switchEditMode() {
    if (field.flags & kFocusable) {
        field.flags &= ~kFocusable;
        if (getFocusedWidget() == &field) setFocusedWidget(this, 0);
        showValueText();
    } else {
        field.flags |= kFocusable;
        if (getFocusedWidget() == this) setFocusedWidget(&field, 0);
    }
}

bool QVSpinBox::onKeyDown(const WidgetEvent& e) {
    if (e.key == key::kEnter) {
        switchEditMode();
        return true;
    }
    const bool y = getAxis() == QVBoxLayout::kAxisY;
    switch (e.key) {
    case key::kUp:
    case key::kGamepadUp:
        return y && stepUp();
    case key::kRight:
    case key::kGamepadRight:
        return !y && stepUp();
    case key::kDown:
    case key::kGamepadDown:
        return y && stepDown();
    case key::kLeft:
    case key::kGamepadLeft:
        return !y && stepDown();
    default:
        return false;
    }
}

bool QVSpinBox::onEvent(WidgetEvent& e) {
    const bool keyEvent = e.type == kEventKeyDown || e.type == kEventKeyUp || e.type == kEventKeyPressed;
    bool skipKeys = false;
    if (keyEvent && getFocusedWidget() == this && getFocusVisible() && !alwaysShowsFocusVisible()) {
        if (e.isFocusNavigationKey()) return false;
        if (e.type == kEventKeyDown && e.key == key::kEnter) {
            setFocusVisible(false);
            return true;
        }
        skipKeys = e.type != kEventKeyDown;
    }
    if (!skipKeys && e.type == kEventKeyDown && onKeyDown(e)) return true;
    if (e.type == kEventClick && e.target && e.target->id == kDec) return stepDown();
    if (e.type == kEventClick && e.target && e.target->id == kInc) return stepUp();
    if (e.type == kEventChanged && e.target == &field) {
        setValueInternal(parseNumber(field.getText().view()), false);
        return true;
    }
    return false;
}

} // namespace qv
