// The toggle container's class table and its reader of resource text.
#include "base/animation_manager.h"
#include "base/process_services.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/toggle_container.h"

namespace qv {

namespace {

using T = QVToggleContainer;

// The table works with ContainerToggle while the container stores a plain number, so the two enums
// must keep the same values. Going through setToggle means a number outside its range is ignored.
void setMode(T* c, ContainerToggle mode) {
    c->setToggle(int32_t(mode));
}
ContainerToggle getMode(const T* c) {
    return ContainerToggle(c->getToggle());
}
// A stored 0 makes effectiveEasing fall back to the config.
void setEasing(T* c, jx::Easing easing) {
    c->setAnimationEasing(int32_t(easing));
}
jx::Easing getEasing(const T* c) {
    return jx::Easing(c->getAnimationEasing());
}

// Each property is a function-local static because the table is given its address; an automatic
// variable would leave the table with a dangling pointer.
#define TOGGLE_PROPERTY(var, key, setter, getter)                                                            \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVToggleContainer")

} // namespace

// Built and filled on the first call, on top of the general widget table; later calls return the
// same table.
PropertyTable* toggleContainerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryOnOff);
        TOGGLE_PROPERTY(mode, "toggle", &setMode, &getMode);
        table.addProperty(&describeProperty(mode, "Toggle", "What to toggle when the value changes."));
        TOGGLE_PROPERTY(invert, "invert", &T::setInvert, &T::getInvert);
        table.addProperty(&describeProperty(invert, "Invert", "Invert the toggle state."));
        TOGGLE_PROPERTY(easing, "animation-easing", &setEasing, &getEasing);
        table.addProperty(&describeProperty(easing, "Easing", "Easing function for the toggle animation."));
        TOGGLE_PROPERTY(duration, "animation-duration", &T::setAnimationDuration, &T::getAnimationDuration);
        // Equals the initial value of duration_, which effectiveDuration replaces with the
        // configured default.
        duration.setDefaultValue(0.0f);
        table.addProperty(&describeProperty(duration, "Animation Duration",
                                            "Animation duration. 0 uses the global default."));
        TOGGLE_PROPERTY(clip, "always-clip", &T::setAlwaysClip, &T::getAlwaysClip);
        table.addProperty(&describeProperty(clip, "Always Clip",
                                            "Clip contents along the drawer edge for drawer toggle types."));
    });
    return &table;
}

PropertyTable* QVToggleContainer::getProperties() {
    return toggleContainerPropertyTable();
}

// Current values serve as fallbacks, so a missing attribute changes nothing. The results are only
// stored and take effect at the next animation.
void QVToggleContainer::readAnimationAttributes(QVNode& node, jx::Logger& logger) {
    bool present = false;
    const jx::ImmutableString easing =
        reader_detail::attributeText(&node, "animation-easing", logger, present);
    if (present) easing_ = int32_t(easingFromName(easing.view(), jx::Easing(easing_)));
    duration_ = node.readFloat("animation-duration", duration_, logger);
}

// Own attributes are applied before the base class inflates; without a node only the base class
// runs.
void QVToggleContainer::onInflate(const ResourceNode* info) {
    // The state read from resource text never animates.
    InstantAnimationScope instant;
    if (info && info->node) {
        QVNode& node = *info->node;
        jx::Logger& logger = info->logger ? *info->logger : threadLogger();
        // The mode is read first, so the invert flag that follows is applied under the mode from
        // the text and not under the default top drawer.
        setToggle(
            readEnumAttribute<int32_t>(&node, "toggle", mode_, EnumNames<ContainerToggle>::table(), logger));
        setInvert(node.readBool("invert", invert_, logger));
        readAnimationAttributes(node, logger);
        setAlwaysClip(node.readBool("always-clip", alwaysClip_, logger));
    }
    QVWidget::onInflate(info);
}

} // namespace qv
