// The dropdown: its popup slider, the arrow's press-and-drag, and keeping
// the field and the popup slider in step.
#include "ui/editors/number_dropdown.h"

#include "base/node_tree.h"
#include "ui/creation/widgets_reader.h"

namespace qv {

namespace {
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
} // namespace

QVSliderPopup::QVSliderPopup(QVWidget* target) : QVPopupWindow(target, kTargetIsInside) {
    layout.addClass(QVID("padding"));
    layout.setGravity(kAllSides);
    slider.setGravity(kAllSides);
    layout.insertChild(&slider, 0, nullptr, 0);
    insertChild(&layout, 0, nullptr, 0);
    setSetting(kSliderPopupSettings, true);
}

// Both widgets are members, so they are unlinked inside out before their own destructors run.
QVSliderPopup::~QVSliderPopup() {
    layout.removeChild(&slider, 0);
    removeChild(&layout, 0);
}

void QVSliderPopup::setAxis(int32_t axis) {
    layout.setAxis(axis);
    slider.setAxis(axis);
}

QVNumberEditDropdown::QVNumberEditDropdown() {
    arrowButton.addClass(QVID("flat"));
    arrowButton.addClass(QVID("arrow"));
    // The arrow is taken out of focus handling; pressArrow gives the focus to the slider instead.
    arrowButton.flags &= ~uint32_t(kFocusable);
    arrowButton.setConsumeMove(true);
    arrowIcon.addClass(QVID("caret-down"));
    arrowIcon.flags |= kIgnoreInput;
    arrowButton.insertChild(&arrowIcon, 0, nullptr, 0);
    innerLayout.insertChild(&arrowButton, 0, nullptr, 0);
    // The button would take the press itself; the dropdown sees it first.
    arrowButton.addEventHandler(
        [this](QVWidget*, const WidgetEvent& e) {
            // Mouse presses with other buttons are reported as handled too, but do nothing.
            if (e.type != kEventMouseDown) return false;
            if (e.button == 1) pressArrow(e);
            return true;
        },
        this);
    setDraggable(false);
}

// The handler holds a pointer to this field and the popup has it as its target, so both are let go
// before the arrow is taken apart.
QVNumberEditDropdown::~QVNumberEditDropdown() {
    arrowButton.removeEventHandlers(this);
    closePopup();
    arrowButton.removeChild(&arrowIcon, 0);
    innerLayout.removeChild(&arrowButton, 0);
}

QVID QVNumberEditDropdown::getCssTypeId(QVID& out) {
    out = QVID("QVNumberEditDropdown");
    return out;
}

jx::ImmutableString& QVNumberEditDropdown::getCssTypeName(jx::ImmutableString& out) {
    out = jx::ImmutableString("QVNumberEditDropdown");
    return out;
}

QVSliderPopup* QVNumberEditDropdown::livePopup() const {
    auto* p = static_cast<QVSliderPopup*>(popup.get());
    if (!p || (p->flags & kDying) || p->isClosing() || (p->layout.flags & kDying)) return nullptr;
    return p;
}

void QVNumberEditDropdown::closePopup() {
    if (QVSliderPopup* p = livePopup()) p->close();
}

QVSliderPopup* QVNumberEditDropdown::openPopup() {
    if (QVSliderPopup* open = livePopup()) return open;
    {
        WidgetBatchScope batch(this);
        auto* p = new QVSliderPopup(this);
        popup.set(p);
        // The slider covers the same range that dragging the field would, clamps included.
        const Range r = effectiveDragRange();
        p->slider.setRange({r.min, r.max});
        p->slider.setValueDouble(value);
        p->slider.setPower(power);
        p->setAxis(axis);
        PopupPlacement request = PopupPlacement::initUnplaced(PopupPlacement::kBelow);
        request.matchTargetWidth = axis == 0 ? 1 : 0;
        p->show(request);
    }
    // Looked up again instead of returning p, because showing the popup may already have closed
    // it; the caller then gets null.
    return livePopup();
}

// One press opens the popup and goes on as a drag of its slider. The thumb gets the mouse capture
// first, then a copy of the press in its own coordinates, so the moves that follow belong to it.
// With the popup already open, the press closes it.
void QVNumberEditDropdown::pressArrow(const WidgetEvent& e) {
    if (livePopup()) {
        closePopup();
        return;
    }
    QVSliderPopup* p = openPopup();
    if (!p) return;
    WidgetBatchScope batch(this);
    QVWidget* thumb = &p->slider.thumb;
    setCapturedWidget(thumb, 1, false);
    WidgetEvent press = e;
    // The coordinates belong to the event's target, or to this field when there is none.
    const WidgetPoint at = convertBetween(e.target ? e.target : this, {e.x, e.y}, thumb);
    press.x = at.x, press.y = at.y;
    invokeEvent(thumb, press);
    // Handling the press may have closed the popup, so the slider is touched only after another
    // check.
    if (livePopup()) setFocusedWidget(&p->slider, 2);
}

bool QVNumberEditDropdown::onEvent(WidgetEvent& e) {
    QVSliderPopup* open = livePopup();
    // There is no return here: the shortcut also goes on to the base field.
    if (e.type == kEventShortcut && e.refId == QVID("close").value && open) closePopup();
    if (e.type == kEventKeyDown && e.key == key::kEnter) {
        if (open)
            closePopup();
        else
            openPopup();
        // The popup was just opened or closed, so the pointer is refreshed before the tests below
        // use it. Enter then continues to the base class, which applies the text.
        open = livePopup();
    }
    if (e.type == kEventMouseDown) {
        if (e.button == 1 && e.target == &arrowButton)
            pressArrow(e);
        else if (e.button == 1 && e.target == this)
            openPopup();
        return true;
    }
    // While some widget holds the capture, moves end here and cannot act on the field beneath.
    if (e.type == kEventMouseMove && open && getCapturedWidget()) return true;
    if (e.type == kEventChanged && open) {
        if (e.target == &open->slider) {
            WidgetBatchScope batch(this);
            setValueDouble(open->slider.getValueDouble());
            return true;
        }
        const QVWidget* captured = getCapturedWidget();
        // The slider follows the field, except while the slider or its thumb has the capture. In
        // that case the change came from the drag, and writing it back would move the slider under
        // the pointer.
        if (e.target == this && captured != &open->slider && captured != &open->slider.thumb) {
            WidgetBatchScope batch(this);
            open->slider.setValueDouble(value);
        }
    }
    return QVNumberEditFloat::onEvent(e);
}

void QVNumberEditDropdown::applyText(bool revertOnError) {
    QVNumberEditFloat::applyText(revertOnError);
    QVWidget* focused = getFocusedWidget();
    // Focus within the field's logical tree keeps the popup open; once it has gone elsewhere,
    // applying the text closes it.
    if (livePopup() && focused && !isLogicalAncestorOf(this, focused)) closePopup();
}

void QVNumberEditDropdown::onFocusChanged(bool focused, int32_t reason) {
    // The base class applies the text on a focus change and may run handlers that delete this
    // field.
    WidgetSafePtrT<QVWidget> self(this);
    QVNumberEditFloat::onFocusChanged(focused, reason);
    if (!self || !focused) return;
    const QVWidget* captured = getCapturedWidget();
    if (captured == this || (reason == 2 && captured != &arrowButton)) openPopup();
}

void QVNumberEditDropdown::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) setPower(info->node->readDouble("power", power, *info->logger));
    QVNumberEditFloat::onInflate(info);
}

} // namespace qv
