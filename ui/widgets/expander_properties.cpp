// The expander's class table and its reader of resource text.
#include "base/animation_manager.h"
#include "base/process_services.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/expander.h"

namespace qv {

namespace {

using E = QVExpander;

void setEasing(E* e, jx::Easing easing) {
    e->container.setAnimationEasing(int32_t(easing));
}
jx::Easing getEasing(const E* e) {
    return jx::Easing(e->container.getAnimationEasing());
}
void setDuration(E* e, float seconds) {
    e->container.setAnimationDuration(seconds);
}
float getDuration(const E* e) {
    return e->container.getAnimationDuration();
}

#define EXPANDER_PROPERTY(var, key, setter, getter)                                                          \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVExpander")

} // namespace

PropertyTable* expanderPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryOnOff);
        EXPANDER_PROPERTY(easing, "animation-easing", &setEasing, &getEasing);
        table.addProperty(&describeProperty(easing, "Animation Easing",
                                            "Animation easing function. Default uses the global default."));
        EXPANDER_PROPERTY(duration, "animation-duration", &setDuration, &getDuration);
        duration.setDefaultValue(0.0f);
        table.addProperty(&describeProperty(duration, "Animation Duration",
                                            "Animation duration. 0 uses the global default."));
        EXPANDER_PROPERTY(reverse, "reverse-order", &E::setReverseOrder, &E::getReverseOrder);
        table.addProperty(&describeProperty(reverse, "Reverse Order", "Reverse the layout order."));
        EXPANDER_PROPERTY(move, "move-content", &E::setMoveContent, &E::getMoveContent);
        table.addProperty(&describeProperty(move, "Move Content", "Move the content with the animation."));
        static auto headerTarget = makeInflateTarget("header", &E::header, 1);
        static auto containerTarget = makeInflateTarget("container", &E::container, 0);
        static auto layoutTarget = makeInflateTarget("layout", &E::sectionLayout, 0);
        table.addInflateTarget(&headerTarget);
        table.addInflateTarget(&containerTarget);
        table.addInflateTarget(&layoutTarget);
    });
    return &table;
}

PropertyTable* QVExpander::getProperties() {
    return expanderPropertyTable();
}

void QVExpander::onInflate(const ResourceNode* info) {
    // An expander read from resource text opens or closes without animation.
    InstantAnimationScope instant;
    QVWidget::onInflate(info);
    if (!info || !info->node) return;
    const int32_t value = getValue();
    QVNode& node = *info->node;
    jx::Logger& logger = info->logger ? *info->logger : threadLogger();
    if (QVNode* h = node.getNodeByPath("header")) {
        inflatePart(header, h, *info);
        WidgetsReader& reader = info->reader ? *info->reader : widgetsReader();
        reader.inflateChildren(&header, h, info->observer);
    }
    inflatePart(container, node.getNodeByPath("container"), *info);
    inflatePart(sectionLayout, node.getNodeByPath("layout"), *info);
    container.readAnimationAttributes(node, logger);
    setReverseOrder(node.readBool("reverse-order", getReverseOrder(), logger));
    setMoveContent(node.readBool("move-content", moveContent, logger));
    setValue(value);
}

} // namespace qv
