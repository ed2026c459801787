#pragma once
// Item data as list properties: the fields of string items and menu items
// as sub-properties edited in place inside their lists ("text" (the text
// "-" marks a separator), "id", "image", menu items' "shortcut" and
// "widget", then "selectable", "checked", "check-kind", "disabled" and the
// nested list "submenu" of the item's children), the fields of list columns,
// and the "items" and "columns" list attributes of their owners.
//
// Nested lists: the "submenu" appended by an attribute's registration runs
// the nested registration, whose own "submenu" is built while that
// registration runs and so stays empty; it takes the sub-properties of the
// list it sits in, which holds it again. Items of any depth are therefore
// described by one fixed set of descriptors.
#include <memory>
#include <type_traits>

#include "base/pointer_list.h"
#include "ui/core/item_records.h"
#include "ui/core/item_source_array_list.h"
#include "ui/core/list_column.h"
#include "ui/properties/list_property.h"
#include "ui/properties/property_detail.h"

namespace qv {

// The children of an item record, absent until the first child.
template <class Item> using ItemList = std::unique_ptr<jx::ListAutoDeleteOf<Item>>;
template <class Item> ItemList<Item>& itemChildren(Item* item) {
    return item->children;
}
// "submenu": the children of an item.
template <class Item> using ItemChildrenProperty = ListPropertyT<ItemList<Item>& (*)(Item*), Item&>;

// The vocabulary of a list attribute's items...
template <> struct SubPropertyRegistration<StringItem> { static void run(MultiPropertyBase& owner); };
template <> struct SubPropertyRegistration<MenuItem> { static void run(MultiPropertyBase& owner); };
// ...and the one every nested "submenu" shares.
template <> struct SubPropertyRegistration<StringItem, StringItem> {
    static void run(MultiPropertyBase& owner);
};
template <> struct SubPropertyRegistration<MenuItem, MenuItem> { static void run(MultiPropertyBase& owner); };
// "name", "expand", "hidden" and "no-text-select"; every default reads as absent.
template <> struct SubPropertyRegistration<ListColumn> { static void run(MultiPropertyBase& owner); };

// Appends the item to the parent's children and links it to the parent;
// false, with the item deleted, when the list cannot grow.
template <class Item> bool adoptChildItem(Item* parent, Item* item) {
    if (!parent) {
        delete item;
        return false;
    }
    if (!parent->children) parent->children = std::make_unique<jx::ListAutoDeleteOf<Item>>();
    if (!parent->children->add(item)) {
        delete item;
        return false;
    }
    item->parent = parent;
    return true;
}

// Add-item hook of every "submenu": a default item appended to the owning
// item's children.
template <class Item> bool appendChildItem(void* owningItem, const PropertyContext&) {
    return adoptChildItem(static_cast<Item*>(owningItem), new Item());
}

namespace property_access {
template <class F> struct SourceAccess;
template <class S, class C> struct SourceAccess<S* (*)(C*)> {
    using Owner = std::remove_const_t<C>;
    using Source = S;
    static S* get(S* (*f)(C*), Owner* o) { return f(o); }
};
template <class S, class C> struct SourceAccess<S& (*)(C*)> {
    using Owner = std::remove_const_t<C>;
    using Source = S;
    static S* get(S& (*f)(C*), Owner* o) { return &f(o); }
};
} // namespace property_access

// The "items" of an owner whose items live in an array-list source
// (StringItemSource, MenuItemSource), reached by SourceOf: a function of the
// owner returning the source by reference, or by pointer (null: no items).
// The list is the source's top level; adding an item goes through the source.
template <auto SourceOf> class ItemSourceList {
    using Access = property_access::SourceAccess<decltype(SourceOf)>;

public:
    using Owner = typename Access::Owner;
    using Source = typename Access::Source;
    using Item = std::remove_reference_t<decltype(std::declval<Source&>().rootItem())>;
    using Property = ListPropertyT<ItemList<Item>* (*)(Owner*)>;

    // The children of the source's root item.
    static ItemList<Item>* topLevel(Owner* owner) {
        Source* source = owner ? Access::get(SourceOf, owner) : nullptr;
        return source ? &source->rootItem().children : nullptr;
    }
    // Appends a default item at the end of the top level with the source's
    // appendItem: the viewers hear one inserted row and the item's parent is
    // the root item. False when there is no source or it refused the item.
    static bool appendThroughSource(void* owner, const PropertyContext&) {
        Owner* o = property_access::castOwner<Owner>(owner);
        Source* source = o ? Access::get(SourceOf, o) : nullptr;
        if (!source) return false;
        return source->appendItem(source->rootIndex(), new Item(), false).isValid();
    }
    // The list attribute with the hook installed and "item" as the name of
    // one element.
    static Property* newProperty(const char* key, const char* ownerClassName) {
        auto* p = new Property(jx::ImmutableString(key), &topLevel, ownerClassName);
        p->setAppendItemHook(&appendThroughSource);
        p->setItemName(jx::ImmutableString("item"));
        return p;
    }
};

// A column list attribute: the owner's vector of columns, "column" as the
// name of one element, no add-item hook (a default column is appended).
template <class GetListFuncT>
ListPropertyT<GetListFuncT>* newColumnListProperty(const char* key, GetListFuncT getList,
                                                   const char* ownerClassName = nullptr) {
    auto* p = newListProperty(key, getList, ownerClassName);
    p->setItemName(jx::ImmutableString("column"));
    return p;
}

// The accessors the item sub-properties bind.
template <class Item> void setItemRecordText(Item* item, const jx::ImmutableString& text) {
    item->setText(text);
}
template <class Item> jx::ImmutableString getItemRecordText(Item* item) {
    return item->text;
}
template <class Item> void setItemRecordSelectable(Item* item, bool on) {
    item->setSelectable(on);
}
template <class Item> bool isItemRecordSelectable(Item* item) {
    return item->isSelectable();
}
template <class Item> void setItemRecordChecked(Item* item, bool on) {
    item->setChecked(on);
}
template <class Item> bool isItemRecordChecked(Item* item) {
    return item->isChecked();
}
template <class Item> void setItemRecordCheckKind(Item* item, ItemCheckKind kind) {
    item->setCheckKind(kind);
}
template <class Item> ItemCheckKind getItemRecordCheckKind(Item* item) {
    return item->getCheckKind();
}
template <class Item> void setItemRecordDisabled(Item* item, bool on) {
    item->setDisabled(on);
}
template <class Item> bool isItemRecordDisabled(Item* item) {
    return item->isDisabled();
}

} // namespace qv
