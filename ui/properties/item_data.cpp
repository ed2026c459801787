/*
 * Fills a list property with the descriptors of its records' fields, for string items, menu items
 * and list columns. The ListPropertyT constructor calls run: the one-type specialisation for an
 * attribute, the two-type one for a list held inside an item. The descriptors are function-local
 * statics, built on the first run and handed to later lists as the same pointers, so changing one
 * affects each list that took it.
 */
#include "ui/properties/item_data.h"

#include "ui/properties/enum_tables.h"

namespace qv {

namespace {

// Appends 7 fields for StringItem and 9 for MenuItem, whose shortcut and widget fall between image
// and selectable. The statics depend on Item and not on kNested, so an attribute and its nested
// lists share them. They keep the kOwner of the first call, so callers must pass one name per
// Item.
template <class Item> void appendItemFields(MultiPropertyBase& owner, const char* kOwner, bool menu) {
    using R = Item&;
    // Writes go through the item's setText, whereas id and image bind the data member itself for
    // reading and writing.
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
    static PropertyBase* const selectable = newDetailProperty<R>("selectable", &setItemRecordSelectable<Item>,
                                                                 &isItemRecordSelectable<Item>, kOwner);
    static PropertyBase* const checked =
        newDetailProperty<R>("checked", &setItemRecordChecked<Item>, &isItemRecordChecked<Item>, kOwner);
    static PropertyBase* const checkKind = newDetailProperty<R>("check-kind", &setItemRecordCheckKind<Item>,
                                                                &getItemRecordCheckKind<Item>, kOwner);
    static PropertyBase* const disabled =
        newDetailProperty<R>("disabled", &setItemRecordDisabled<Item>, &isItemRecordDisabled<Item>, kOwner);
    owner.appendSubProperty(selectable);
    owner.appendSubProperty(checked);
    owner.appendSubProperty(checkKind);
    owner.appendSubProperty(disabled);
}

// Makes a new descriptor on each call. A static here would hand back the first key's descriptor,
// "expand", for "hidden" too; the caller's static array is what keeps them from being built again.
PropertyBase* columnFlag(const char* key, const char* label, void (ListColumn::*set)(bool),
                         bool (ListColumn::*get)() const) {
    auto* p = newDetailProperty<ListColumn&>(key, set, get, "ListColumn");
    p->setDisplayName(jx::ImmutableString(label));
    p->setDefaultValue(false);
    return p;
}

// A "submenu" list: the item's children, the add-item hook linking each new
// child to its item. Building it runs the nested registration unless that
// registration is running already.
template <class Item> ItemChildrenProperty<Item>* newSubmenuProperty(const char* kOwner) {
    auto* p = new ItemChildrenProperty<Item>(jx::ImmutableString("submenu"), &itemChildren<Item>, kOwner);
    // Without the hook, appendListItem would fall back to appendDefault, which adds the child but
    // does not set its parent.
    p->setAppendItemHook(&appendChildItem<Item>);
    p->setItemName(jx::ImmutableString("item"));
    return p;
}

// The fields and a "submenu": the attribute's registration (kNested false)
// and the nested one each have their own "submenu" descriptor.
template <class Item, bool kNested> void appendItemVocabulary(MultiPropertyBase& owner, const char* kOwner) {
    appendItemFields<Item>(owner, kOwner, std::is_same_v<Item, MenuItem>);
    // The initialiser can re-enter this template: building the attribute's "submenu" runs the
    // nested registration, which gets here with kNested true. The flag gives that pass its own
    // static; entering the same static again during its own initialisation would be undefined
    // behaviour.
    static PropertyBase* const submenu = newSubmenuProperty<Item>(kOwner);
    owner.appendSubProperty(submenu);
}

} // namespace

void SubPropertyRegistration<StringItem>::run(MultiPropertyBase& owner) {
    appendItemVocabulary<StringItem, false>(owner, "StringItem");
}

// Runs from the constructor of the attribute's "submenu"; the "submenu" built in here finds the
// registration running and stops the recursion.
void SubPropertyRegistration<StringItem, StringItem>::run(MultiPropertyBase& owner) {
    appendItemVocabulary<StringItem, true>(owner, "StringItem");
}

void SubPropertyRegistration<MenuItem>::run(MultiPropertyBase& owner) {
    appendItemVocabulary<MenuItem, false>(owner, "MenuItem");
}

void SubPropertyRegistration<MenuItem, MenuItem>::run(MultiPropertyBase& owner) {
    appendItemVocabulary<MenuItem, true>(owner, "MenuItem");
}

void SubPropertyRegistration<ListColumn>::run(MultiPropertyBase& owner) {
    using R = ListColumn&;
    // The descriptors are built together on the first run, and later runs only repeat the loop
    // below. The array order is the order the owner receives them in.
    static PropertyBase* const fields[] = {
        [] {
            auto* p = newDetailProperty<R>("name", &ListColumn::setName, &ListColumn::getName, "ListColumn");
            p->setDisplayName(jx::ImmutableString("Name"));
            p->setDefaultValue(jx::ImmutableString());
            return static_cast<PropertyBase*>(p);
        }(),
        columnFlag("expand", "Expand", &ListColumn::setExpand, &ListColumn::isExpand),
        columnFlag("hidden", "Hidden", &ListColumn::setHidden, &ListColumn::isHidden),
        columnFlag("no-text-select", "No Text-Select", &ListColumn::setNoTextSelect,
                   &ListColumn::isNoTextSelect),
    };
    for (PropertyBase* p : fields) owner.appendSubProperty(p);
}

} // namespace qv
