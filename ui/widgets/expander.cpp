#include "ui/widgets/expander.h"

#include <algorithm>

#include "ui/core/widget_event.h"

namespace qv {

namespace {
constexpr uint32_t kAllSides =
    QVWidget::kGravityLeft | QVWidget::kGravityRight | QVWidget::kGravityTop | QVWidget::kGravityBottom;
} // namespace

QV_CSS_TYPE_NAMED(QVExpanderHeader)

void QVExpanderHeader::calculateContentPreferredSize(PreferredSize& out, AvailableSize available) {
    // Measured with the cross dimension unbounded, then fixed across the axis.
    const bool horizontal = layout.getAxis() == QVBoxLayout::kAxisX;
    AvailableSize offer = available;
    if (horizontal)
        offer.height = uint16_t(kUnconstrained);
    else
        offer.width = uint16_t(kUnconstrained);
    QVButton::calculateContentPreferredSize(out, offer);
    if (horizontal)
        out.minHeight = out.maxHeight = out.prefHeight;
    else
        out.minWidth = out.maxWidth = out.prefWidth;
}

QV_CSS_TYPE_NAMED(QVExpander)

QVExpander::QVExpander() {
    header.setGravity(kGravityLeft | kGravityRight);
    header.setToggleMode(true);
    header.label.setTextAlignToParent(true);
    setGravity(kGravityLeft | kGravityRight);
    sectionLayout.addClass(QVID("section-layout"));
    container.addClass(QVID("section-container"));
    container.setGravity(kAllSides);
    sectionLayout.flags2 |= kParentBackground;
    sectionLayout.setGravity(kAllSides);
    sectionLayout.setCrossAxisSize(2);
    sectionLayout.setMainAxisAlign(0);
    sectionLayout.setDistribution(QVBoxLayout::kDistributeGravity);
    sectionLayout.setOverflow(2);
    header.setGravity(kGravityLeft | kGravityTop);
    header.setValue(container.getValue());
    insertChild(&sectionLayout, 0, nullptr, 0);
    sectionLayout.insertChild(&header, 0, nullptr, 0);
    sectionLayout.insertChild(&container, 0, nullptr, 0);
    updateToggleMode();
}

QVExpander::~QVExpander() {
    if (container.parent == &sectionLayout) sectionLayout.removeChild(&container, 0);
    if (header.parent == &sectionLayout) sectionLayout.removeChild(&header, 0);
    if (sectionLayout.parent == this) removeChild(&sectionLayout, 0);
}

uint32_t QVExpander::getValueType(QVID) const {
    return 3;
}

void QVExpander::updateToggleMode() {
    int32_t mode =
        getReverseOrder() != moveContent ? QVToggleContainer::kDrawerTop : QVToggleContainer::kDrawerBottom;
    if (sectionLayout.getAxis() == QVBoxLayout::kAxisX) mode -= 1;
    container.setToggle(mode);
}

void QVExpander::setReverseOrder(bool on) {
    if (on == getReverseOrder()) return;
    sectionLayout.setReverseOrder(on);
    updateToggleMode();
}

void QVExpander::setMoveContent(bool on) {
    if (on == moveContent) return;
    moveContent = on;
    updateToggleMode();
}

void QVExpander::setAxis(int32_t axis) {
    if (axis == sectionLayout.getAxis()) return;
    header.setAxis(axis == QVBoxLayout::kAxisX ? QVBoxLayout::kAxisY : QVBoxLayout::kAxisX);
    sectionLayout.setAxis(axis);
    updateToggleMode();
}

void QVExpander::setValue(int32_t value) {
    header.setValue(value);
    container.setValue(value);
}

void QVExpander::onResized(WidgetSize oldSize) {
    QVWidget::onResized(oldSize);
    sectionLayout.setRectInMargins(getContentRect());
}

bool QVExpander::onEvent(WidgetEvent& event) {
    if (event.type != kEventChanged) return false;
    if (event.target == &container) {
        WidgetEvent copy = event;
        invokeEvent(this, copy);
        return true;
    }
    if (event.target == &header) {
        setValue(header.getValue());
        return true;
    }
    return false;
}

} // namespace qv
