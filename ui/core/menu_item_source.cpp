// The menu item source: item queries, the column bits, the row cells made
// by the installed makers, activation and the storage operations that mark
// the column bits dirty.
#include "ui/core/item_source_array_list.h"
#include "ui/core/widget.h"

namespace qv {

namespace {

uint8_t bitsOf(const MenuItem& item) {
    uint8_t bits = 0;
    if ((item.flags & kItemCheckBox) || item.image.value != 0) bits |= MenuItemSource::kUsesCheckColumn;
    if (!item.shortcut.empty() || item.shortcutKeyCode() != 0) bits |= MenuItemSource::kUsesShortcutColumn;
    if (item.submenu || item.childCount() > 0) bits |= MenuItemSource::kUsesArrowColumn;
    return bits;
}

uint8_t treeBits(const MenuItem& item) {
    uint8_t bits = 0;
    for (int32_t i = 0; i < item.childCount(); ++i) {
        const MenuItem* child = item.childAt(i);
        bits |= bitsOf(*child) | treeBits(*child);
    }
    return bits;
}

using CellMaker = QVWidget* (*)(const MenuItem&, QVWidget*);

QVWidget* callMaker(CellMaker MenuCellMakers::*maker, const MenuItem& item, QVWidget* reuse) {
    const MenuCellMakers* makers = MenuItemSource::cellMakers;
    return makers && makers->*maker ? (makers->*maker)(item, reuse) : nullptr;
}

} // namespace

jx::Variant MenuItemSource::getItemValue(ItemIndex index, int32_t) {
    jx::Variant v;
    if (MenuItem* item = itemOf(index); item && !index.isRoot()) v.setString(item->text);
    return v;
}

uint8_t MenuItemSource::columnBits() {
    if (columnsDirty_) {
        columnBits_ = treeBits(rootItem());
        columnsDirty_ = 0;
    }
    return columnBits_;
}

void MenuItemSource::describeColumn(int32_t column, ColumnInfo& out) {
    ItemSource::describeColumn(column, out);
    const uint8_t bits = columnBits();
    if ((column == 0 && !(bits & kUsesCheckColumn)) || (column == 2 && !(bits & kUsesShortcutColumn)) ||
        (column == 3 && !(bits & kUsesArrowColumn)))
        out.setEmpty(true);
}

uint32_t MenuItemSource::getItemFlags(ItemIndex index) {
    MenuItem* item = itemOf(index);
    if (!item) return 0;
    uint32_t flags = item->flags;
    // An empty submenu is disabled unless its items may still come.
    if (MenuItemSource* sub = item->submenu)
        if (sub->rootItem().childCount() == 0 && !(sub->rootItem().flags & kRootChildrenPending))
            flags |= kItemDisabled;
    return flags;
}

bool MenuItemSource::setItemFlags(ItemIndex index, uint32_t flags, bool on) {
    MenuItem* item = itemOf(index);
    if (!changeItemFlags(item, flags, on)) return false;
    if (flags & kItemCheckBox) markColumnsDirty();
    if (!index.isRoot()) notifyItemChanged(index);
    return true;
}

ItemSource* MenuItemSource::getSubSource(ItemIndex index) {
    MenuItem* item = itemOf(index);
    return item ? item->submenu : nullptr;
}

QVID MenuItemSource::getItemImage(ItemIndex index, int32_t column) {
    MenuItem* item = itemOf(index);
    return item && column == 0 ? item->image : QVID();
}

QVID MenuItemSource::getItemId(ItemIndex index) {
    MenuItem* item = itemOf(index);
    return item ? item->id : QVID();
}

jx::Variant MenuItemSource::getItemData(ItemIndex index) {
    MenuItem* item = itemOf(index);
    return item ? item->value : jx::Variant();
}

int32_t MenuItemSource::compareItems(MenuItem* a, MenuItem* b, int32_t) {
    return compareTexts(a->text.sv(), b->text.sv());
}

// ---- row cells ----

QVWidget* MenuItemSource::makeCheckCell(const MenuItem& item, QVWidget* reuse) {
    return callMaker(&MenuCellMakers::checkCell, item, reuse);
}
QVWidget* MenuItemSource::makeTextCell(const MenuItem& item, QVWidget* reuse) {
    return callMaker(&MenuCellMakers::textCell, item, reuse);
}
QVWidget* MenuItemSource::makeShortcutCell(const MenuItem& item, QVWidget* reuse) {
    return callMaker(&MenuCellMakers::shortcutCell, item, reuse);
}
QVWidget* MenuItemSource::makeArrowCell(const MenuItem& item, QVWidget* reuse) {
    return callMaker(&MenuCellMakers::arrowCell, item, reuse);
}

QVWidget* MenuItemSource::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                           ItemSourceViewer* viewer, int32_t& extra) {
    MenuItem* item = itemOf(index);
    // Without the widgets library the framework's plain rows stand in.
    if (!cellMakers || !item || index.isRoot())
        return ItemSource::createItemWidget(index, column, reuse, viewer, extra);
    const bool separator = item->flags & kItemSeparator;
    if (separator || !item->widgetName.empty()) {
        if (column != 1) return nullptr;
        extra = 0; // the cell takes the remaining columns
        if (separator) return cellMakers->separatorRow ? cellMakers->separatorRow(reuse) : nullptr;
        return cellMakers->customRow ? cellMakers->customRow(*item, reuse) : nullptr;
    }
    switch (column) {
    case 0:
        return makeCheckCell(*item, reuse);
    case 1:
        return makeTextCell(*item, reuse);
    case 2:
        return makeShortcutCell(*item, reuse);
    case 3:
        return makeArrowCell(*item, reuse);
    default:
        return nullptr;
    }
}

void MenuItemSource::updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                                      ItemSourceViewer*) {
    constexpr uint32_t kContentChanged = 4;
    MenuItem* item = itemOf(index);
    if (!(changeFlags & kContentChanged) || !item || !widget || !cellMakers) return;
    if ((item->flags & kItemSeparator) || !item->widgetName.empty()) return;
    QVWidget* cell = widget->firstChild();
    for (int32_t column = 0; column < 4 && cell; ++column, cell = cell->nextSibling()) {
        int32_t span = 1;
        createItemWidget(index, column, cell, nullptr, span);
    }
}

bool MenuItemSource::activateItem(ItemIndex index, QVWidget*, ItemSourceViewer*, int32_t) {
    MenuItem* item = itemOf(index);
    if (!item || index.isRoot() || !item->action || item->submenu || item->childCount() > 0) return false;
    if (!(item->flags & (kItemSeparator | kItemDisabled))) item->action();
    return true;
}

// ---- storage ----

ItemIndex MenuItemSource::insertItemBefore(ItemIndex sibling, MenuItem* item, bool silent) {
    markColumnsDirty();
    return ItemSourceArrayListT<MenuItem>::insertItemBefore(sibling, item, silent);
}

ItemIndex MenuItemSource::appendItem(ItemIndex parent, MenuItem* item, bool silent) {
    markColumnsDirty();
    return ItemSourceArrayListT<MenuItem>::appendItem(parent, item, silent);
}

void MenuItemSource::removeItem(ItemIndex index, bool silent) {
    markColumnsDirty();
    ItemSourceArrayListT<MenuItem>::removeItem(index, silent);
}

void MenuItemSource::clearItems() {
    markColumnsDirty();
    ItemSourceArrayListT<MenuItem>::clearItems();
}

} // namespace qv
