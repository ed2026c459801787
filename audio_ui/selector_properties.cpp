// The selector's class table and its resource-text reader.
#include "audio_ui/selector.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/compound_values.h"
#include "ui/properties/property_detail.h"
#include "ui/properties/property_view.h"

namespace qv {

namespace {

#define SELECTOR_PROPERTY(var, key, setter, getter)                                                          \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVSelector")

template <class P> P& named(P& property, const char* displayName) {
    property.setDisplayName(jx::ImmutableString(displayName));
    return property;
}

constexpr int32_t kNoIndex = -1000000;

} // namespace

PropertyTable* selectorPropertyTable() {
    static PropertyTable table(widgetPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(PropertyTable::kCategoryChoice);
        SELECTOR_PROPERTY(columns, "columns", &QVSelector::setColumns, &QVSelector::getColumns);
        table.addProperty(&named(columns, "Columns"));
        SELECTOR_PROPERTY(font, "font-size", &QVSelector::setFontSize, &QVSelector::getFontSize);
        table.addProperty(&named(font, "Font Size"));
        SELECTOR_PROPERTY(hfirst, "horizontal-first", &QVSelector::setHorizontalFirst,
                          &QVSelector::getHorizontalFirst);
        table.addProperty(&named(hfirst, "Horizontal First"));
        SELECTOR_PROPERTY(none, "allow-no-selection", &QVSelector::setAllowNoSelection,
                          &QVSelector::getAllowNoSelection);
        table.addProperty(&named(none, "Allow No Selection"));
        SELECTOR_PROPERTY(hover, "change-on-hover", &QVSelector::setChangeOnHover,
                          &QVSelector::getChangeOnHover);
        table.addProperty(&named(hover, "Change On Hover"));
        SELECTOR_PROPERTY(pending, "pointer-pending", &QVSelector::setPointerPending,
                          &QVSelector::getPointerPending);
        table.addProperty(&named(pending, "Pointer Pending"));
        SELECTOR_PROPERTY(previous, "previous-selected", &QVSelector::setPreviousSelected,
                          &QVSelector::getPreviousSelected);
        table.addProperty(&named(previous, "Previous Selected"));
        SELECTOR_PROPERTY(range, "range", &QVSelector::setRange, &QVSelector::getRange);
        table.addProperty(&named(range, "Value Range"));
        SELECTOR_PROPERTY(selected, "selected", &QVSelector::setSelectedIndex, &QVSelector::getSelectedIndex);
        table.addProperty(&named(selected, "Selected Index"));
    });
    return &table;
}

#undef SELECTOR_PROPERTY

PropertyTable* QVSelector::getProperties() {
    return selectorPropertyTable();
}

void QVSelector::onInflate(const ResourceNode* info) {
    if (!info || !info->node || !info->logger) return QVWidget::onInflate(info);
    QVNode& node = *info->node;
    jx::Logger& logger = *info->logger;
    setColumns(node.readInt("columns", columns_, logger));
    setFontSize(node.readFloat("font-size", fontSize_, logger));
    setHorizontalFirst(node.readBool("horizontal-first", horizontalFirst_, logger));
    setAllowNoSelection(node.readBool("allow-no-selection", allowNoSelection_, logger));
    setChangeOnHover(node.readBool("change-on-hover", changeOnHover_, logger));
    setPointerPending(node.readBool("pointer-pending", pointerPending_, logger));
    setPreviousSelected(node.readInt("previous-selected", previousSelected_, logger));
    if (QVNode* r = node.getNodeByPath("range"))
        setRange({r->readDouble("min", minimum_, logger), r->readDouble("max", maximum_, logger)});
    const int32_t selected = node.readInt("selected", kNoIndex, logger);
    if (selected != kNoIndex) setValueDouble(double(selected) + minimum_);
    QVWidget::onInflate(info);
}

} // namespace qv
