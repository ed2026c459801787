#pragma once
// The fields of string items and menu items as sub-properties, edited in
// place inside their lists: "text" (the text "-" marks a separator), "id",
// "image", menu items' "shortcut" and "widget", then "selectable",
// "checked", "check-kind" and "disabled".
#include "ui/core/item_records.h"
#include "ui/properties/property_detail.h"

namespace qv {

template <> struct SubPropertyRegistration<StringItem> {
    static void run(MultiPropertyBase& owner);
};
template <> struct SubPropertyRegistration<MenuItem> {
    static void run(MultiPropertyBase& owner);
};

// The accessors the sub-properties bind.
template <class Item> void setItemRecordText(Item* item, const jx::ImmutableString& text) { item->setText(text); }
template <class Item> jx::ImmutableString getItemRecordText(Item* item) { return item->text; }
template <class Item> void setItemRecordSelectable(Item* item, bool on) { item->setSelectable(on); }
template <class Item> bool isItemRecordSelectable(Item* item) { return item->isSelectable(); }
template <class Item> void setItemRecordChecked(Item* item, bool on) { item->setChecked(on); }
template <class Item> bool isItemRecordChecked(Item* item) { return item->isChecked(); }
template <class Item> void setItemRecordCheckKind(Item* item, ItemCheckKind kind) { item->setCheckKind(kind); }
template <class Item> ItemCheckKind getItemRecordCheckKind(Item* item) { return item->getCheckKind(); }
template <class Item> void setItemRecordDisabled(Item* item, bool on) { item->setDisabled(on); }
template <class Item> bool isItemRecordDisabled(Item* item) { return item->isDisabled(); }

} // namespace qv
