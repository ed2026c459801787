// The spin box's class table and its reader.
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/spin_box.h"

namespace qv {

namespace {

#define SPIN_PROPERTY(var, key, setter, getter)                                                              \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVSpinBox")

} // namespace

PropertyTable* spinBoxPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        SPIN_PROPERTY(buttons, "buttons", &QVSpinBox::setButtons, &QVSpinBox::getButtons);
        table.addProperty(
            &describeProperty(buttons, "Button Layout", "Button placement relative to the value."));
        SPIN_PROPERTY(rotate, "rotate-arrows", &QVSpinBox::setRotateArrows, &QVSpinBox::getRotateArrows);
        table.addProperty(
            &describeProperty(rotate, "Rotate Arrows", "Rotate arrows when the dropdown is opened."));
        SPIN_PROPERTY(step, "step", &QVSpinBox::setStep, &QVSpinBox::getStep);
        table.addProperty(&describeProperty(step, "Step Size", "Increment/decrement step size."));
        SPIN_PROPERTY(limits, "limits", &QVSpinBox::setLimits, &QVSpinBox::getLimits);
        table.addProperty(&describeProperty(limits, "Limits", "Min and max limits."));
    });
    return &table;
}

#undef SPIN_PROPERTY

PropertyTable* QVSpinBox::getProperties() {
    return spinBoxPropertyTable();
}

void QVSpinBox::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    if (QVNode* l = node.getNodeByPath("limits"))
        setLimits({l->readInt("min", limits_.min, logger), l->readInt("max", limits_.max, logger)});
    step_ = node.readInt("step", step_, logger);
    setButtons(SpinButtonLayout(readEnumAttribute<int32_t>(&node, "buttons", int32_t(buttons_),
                                                           EnumNames<SpinButtonLayout>::table(), logger)));
    setRotateArrows(node.readBool("rotate-arrows", rotateArrows_, logger));
    QVWidget::onInflate(info);
}

} // namespace qv
