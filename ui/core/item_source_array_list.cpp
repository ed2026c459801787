#include "ui/core/item_source_array_list.h"

namespace qv {

template <class ItemT> bool changeItemFlags(ItemT* item, uint32_t flags, bool on) {
    if (!item || (flags & kItemFixedBit)) return false;
    item->flags = on ? (item->flags | flags) : (item->flags & ~flags);
    return true;
}
template bool changeItemFlags<MenuItem>(MenuItem*, uint32_t, bool);

jx::Variant StringItemSource::getItemValue(ItemIndex index, int32_t) {
    jx::Variant v;
    if (StringItem* item = itemOf(index); item && !index.isRoot()) v.setString(item->text);
    return v;
}
uint32_t StringItemSource::getItemFlags(ItemIndex index) {
    StringItem* item = itemOf(index);
    return item ? item->flags : 0;
}
bool StringItemSource::setItemFlags(ItemIndex index, uint32_t flags, bool on) {
    return changeItemFlags(itemOf(index), flags, on);
}
QVID StringItemSource::getItemImage(ItemIndex index, int32_t column) {
    StringItem* item = itemOf(index);
    return item && column == 0 ? item->image : QVID();
}
QVID StringItemSource::getItemId(ItemIndex index) {
    StringItem* item = itemOf(index);
    return item ? item->id : QVID();
}
jx::Variant StringItemSource::getItemData(ItemIndex index) {
    StringItem* item = itemOf(index);
    return item ? item->value : jx::Variant();
}
int32_t StringItemSource::compareItems(StringItem* a, StringItem* b, int32_t) {
    return compareTexts(a->text.sv(), b->text.sv());
}

ItemIndex flatParentOf(ItemSource* source, const ItemIndex& index) {
    if (!index.isValid() || index.isRoot()) return {};
    return source->rootIndex();
}

ItemIndex flatPreviousSibling(ItemSource* source, const ItemIndex& index) {
    if (!index.isValid() || index.isRoot() || index.row <= 0) return {};
    return {0, source, index.row - 1, 0};
}

} // namespace qv
