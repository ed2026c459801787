// The knob's class table and its resource-text reader.
#include "audio_ui/knob.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

// The object is a function-local static so that it outlives the lambda that fills the table, which
// is handed only its address. Taking both types with decltype lets one macro serve setters and
// getters of differing signatures.
#define KNOB_PROPERTY(var, key, setter, getter)                                                              \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVKnob")

// Returns the reference it was given, so a property can be named and have its address taken within
// one addProperty call.
template <class P> P& named(P& property, const char* displayName) {
    property.setDisplayName(jx::ImmutableString(displayName));
    return property;
}

// The side a text names byte for byte; false when it names none.
bool tooltipSideNamed(jx::StringView text, TooltipSide& out) {
    static constexpr const char* kNames[] = {"auto", "above", "below"};
    // The index becomes the enum value, so kNames must stay in the order of TooltipSide. out is
    // written on a match only, and a caller's value survives an unknown name.
    for (int i = 0; i < 3; ++i)
        if (text == jx::StringView(kNames[i])) {
            out = TooltipSide(i);
            return true;
        }
    return false;
}

} // namespace

// Builds on the widget table and hands the filling to a static guard, so later calls return the
// same table instead of adding the properties again.
PropertyTable* knobPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryNumber);
        KNOB_PROPERTY(lock, "mouse-lock", &QVKnob::setMouseLock, &QVKnob::getMouseLock);
        table.addProperty(&named(lock, "Mouse Lock"));
        KNOB_PROPERTY(speed, "speed", &QVKnob::setSpeed, &QVKnob::getSpeed);
        table.addProperty(&named(speed, "Speed"));
        KNOB_PROPERTY(steps, "step-count", &QVKnob::setStepCount, &QVKnob::getStepCount);
        table.addProperty(&named(steps, "Step Count"));
        KNOB_PROPERTY(tip, "drag-tooltip", &QVKnob::setDragTooltip, &QVKnob::getDragTooltip);
        table.addProperty(&named(tip, "Drag Tooltip"));
        KNOB_PROPERTY(side, "tooltip-side", &QVKnob::setTooltipSide, &QVKnob::getTooltipSide);
        table.addProperty(&named(side, "Tooltip Side"));
        KNOB_PROPERTY(range, "range", &QVKnob::applyRange, &QVKnob::getRange);
        table.addProperty(&named(range, "Value Range"));
        KNOB_PROPERTY(frames, "strip-frames", &QVKnob::setStripFrames, &QVKnob::getStripFrames);
        table.addProperty(&named(frames, "Strip Frames"));
        KNOB_PROPERTY(columns, "strip-columns", &QVKnob::setStripColumns, &QVKnob::getStripColumns);
        table.addProperty(&named(columns, "Strip Columns"));
    });
    return &table;
}

#undef KNOB_PROPERTY

PropertyTable* QVKnob::getProperties() {
    return knobPropertyTable();
}

// Each read gets the knob's present setting as its fallback, so the order of defaults is: what the
// knob holds, then what the resource says. Both paths end in the base class's onInflate, also when
// there is no node or logger to read from.
void QVKnob::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    setStepCount(node.readInt("step-count", stepCount_, logger));
    setMouseLock(node.readBool("mouse-lock", getMouseLock(), logger));
    setSpeed(node.readFloat("speed", getSpeed(), logger));
    setDragTooltip(node.readBool("drag-tooltip", getDragTooltip(), logger));
    bool present = false;
    const jx::ImmutableString side = reader_detail::attributeText(&node, "tooltip-side", logger, present);
    // The result is ignored on purpose of the fallback: text that names no side leaves tooltipSide
    // as it was.
    if (present) tooltipSideNamed(side.view(), tooltipSide);
    setProcedural(node.readBool("procedural", getProcedural(), logger));
    // The bounds may come in either order, and a bound left out falls back to the current one.
    // With a range of 0..1 and only min = 5 given, a is 5 and b is 1, which gives 1..5.
    if (QVNode* r = node.getNodeByPath("range")) {
        const double a = r->readDouble("min", minimum_, logger), b = r->readDouble("max", maximum_, logger);
        minimum_ = std::min(a, b);
        maximum_ = std::max(a, b);
        // Setting the value again must follow both assignments, so that setValueDouble meets the
        // new bounds and not a mix of old and new.
        setValueDouble(value_);
    }
    setStripFrames(node.readInt("strip-frames", getStripFrames(), logger));
    setStripColumns(node.readInt("strip-columns", getStripColumns(), logger));
    QVWidget::onInflate(info);
}

} // namespace qv
