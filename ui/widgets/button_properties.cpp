#include "ui/widgets/button_properties.h"

#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button.h"
#include "ui/widgets/check_box.h"

namespace qv {

namespace {

TextDirection getTextDirection(const QVButton* b) {
    return static_cast<TextDirection>(b->getTextDirection());
}
void setTextDirection(QVButton* b, TextDirection d) {
    b->setTextDirection(int32_t(d));
}

#define BUTTON_PROPERTY(var, owner, key, setter, getter)                                                     \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

constexpr const char* kClickOnOnlyText = "Only allow setting the button to the on state when clicking.";

} // namespace

void inflatePart(QVWidget& part, QVNode* node, const ResourceNode& info) {
    if (!node) return;
    ResourceNode sub = info;
    sub.node = node;
    sub.target = part.parent;
    part.onInflate(&sub);
}

PropertyTable* buttonPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        constexpr const char* kOwner = "QVButton";
        table.setCategory(PropertyTable::kCategoryOnOff);
        BUTTON_PROPERTY(squeezable, kOwner, "squeezable", &QVButton::setSqueezable, &QVButton::getSqueezable);
        table.addProperty(&describeProperty(squeezable, "Squeezable",
                                            "Allow squeezing below preferred size, down to width 0."));
        BUTTON_PROPERTY(repeat, kOwner, "auto-repeat", &QVButton::setAutoRepeat, &QVButton::getAutoRepeat);
        table.addProperty(&describeProperty(repeat, "Auto Repeat", "Fire repeatedly while pressed."));
        BUTTON_PROPERTY(toggle, kOwner, "toggle-mode", &QVButton::setToggleMode, &QVButton::getToggleMode);
        table.addProperty(
            &describeProperty(toggle, "Toggle Mode", "Toggle on and off instead of firing click events."));
        BUTTON_PROPERTY(onDown, kOwner, "toggle-on-down", &QVButton::setToggleOnDown,
                        &QVButton::getToggleOnDown);
        table.addProperty(&describeProperty(
            onDown, "Toggle on Down", "Toggle value on mouse down instead of click, when in toggle mode."));
        BUTTON_PROPERTY(direction, kOwner, "text-direction", &setTextDirection, &getTextDirection);
        table.addProperty(&describeProperty(direction, "Text Direction", "Direction of the text."));
        BUTTON_PROPERTY(toggleText, kOwner, "toggle-text", &QVButton::setToggleText,
                        &QVButton::getToggleText);
        table.addProperty(&describeProperty(toggleText, "Toggle Text Lines",
                                            "Display the second line of text when pressed."));
        BUTTON_PROPERTY(consume, kOwner, "consume-move", &QVButton::setConsumeMove,
                        &QVButton::getConsumeMove);
        table.addProperty(&describeProperty(consume, "Consume Mouse Move",
                                            "Prevent mouse move events from propagating to the parent."));
        BUTTON_PROPERTY(onOnly, kOwner, "click-on-only", &QVButton::setClickOnOnly,
                        &QVButton::getClickOnOnly);
        table.addProperty(&describeProperty(onOnly, "Click On Only", kClickOnOnlyText));
        BUTTON_PROPERTY(overflow, kOwner, "overflow-tooltip", &QVButton::setOverflowTooltip,
                        &QVButton::getOverflowTooltip);
        table.addProperty(&describeProperty(
            overflow, "Overflow Tooltip",
            "Show text in a tooltip when content overflows. Ignored if a custom tooltip is set."));
        static auto layoutTarget = makeInflateTarget("layout", &QVButton::layout, 1);
        static auto labelTarget = makeInflateTarget("textfield", &QVButton::label, 0);
        table.addInflateTarget(&layoutTarget);
        table.addInflateTarget(&labelTarget);
    });
    return &table;
}

PropertyTable* linkButtonPropertyTable() {
    static PropertyTable table(buttonPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        constexpr const char* kOwner = "QVLinkButton";
        BUTTON_PROPERTY(uri, kOwner, "uri", &QVLinkButton::setUri, &QVLinkButton::getUri);
        table.addProperty(&describeProperty(
            uri, "URI", "The target this link points at. The application opens it on click."));
        BUTTON_PROPERTY(visited, kOwner, "visited", &QVLinkButton::setVisited, &QVLinkButton::getVisited);
        table.addProperty(&describeProperty(
            visited, "Visited", "Whether the link has been followed (CSS :visited instead of :link)."));
    });
    return &table;
}

PropertyTable* toggleButtonPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryOnOff);
        BUTTON_PROPERTY(onOnly, "QVToggleButton", "click-on-only", &QVToggleButton::setClickOnOnly,
                        &QVToggleButton::getClickOnOnly);
        table.addProperty(&describeProperty(onOnly, "Click On Only", kClickOnOnlyText));
    });
    return &table;
}

PropertyTable* labeledControlPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        constexpr const char* kOwner = "QVLabeledControl";
        table.setCategory(PropertyTable::kCategoryOnOff);
        BUTTON_PROPERTY(squeezable, kOwner, "squeezable", &QVLabeledControl::setSqueezable,
                        &QVLabeledControl::getSqueezable);
        table.addProperty(&describeProperty(squeezable, "Squeezable",
                                            "Allow squeezing below preferred size, down to width 0."));
        BUTTON_PROPERTY(reverse, kOwner, "reverse-order", &QVLabeledControl::setReverseOrder,
                        &QVLabeledControl::getReverseOrder);
        table.addProperty(&describeProperty(reverse, "Reverse Order", "Reverse the layout order."));
        BUTTON_PROPERTY(overflow, kOwner, "overflow-tooltip", &QVLabeledControl::setOverflowTooltip,
                        &QVLabeledControl::getOverflowTooltip);
        table.addProperty(&describeProperty(
            overflow, "Overflow Tooltip",
            "Show text in a tooltip when content overflows. Ignored if a custom tooltip is set."));
        static auto layoutTarget = makeInflateTarget("layout", &QVLabeledControl::layout, 1);
        static auto labelTarget = makeInflateTarget("textfield", &QVLabeledControl::label, 0);
        table.addInflateTarget(&layoutTarget);
        table.addInflateTarget(&labelTarget);
    });
    return &table;
}

#undef BUTTON_PROPERTY

PropertyTable* QVLabeledControl::getProperties() {
    return labeledControlPropertyTable();
}

PropertyTable* QVCheckmark::getProperties() {
    return toggleButtonPropertyTable();
}

void QVLabeledControl::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    setSqueezable(node.readBool("squeezable", getSqueezable(), logger));
    setReverseOrder(node.readBool("reverse-order", getReverseOrder(), logger));
    setOverflowTooltip(node.readBool("overflow-tooltip", getOverflowTooltip(), logger));
    QVWidget::onInflate(info);
    if (QVNode* layoutNode = node.getNodeByPath("layout")) {
        // The node's widgets go into the inner layout, then it reads its own attributes.
        if (info->reader) info->reader->inflateChildren(&layout, layoutNode, info->observer);
        inflatePart(layout, layoutNode, *info);
    }
    inflatePart(label, node.getNodeByPath("textfield"), *info);
}

void QVCheckmark::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger)
        setClickOnOnly(info->node->readBool("click-on-only", getClickOnOnly(), *info->logger));
    QVToggleButton::onInflate(info);
}

PropertyTable* QVButton::getProperties() {
    return buttonPropertyTable();
}

PropertyTable* QVLinkButton::getProperties() {
    return linkButtonPropertyTable();
}

void QVButton::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    // Each default is the state left by the attributes read before it.
    setSqueezable(node.readBool("squeezable", getSqueezable(), logger));
    setAutoRepeat(node.readBool("auto-repeat", getAutoRepeat(), logger));
    setToggleMode(node.readBool("toggle-mode", getToggleMode(), logger));
    setToggleOnDown(node.readBool("toggle-on-down", getToggleOnDown(), logger));
    setToggleText(node.readBool("toggle-text", getToggleText(), logger));
    setConsumeMove(node.readBool("consume-move", getConsumeMove(), logger));
    setClickOnOnly(node.readBool("click-on-only", getClickOnOnly(), logger));
    setTextDirection(readEnumAttribute<int32_t>(&node, "text-direction", getTextDirection(),
                                                EnumNames<TextDirection>::table(), logger));
    setOverflowTooltip(node.readBool("overflow-tooltip", getOverflowTooltip(), logger));
    QVWidget::onInflate(info);
    inflatePart(label, node.getNodeByPath("textfield"), *info);
    inflatePart(layout, node.getNodeByPath("layout"), *info);
}

void QVLinkButton::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        const jx::ImmutableString uri = info->node->readString("uri", *info->logger);
        if (!uri.empty()) setUri(uri);
        setVisited(info->node->readBool("visited", getVisited(), *info->logger));
    }
    QVButton::onInflate(info);
}

} // namespace qv
