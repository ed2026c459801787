// The combo box's property table and resource-text reader.
#include "base/node_tree.h"
#include "ui/core/widget_context.h"
#include "ui/creation/item_readers.h"
#include "ui/creation/widgets_reader.h"
#include "ui/menus/combo_box.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/enum_tables.h"
#include "ui/properties/item_data.h"
#include "ui/properties/number_limits.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

StringItemSource& comboItemsOf(QVComboBox* combo) {
    return combo->items;
}

#define COMBO_BOOL(name, member)                                                                             \
    void set_##name(QVComboBox* c, bool on) {                                                                \
        c->member = on;                                                                                      \
    }                                                                                                        \
    bool get_##name(const QVComboBox* c) {                                                                   \
        return c->member;                                                                                    \
    }
COMBO_BOOL(autoset, autosetValue)
COMBO_BOOL(sendEnd, sendEndChange)
#undef COMBO_BOOL

void setSearch(QVComboBox* c, ComboSearchMode m) {
    c->searchMode = m;
}
ComboSearchMode getSearch(const QVComboBox* c) {
    return c->searchMode;
}
void setMaxWidth(QVComboBox* c, int32_t w) {
    c->menuMaxWidth = w;
}
int32_t getMaxWidth(const QVComboBox* c) {
    return c->menuMaxWidth;
}
void setFit(QVComboBox* c, bool on) {
    c->menuFitContent = on ? 1 : 0;
}
bool getFit(const QVComboBox* c) {
    return c->getMenuFitContent();
}
void setUpdate(QVComboBox* c, bool on) {
    c->setUpdateText(on);
}
bool getUpdate(const QVComboBox* c) {
    return c->getUpdateText();
}
void setFromText(QVComboBox* c, bool on) {
    c->setSetValueFromText(on);
}
bool getFromText(const QVComboBox* c) {
    return c->setValueFromText;
}

// The last selectable row of the combo box a property context is about.
double comboMaxValue(const PropertyContext& context) {
    auto* widget = static_cast<QVWidget*>(context.widget);
    auto* combo = widget ? jx::typedObjectCast<QVComboBox>(widget) : nullptr;
    return combo ? double(combo->getItemCount() - 1) : 0.0;
}

#define COMBO_PROPERTY(var, key, setter, getter)                                                             \
    static PropertyDetailT<decltype(setter), decltype(getter)> var(jx::ImmutableString(key), setter, getter, \
                                                                   "QVComboBox")

} // namespace

PropertyTable* comboBoxPropertyTable() {
    static PropertyTable table(buttonPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(2);
        NumberLimitsRef value = table.editLimits("value");
        if (value.index >= 0) value.setMin(0).setMaxProvider(&comboMaxValue);
        COMBO_PROPERTY(autoset, "autoset-value", &set_autoset, &get_autoset);
        table.addProperty(&describeProperty(
            autoset, "Autoselect Value", "Automatically update the widget value when an item is selected."));
        COMBO_PROPERTY(search, "search", &setSearch, &getSearch);
        table.addProperty(&describeProperty(search, "Search Mode",
                                            "When and how the list is searched by typing characters."));
        COMBO_PROPERTY(sendEnd, "send-end-change", &set_sendEnd, &get_sendEnd);
        table.addProperty(&describeProperty(sendEnd, "End Change Event",
                                            "Send a final change event after the dropdown is closed."));
        COMBO_PROPERTY(update, "update-text", &setUpdate, &getUpdate);
        table.addProperty(
            &describeProperty(update, "Auto Update Text", "Update the text when the value has changed."));
        COMBO_PROPERTY(fromText, "set-value-from-text", &setFromText, &getFromText);
        table.addProperty(&describeProperty(
            fromText, "Set Value From Text",
            "After a source reset or new source is set, select the item matching the current text."));
        COMBO_PROPERTY(maxWidth, "menu-max-width", &setMaxWidth, &getMaxWidth);
        maxWidth.setDefaultValue(-1); // -1: the configured width; left out when written
        table.addProperty(&describeProperty(maxWidth, "Menu Max Width",
                                            "Maximum width of the dropdown menu. Empty = global default, 0 = "
                                            "unlimited."));
        COMBO_PROPERTY(fit, "menu-fit-content", &setFit, &getFit);
        table.addProperty(
            &describeProperty(fit, "Menu Fit Content",
                              "Grow the menu to fit the widest seen item while open, up to the max width."));
        auto* items = ItemSourceList<&comboItemsOf>::newProperty("items", "QVComboBox");
        table.addProperty(&describeProperty(*items, "Items", "List items."));
    });
    return &table;
}

PropertyTable* QVComboBox::getProperties() {
    return comboBoxPropertyTable();
}

void readDropdownAttributes(DropdownSelectItemViewer& viewer, QVWidget& widget, const InflateInfo& info) {
    QVNode* node = info.node;
    const jx::ImmutableString width = node->readString("menu-max-width", *info.logger);
    if (!width.empty()) viewer.menuMaxWidth = widget.parseLengthText(width.view(), viewer.menuMaxWidth);
    if (QVNode* fit = node->getNodeByPath("menu-fit-content"))
        viewer.menuFitContent = fit->value().getBool() ? 1 : 0;
}

void QVComboBox::onInflate(const ResourceNode* info) {
    if (info && info->node && info->logger) {
        QVNode* node = info->node;
        jx::Logger& log = *info->logger;
        autosetValue = node->readBool("autoset-value", autosetValue, log);
        searchMode = ComboSearchMode(
            readEnumAttribute(node, "search", int32_t(searchMode), EnumNames<ComboSearchMode>::table(), log));
        sendEndChange = node->readBool("send-end-change", sendEndChange, log);
        setUpdateText(node->readBool("update-text", updateText, log));
        setSetValueFromText(node->readBool("set-value-from-text", setValueFromText, log));
        readDropdownAttributes(*this, *this, *info);
        readStringItems(*info, node, &items);
    }
    QVButton::onInflate(info);
    if (info && info->node)
        if (QVNode* a = info->node->getNodeByPath("arrow")) inflatePart(arrow, a, *info);
}

} // namespace qv
