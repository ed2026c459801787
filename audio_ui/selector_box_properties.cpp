// The selector box's class table and its resource-text reader.
#include "audio_ui/selector_box.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

#define SELECTOR_BOX_PROPERTY(var, key, name, setter, getter)                                                \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVSelectorBox");                         \
    var.setDisplayName(jx::ImmutableString(name));                                                           \
    table.addProperty(&var)

constexpr int32_t kNoIndex = -1000000;

} // namespace

PropertyTable* selectorBoxPropertyTable() {
    static PropertyTable table(textAreaPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        SELECTOR_BOX_PROPERTY(columns, "columns", "Columns", &QVSelectorBox::setColumns,
                              &QVSelectorBox::getColumns);
        SELECTOR_BOX_PROPERTY(hfirst, "horizontal-first", "Horizontal First",
                              &QVSelectorBox::setHorizontalFirst, &QVSelectorBox::getHorizontalFirst);
        SELECTOR_BOX_PROPERTY(hover, "change-on-hover", "Change On Hover", &QVSelectorBox::setChangeOnHover,
                              &QVSelectorBox::getChangeOnHover);
        SELECTOR_BOX_PROPERTY(shrink, "shrink-to-fit", "Shrink To Fit", &QVSelectorBox::setShrinkToFit,
                              &QVSelectorBox::getShrinkToFit);
        SELECTOR_BOX_PROPERTY(range, "range", "Value Range", &QVSelectorBox::setRange,
                              &QVSelectorBox::getRange);
        SELECTOR_BOX_PROPERTY(selected, "selected", "Selected Index", &QVSelectorBox::setSelectedIndex,
                              &QVSelectorBox::getSelectedIndex);
    });
    return &table;
}

#undef SELECTOR_BOX_PROPERTY

PropertyTable* QVSelectorBox::getProperties() {
    return selectorBoxPropertyTable();
}

void QVSelectorBox::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVTextArea::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    setColumns(node.readInt("columns", columns, logger));
    setHorizontalFirst(node.readBool("horizontal-first", horizontalFirst, logger));
    setChangeOnHover(node.readBool("change-on-hover", changeOnHover, logger));
    setShrinkToFit(node.readBool("shrink-to-fit", shrinkToFit, logger));
    if (QVNode* r = node.getNodeByPath("range"))
        setRange({r->readDouble("min", minimum, logger), r->readDouble("max", maximum, logger)});
    const int32_t selected = node.readInt("selected", kNoIndex, logger);
    if (selected != kNoIndex) setValueDouble(double(selected) + minimum);
    QVTextArea::onInflate(info);
}

} // namespace qv
