// The editable combo box's property table and resource-text reader.
#include "base/node_tree.h"
#include "ui/creation/item_readers.h"
#include "ui/creation/widgets_reader.h"
#include "ui/menus/editable_combo_box.h"
#include "ui/properties/build_guard.h"
#include "ui/properties/inflate_target.h"
#include "ui/properties/item_data.h"
#include "ui/widgets/button_properties.h"

namespace qv {

namespace {

StringItemSource& editableItemsOf(QVEditableComboBox* combo) {
    return combo->items;
}

#define EDITABLE_BOOL(name, member)                                                                          \
    void set_##name(QVEditableComboBox* c, bool on) {                                                        \
        c->member = on;                                                                                      \
    }                                                                                                        \
    bool get_##name(const QVEditableComboBox* c) {                                                           \
        return c->member;                                                                                    \
    }
EDITABLE_BOOL(autosetText, autosetText)
EDITABLE_BOOL(autoDropdown, autoDropdown)
EDITABLE_BOOL(filterOnOpen, filterOnOpen)
EDITABLE_BOOL(limitToList, limitToList)
EDITABLE_BOOL(sendEnd, sendEndChange)
#undef EDITABLE_BOOL

#define EDITABLE_PROPERTY(var, key, name)                                                                    \
    static PropertyDetailT<decltype(&set_##name), decltype(&get_##name)> var(                                \
        jx::ImmutableString(key), &set_##name, &get_##name, "QVEditableComboBox")

} // namespace

PropertyTable* editableComboBoxPropertyTable() {
    static PropertyTable table(editFieldPropertyTable());
    static TableFillOnce filled;
    filled.run([] {
        table.setCategory(4);
        static auto* items = ItemSourceList<&editableItemsOf>::newProperty("items", "QVEditableComboBox");
        table.addProperty(&describeProperty(*items, "Items", "List items."));
        EDITABLE_PROPERTY(autosetText, "autoset-text", autosetText);
        table.addProperty(
            &describeProperty(autosetText, "Auto Set Text", "Update text when a new item is selected."));
        EDITABLE_PROPERTY(autoDropdown, "auto-dropdown", autoDropdown);
        table.addProperty(&describeProperty(autoDropdown, "Auto Dropdown",
                                            "Open the dropdown automatically when focused."));
        EDITABLE_PROPERTY(filterOnOpen, "filter-on-open", filterOnOpen);
        table.addProperty(&describeProperty(filterOnOpen, "Filter On Open", "Filter the list when opened."));
        EDITABLE_PROPERTY(limitToList, "limit-to-list", limitToList);
        table.addProperty(
            &describeProperty(limitToList, "Limit To List", "Restrict text input to items in the list."));
        EDITABLE_PROPERTY(sendEnd, "send-end-change", sendEnd);
        table.addProperty(&describeProperty(sendEnd, "Send End Change Event",
                                            "Send a final change event after the menu is closed."));
        static auto buttonTarget = makeInflateTarget("button", &QVEditableComboBox::button, 0);
        static auto arrowTarget = makeInflateTarget("arrow", &QVEditableComboBox::arrow, 0);
        table.addInflateTarget(&buttonTarget);
        table.addInflateTarget(&arrowTarget);
    });
    return &table;
}

PropertyTable* QVEditableComboBox::getProperties() {
    return editableComboBoxPropertyTable();
}

void QVEditableComboBox::onInflate(const ResourceNode* info) {
    if (info && info->node) readStringItems(*info, info->node, &items);
    QVEditField::onInflate(info);
    if (!info || !info->node || !info->logger) return;
    QVNode* node = info->node;
    jx::Logger& log = *info->logger;
    autosetText = node->readBool("autoset-text", autosetText, log);
    setAutoDropdown(node->readBool("auto-dropdown", autoDropdown, log));
    setFilterOnOpen(node->readBool("filter-on-open", filterOnOpen, log));
    limitToList = node->readBool("limit-to-list", limitToList, log);
    sendEndChange = node->readBool("send-end-change", sendEndChange, log);
    readDropdownAttributes(*this, *this, *info);
    if (QVNode* b = node->getNodeByPath("button")) inflatePart(button, b, *info);
    if (QVNode* a = node->getNodeByPath("arrow")) inflatePart(arrow, a, *info);
}

} // namespace qv
