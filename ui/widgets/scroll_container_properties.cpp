// The scroll container's class table and its reader of resource text.
#include "base/process_services.h"
#include "ui/creation/item_readers.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/scroll_container.h"

namespace qv {

namespace {

using Base = QVScrollContainerBase;

// A field of the container stored as it is.
template <class T, T Base::*Field> void setField(Base* c, T v) {
    c->*Field = v;
}
template <class T, T Base::*Field> T getField(const Base* c) {
    return c->*Field;
}

#define SCROLL_PROPERTY(var, key, setter, getter)                                                            \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVScrollContainerBase")
#define FIELD_PROPERTY(var, key, T, name)                                                                    \
    SCROLL_PROPERTY(var, key, (&setField<T, &Base::name>), (&getField<T, &Base::name>))

} // namespace

PropertyTable* scrollContainerPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        SCROLL_PROPERTY(axisX, "scroll-axis-x", &Base::setScrollAxisX, &Base::getScrollAxisX);
        axisX.setDisplayName(jx::ImmutableString("Scroll Axis X"));
        table.addProperty(&axisX);
        SCROLL_PROPERTY(axisY, "scroll-axis-y", &Base::setScrollAxisY, &Base::getScrollAxisY);
        axisY.setDisplayName(jx::ImmutableString("Scroll Axis Y"));
        table.addProperty(&axisY);
        // The one property of the table with a declared default: a delay of
        // -1 (the global option's) reads as no value.
        FIELD_PROPERTY(delay, "scrollbar-fade-delay", int32_t, fadeDelay);
        delay.setDefaultValue(-1);
        delay.limits().min = -1;
        delay.limits().max = 60000;
        delay.limits().dragRange = std::make_pair(0, 3000);
        table.addProperty(
            &describeProperty(delay, "Scrollbar Fade Delay",
                              "Delay (ms) before an auto-hide overlay scrollbar fades out after "
                              "scrolling. -1 uses the global option default."));
        SCROLL_PROPERTY(fade, "overflow-fadeout", &Base::setOverflowFadeout, &Base::getOverflowFadeout);
        table.addProperty(
            &describeProperty(fade, "Paint Fadeout", "Paint a fadeout when content overflows."));
        SCROLL_PROPERTY(clip, "clip-always", &Base::setClipAlways, &Base::getClipAlways);
        table.addProperty(&describeProperty(clip, "Always Clip", "Always clip the scroll content."));
        FIELD_PROPERTY(wheel, "wheel-scroll", WheelScrolling, wheelMode);
        table.addProperty(&describeProperty(wheel, "Wheel Scrolling", "Mouse wheel scroll mode."));
        FIELD_PROPERTY(resize, "resize-scroll", bool, resizeScroll);
        table.addProperty(
            &describeProperty(resize, "Resize Autoscroll", "Auto-scroll on resize to keep content in view."));
        FIELD_PROPERTY(over, "disable-overscroll", bool, disableOverscroll);
        table.addProperty(&describeProperty(over, "Disable Overscroll",
                                            "Suppress rubber-band overscroll/bounce at the scroll edges."));
        FIELD_PROPERTY(lock, "scroll-predominant-axis", bool, predominantAxis);
        table.addProperty(
            &describeProperty(lock, "Scroll Axis Lock",
                              "Lock pan/trackpad scrolling to the dominant axis: a vertical drag "
                              "does not drift horizontally (and vice versa)."));
    });
    return &table;
}

#undef SCROLL_PROPERTY
#undef FIELD_PROPERTY

PropertyTable* QVScrollContainerBase::getProperties() {
    return scrollContainerPropertyTable();
}

void QVScrollContainerBase::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    if (QVNode* both = node.getNodeByPath("scroll-axis")) {
        ScrollAxisOptions o = xOptions;
        readScrollAxisOptions(*info, both, o);
        setScrollAxisOptions(o);
    }
    if (QVNode* x = node.getNodeByPath("scroll-axis-x")) {
        ScrollAxisOptions o = xOptions;
        readScrollAxisOptions(*info, x, o);
        setScrollAxisX(o);
    }
    if (QVNode* y = node.getNodeByPath("scroll-axis-y")) {
        ScrollAxisOptions o = yOptions;
        readScrollAxisOptions(*info, y, o);
        setScrollAxisY(o);
    }
    wheelMode = WheelScrolling(readEnumAttribute<uint32_t>(&node, "wheel-scroll", uint32_t(wheelMode),
                                                           EnumNames<WheelScrolling>::table(), logger));
    fadeDelay = node.readInt("scrollbar-fade-delay", fadeDelay, logger);
    setOverflowFadeout(node.readBool("overflow-fadeout", overflowFadeout, logger));
    setClipAlways(node.readBool("clip-always", clipAlways, logger));
    resizeScroll = node.readBool("resize-scroll", resizeScroll, logger);
    disableOverscroll = node.readBool("disable-overscroll", disableOverscroll, logger);
    predominantAxis = node.readBool("scroll-predominant-axis", predominantAxis, logger);
    QVWidget::onInflate(info);
}

} // namespace qv
