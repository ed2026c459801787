/*
 * Implements the record flag change, the widget id step and the row-only navigation that the item
 * sources share.
 */
#include "ui/core/item_source_array_list.h"

#include "ui/core/widget.h"

namespace qv {

template <class ItemT> bool changeItemFlags(ItemT* item, uint32_t flags, bool on) {
    // One fixed bit in the mask refuses the whole call; viewers are not notified here.
    if (!item || (flags & kItemFixedBit)) return false;
    item->flags = on ? (item->flags | flags) : (item->flags & ~flags);
    return true;
}
// The body is visible only here, so each further item type needs its own instantiation to link.
template bool changeItemFlags<MenuItem>(MenuItem*, uint32_t, bool);

QVWidget* giveItemWidgetId(QVWidget* widget, QVID id) {
    if (widget && widget->id != id) widget->setId(id);
    return widget;
}

ItemIndex flatParentOf(ItemSource* source, const ItemIndex& index) {
    if (!index.isValid() || index.isRoot()) return {};
    return source->rootIndex();
}

ItemIndex flatPreviousSibling(ItemSource* source, const ItemIndex& index) {
    // Row 0 has no predecessor; row 3 gives row 2.
    if (!index.isValid() || index.isRoot() || index.row <= 0) return {};
    return {0, source, index.row - 1, 0};
}

} // namespace qv
