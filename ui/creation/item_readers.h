#pragma once
// Items from resource text: an "items" node whose "item" children become
// string items or menu items (nested items form sub-lists and sub-menus),
// and the per-axis options of scroll containers.
#include "ui/core/item_source_array_list.h"
#include "ui/creation/widgets_reader.h"
#include "ui/properties/compound_values.h"

namespace qv {

// Reads every "item" child of the node's "items" child into the source.
void readStringItems(const InflateInfo& info, QVNode* node, StringItemSource* source);
// One item and its nested "item" children. Exactly one of source and
// parent is given; null when the item could not be attached.
StringItem* readStringItem(const InflateInfo& info, QVNode* node, StringItemSource* source,
                           StringItem* parent);
// As readStringItem; sub-items sit under "submenu".
MenuItem* readMenuItem(const InflateInfo& info, QVNode* node, MenuItemSource* source, MenuItem* parent);
// Updates the options in place; absent keys keep their values.
void readScrollAxisOptions(const InflateInfo& info, QVNode* node, ScrollAxisOptions& options);

} // namespace qv
