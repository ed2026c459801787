#include "ui/properties/item_data.h"

#include "ui/properties/enum_tables.h"

namespace qv {

namespace {

template <class Item> void appendItemFields(MultiPropertyBase& owner, const char* kOwner, bool menu) {
    using R = Item&;
    static PropertyBase* const text =
        newDetailProperty<R>("text", &setItemRecordText<Item>, &getItemRecordText<Item>, kOwner);
    static PropertyBase* const id = newDetailProperty<R>("id", &Item::id, &Item::id, kOwner);
    static PropertyBase* const image = newDetailProperty<R>("image", &Item::image, &Item::image, kOwner);
    owner.appendSubProperty(text);
    owner.appendSubProperty(id);
    owner.appendSubProperty(image);
    if constexpr (std::is_same_v<Item, MenuItem>) {
        static PropertyBase* const shortcut =
            newDetailProperty<R>("shortcut", &MenuItem::shortcut, &MenuItem::shortcut, kOwner);
        static PropertyBase* const widget =
            newDetailProperty<R>("widget", &MenuItem::widgetName, &MenuItem::widgetName, kOwner);
        if (menu) {
            owner.appendSubProperty(shortcut);
            owner.appendSubProperty(widget);
        }
    }
    static PropertyBase* const selectable =
        newDetailProperty<R>("selectable", &setItemRecordSelectable<Item>, &isItemRecordSelectable<Item>, kOwner);
    static PropertyBase* const checked =
        newDetailProperty<R>("checked", &setItemRecordChecked<Item>, &isItemRecordChecked<Item>, kOwner);
    static PropertyBase* const checkKind =
        newDetailProperty<R>("check-kind", &setItemRecordCheckKind<Item>, &getItemRecordCheckKind<Item>, kOwner);
    static PropertyBase* const disabled =
        newDetailProperty<R>("disabled", &setItemRecordDisabled<Item>, &isItemRecordDisabled<Item>, kOwner);
    owner.appendSubProperty(selectable);
    owner.appendSubProperty(checked);
    owner.appendSubProperty(checkKind);
    owner.appendSubProperty(disabled);
}

} // namespace

void SubPropertyRegistration<StringItem>::run(MultiPropertyBase& owner) {
    appendItemFields<StringItem>(owner, "StringItem", false);
}

void SubPropertyRegistration<MenuItem>::run(MultiPropertyBase& owner) {
    appendItemFields<MenuItem>(owner, "MenuItem", true);
}

} // namespace qv
