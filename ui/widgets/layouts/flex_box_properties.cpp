// The flex box's class table (its own settings and the child-layout rows
// it offers its children) and its resource-text readers.
#include <string>

#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/button_properties.h"
#include "ui/widgets/layouts/flex_box.h"
#include "ui/widgets/layouts/layout_readers.h"

namespace qv {

namespace {

// The box keeps its settings as integers; these give the rows their enum types.
#define FLEX_ENUM_ACCESSORS(Name, Enum)                                                                      \
    Enum get##Name(const QVFlexBox* box) {                                                                   \
        return static_cast<Enum>(uint32_t(box->get##Name()));                                                \
    }                                                                                                        \
    void set##Name(QVFlexBox* box, Enum value) {                                                             \
        box->set##Name(int32_t(value));                                                                      \
    }
FLEX_ENUM_ACCESSORS(Direction, FlexDirection)
FLEX_ENUM_ACCESSORS(Wrap, FlexWrap)
FLEX_ENUM_ACCESSORS(JustifyContent, FlexJustify)
FLEX_ENUM_ACCESSORS(AlignItems, FlexAlignItems)
FLEX_ENUM_ACCESSORS(AlignContent, FlexAlignContent)
#undef FLEX_ENUM_ACCESSORS

// Child-layout accessors: the child and the box whose layout reads the value.
float childGrow(QVWidget* c, QVFlexBox*) {
    return getFlexGrow(c);
}
void setChildGrow(QVWidget* c, QVFlexBox*, float v) {
    setFlexGrow(c, v);
}
float childShrink(QVWidget* c, QVFlexBox*) {
    return getFlexShrink(c);
}
void setChildShrink(QVWidget* c, QVFlexBox*, float v) {
    setFlexShrink(c, v);
}
int32_t childBasis(QVWidget* c, QVFlexBox*) {
    return getFlexBasis(c);
}
void setChildBasis(QVWidget* c, QVFlexBox*, int32_t v) {
    setFlexBasis(c, v);
}
FlexAlignSelf childAlignSelf(QVWidget* c, QVFlexBox*) {
    return static_cast<FlexAlignSelf>(uint32_t(getFlexAlignSelf(c)));
}
void setChildAlignSelf(QVWidget* c, QVFlexBox*, FlexAlignSelf v) {
    setFlexAlignSelf(c, int32_t(v));
}
int32_t childOrder(QVWidget* c, QVFlexBox*) {
    return getFlexOrder(c);
}
void setChildOrder(QVWidget* c, QVFlexBox*, int32_t v) {
    setFlexOrder(c, v);
}

#define FLEX_PROPERTY(var, key, setter, getter, owner)                                                       \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   owner)

} // namespace

PropertyTable* flexBoxPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        constexpr const char* kBox = "QVFlexBox";
        FLEX_PROPERTY(direction, "direction", &setDirection, &getDirection, kBox);
        table.addProperty(&describeProperty(direction, "Direction", "Main axis direction for flex layout."));
        FLEX_PROPERTY(wrap, "wrap", &setWrap, &getWrap, kBox);
        table.addProperty(&describeProperty(wrap, "Wrap", "Whether flex items wrap onto multiple lines."));
        FLEX_PROPERTY(justify, "justify-content", &setJustifyContent, &getJustifyContent, kBox);
        table.addProperty(
            &describeProperty(justify, "Justify Content", "Distribution of items along the main axis."));
        FLEX_PROPERTY(items, "align-items", &setAlignItems, &getAlignItems, kBox);
        table.addProperty(&describeProperty(items, "Align Items", "Default cross-axis alignment for items."));
        FLEX_PROPERTY(content, "align-content", &setAlignContent, &getAlignContent, kBox);
        table.addProperty(
            &describeProperty(content, "Align Content", "Distribution of lines along the cross axis."));
        FLEX_PROPERTY(mainGap, "main-gap", &QVFlexBox::setMainGap, &QVFlexBox::getMainGap, kBox);
        table.addProperty(&describeProperty(mainGap, "Main Gap", "Gap between items along the main axis."));
        FLEX_PROPERTY(crossGap, "cross-gap", &QVFlexBox::setCrossGap, &QVFlexBox::getCrossGap, kBox);
        table.addProperty(
            &describeProperty(crossGap, "Cross Gap", "Gap between lines along the cross axis."));

        constexpr const char* kChild = "QVWidget";
        FLEX_PROPERTY(grow, "flex-grow", &setChildGrow, &childGrow, kChild);
        table.addProperty(&describeProperty(grow, "Flex Grow", "Flex grow factor for this item."));
        FLEX_PROPERTY(shrink, "flex-shrink", &setChildShrink, &childShrink, kChild);
        table.addProperty(&describeProperty(shrink, "Flex Shrink", "Flex shrink factor for this item."));
        FLEX_PROPERTY(basis, "flex-basis", &setChildBasis, &childBasis, kChild);
        table.addProperty(&describeProperty(basis, "Flex Basis",
                                            "Initial main size before flex distribution (-1 = auto)."));
        FLEX_PROPERTY(alignSelf, "align-self", &setChildAlignSelf, &childAlignSelf, kChild);
        table.addProperty(
            &describeProperty(alignSelf, "Align Self", "Cross-axis alignment override for this item."));
        FLEX_PROPERTY(order, "order", &setChildOrder, &childOrder, kChild);
        table.addProperty(&describeProperty(order, "Order", "Layout order override for this item."));
    });
    return &table;
}

#undef FLEX_PROPERTY

PropertyTable* QVFlexBox::getProperties() {
    return flexBoxPropertyTable();
}

jx::ImmutableString readLayoutText(QVNode& node, const char* key, jx::Logger& logger) {
    QVNode* n = node.findNodeResolved(key, logger);
    if (!n) return {};
    const jx::VariantArray* words = n->value().getArray();
    if (!words) return node.readString(key, logger);
    // Resource text reads "100px 1fr" as a list of words: join them again.
    std::string joined;
    for (int32_t i = 0; i < words->count(); ++i) {
        if (i) joined += ' ';
        joined += words->get(i)->convertToString().sv();
    }
    return jx::ImmutableString(jx::StringView(joined.data(), joined.size()));
}

// A gap of resource text: an integer prefix in unscaled units; absent or
// empty text changes nothing, a text that is no number gives 0.
bool readLayoutGap(QVNode& node, const char* key, jx::Logger& logger, int32_t& out) {
    const jx::ImmutableString text = readLayoutText(node, key, logger);
    if (text.empty()) return false;
    out = DpiScale{96, 96}.parseLengthText(text.view(), 0);
    return true;
}

void QVFlexBox::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode& node = *info->node;
        jx::Logger& logger = *info->logger;
        setDirection(readLayoutEnum<FlexDirection>(node, "direction", getDirection(), logger));
        setWrap(readLayoutEnum<FlexWrap>(node, "wrap", getWrap(), logger));
        setJustifyContent(readLayoutEnum<FlexJustify>(node, "justify-content", getJustifyContent(), logger));
        setAlignItems(readLayoutEnum<FlexAlignItems>(node, "align-items", getAlignItems(), logger));
        setAlignContent(readLayoutEnum<FlexAlignContent>(node, "align-content", getAlignContent(), logger));
        int32_t gap = 0;
        if (readLayoutGap(node, "main-gap", logger, gap)) setMainGap(gap);
        if (readLayoutGap(node, "cross-gap", logger, gap)) setCrossGap(gap);
    }
    QVWidget::onInflate(info);
}

void QVFlexBox::inflateChildLayout(QVWidget* child, const ResourceNode* info) {
    if (!child || !info || !info->node || !info->logger) return;
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    const float grow = node.readFloat("flex-grow", getFlexGrow(child), logger);
    const float shrink = node.readFloat("flex-shrink", getFlexShrink(child), logger);
    const int32_t basis = node.readInt("flex-basis", getFlexBasis(child), logger);
    const int32_t align = readLayoutEnum<FlexAlignSelf>(node, "align-self", getFlexAlignSelf(child), logger);
    const int32_t order = node.readInt("order", getFlexOrder(child), logger);
    setFlexGrow(child, grow);
    setFlexShrink(child, shrink);
    setFlexBasis(child, basis);
    setFlexAlignSelf(child, align);
    setFlexOrder(child, order);
}

} // namespace qv
