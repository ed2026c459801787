// The slider's class table and its reader.
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/slider.h"

namespace qv {

namespace {

#define SLIDER_PROPERTY(var, key, setter, getter)                                                            \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVSlider")

} // namespace

PropertyTable* sliderPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryNumber);
        SLIDER_PROPERTY(range, "range", &QVSlider::setRange, &QVSlider::getRange);
        table.addProperty(&describeProperty(range, "Range", "Min and max range."));
        SLIDER_PROPERTY(power, "power", &QVSlider::setPower, &QVSlider::getPower);
        table.addProperty(
            &describeProperty(power, "Power", "Response curve. 1 for linear, >1 for logarithmic."));
        SLIDER_PROPERTY(direct, "drag-direct", &QVSlider::setDragDirect, &QVSlider::getDragDirect);
        table.addProperty(&describeProperty(direct, "Drag from Anywhere",
                                            "Drag the thumb by clicking anywhere in the slider."));
        SLIDER_PROPERTY(wheel, "wheel", &QVSlider::setWheel, &QVSlider::getWheel);
        table.addProperty(&describeProperty(wheel, "Wheel", "React to mouse wheel."));
        SLIDER_PROPERTY(lock, "mouse-lock", &QVSlider::setMouseLock, &QVSlider::getMouseLock);
        table.addProperty(&describeProperty(lock, "Mouse Lock", "Lock the mouse cursor while dragging."));
    });
    return &table;
}

#undef SLIDER_PROPERTY

PropertyTable* QVSlider::getProperties() {
    return sliderPropertyTable();
}

void QVSlider::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    // Exactly "x" (also what an absent key reads as) is horizontal, any
    // other text vertical; a slider stretches along its axis unless the
    // node gives a gravity.
    const jx::ImmutableString axis = node.readStringInto("axis", jx::ImmutableString("x"), logger);
    if (!axis.empty()) {
        setAxis(axis.sv() == "x" ? 0 : 1);
        setGravity(getAxis() == 0 ? (kGravityLeft | kGravityRight) : (kGravityTop | kGravityBottom));
    }
    if (QVNode* r = node.getNodeByPath("range")) {
        const jx::RangeD now = getRange();
        setRange({double(r->readFloat("min", float(now.min), logger)),
                  double(r->readFloat("max", float(now.max), logger))});
    }
    setDragDirect(node.readBool("drag-direct", getDragDirect(), logger));
    setPower(node.readDouble("power", getPower(), logger));
    setWheel(node.readBool("wheel", getWheel(), logger));
    setMouseLock(node.readBool("mouse-lock", getMouseLock(), logger));
    QVWidget::onInflate(info);
}

} // namespace qv
