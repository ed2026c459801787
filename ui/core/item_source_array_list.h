#pragma once
// Tree-shaped item sources with item records: every record owns the list of
// its children, the root record lives inside the source and an item's index
// carries the address of its record. String lists and menus are made from
// it; flat sources that address items by row alone share two navigation
// bodies at the end.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/core/item_records.h"
#include "ui/core/item_source.h"

namespace qv {

template <class ItemT> class ItemSourceArrayListBaseT : public ItemSource {
    QVOBJECT(QVOBJECT_TEMPLATE(ItemSourceArrayListBaseT<ItemT>), ItemSource)

public:
    ItemSourceArrayListBaseT() = default;
    ~ItemSourceArrayListBaseT() override {
        // Viewers hear the reset while the source is still whole.
        if (root_.childCount() > 0) {
            beginReset();
            root_.children.reset();
            endReset();
        }
        detachViewers();
    }

    ItemT& rootItem() { return root_; }

    ItemT* itemOf(const ItemIndex& index) {
        if (!index.isValid() || index.source != this) return nullptr;
        if (index.isRoot()) return &root_;
        return reinterpret_cast<ItemT*>(uintptr_t(index.itemKey));
    }

    ItemIndex indexOfItem(const ItemT* item) {
        if (!item) return {};
        if (item == &root_) return rootIndex();
        const ItemT* parent = item->parent;
        if (!parent || !parent->children) return {};
        const int32_t row = parent->children->indexOf(item);
        if (row < 0) return {};
        return {uint64_t(uintptr_t(item)), this, row, 0};
    }

    // ---- navigation ----
    ItemIndex childAt(int32_t row, ItemIndex parent) override {
        ItemT* p = itemOf(parent);
        if (!p || row < 0 || row >= p->childCount()) return {};
        return {keyOf(p->childAt(row)), this, row, 0};
    }
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override {
        ItemT* p = itemOf(parent);
        return p ? childAt(p->childCount() - 1, parent) : ItemIndex{};
    }
    ItemIndex nextSibling(ItemIndex index) override { return sibling(index, 1); }
    ItemIndex previousSibling(ItemIndex index) override { return sibling(index, -1); }
    ItemIndex parentOf(ItemIndex index) override {
        ItemT* item = itemOf(index);
        if (!item || item == &root_) return {};
        return indexOfItem(item->parent);
    }
    int32_t childCount(ItemIndex parent) override {
        ItemT* p = itemOf(parent);
        return p ? p->childCount() : 0;
    }
    bool hasChildren(ItemIndex parent) override { return childCount(parent) > 0; }
    bool isSortable() override { return true; }
    bool sortByColumn(int32_t order, int32_t column) override {
        if (column < 0) return true;
        return sortItemChildren(&root_, order, column);
    }

    // ---- storage ----
    virtual ItemIndex insertItemBefore(ItemIndex sibling, ItemT* item, bool silent) {
        ItemT* s = itemOf(sibling);
        const ItemIndex parent = parentOf(sibling);
        ItemT* p = itemOf(parent);
        if (!s || s == &root_ || !p) {
            delete item;
            return {};
        }
        if (!silent) beginInsert(parent, ItemRangeList{{sibling.row, 1}});
        p->children->insertAt(item, sibling.row);
        item->parent = p;
        if (!silent) endInsert();
        return {keyOf(item), this, sibling.row, 0};
    }
    virtual ItemIndex appendItem(ItemIndex parent, ItemT* item, bool silent) {
        ItemT* p = itemOf(parent);
        if (!p) {
            delete item;
            return {};
        }
        const int32_t n = p->childCount();
        if (!silent) beginInsert(parent, ItemRangeList{{n, 1}});
        if (!p->children) p->children = std::make_unique<jx::ListAutoDeleteOf<ItemT>>();
        p->children->add(item);
        item->parent = p;
        if (!silent) endInsert();
        return {keyOf(item), this, n, 0};
    }
    virtual void removeItem(ItemIndex index, bool silent) {
        ItemT* item = itemOf(index);
        if (!item || item == &root_) return;
        const ItemIndex parent = parentOf(index);
        ItemT* p = item->parent;
        if (!p || !p->children) return;
        if (!silent) beginRemove(parent, ItemRangeList{{index.row, index.row}});
        p->children->deleteAt(index.row);
        if (!silent) endRemove();
    }
    virtual void clearItems() {
        if (root_.childCount() == 0) return;
        beginReset();
        root_.children.reset();
        endReset();
    }
    // Sorts the item's direct children, stably: items that compare equal
    // keep their order (order 1 ascending, any other non-zero descending).
    virtual bool sortItemChildren(ItemT* item, int32_t order, int32_t column) {
        if (!item || item->childCount() <= 1 || order == 0) return true;
        ItemRefList refs;
        if (item != &root_) refs.emplace_back(indexOfItem(item));
        beginReorder(refs);
        jx::ListAutoDeleteOf<ItemT>& list = *item->children;
        std::vector<ItemT*> items(static_cast<size_t>(list.count()));
        for (int32_t i = 0; i < list.count(); ++i) items[size_t(i)] = list.get(i);
        std::stable_sort(items.begin(), items.end(), [&](ItemT* a, ItemT* b) {
            return order == 1 ? compareItems(a, b, column) < 0 : compareItems(b, a, column) < 0;
        });
        for (int32_t i = 0; i < list.count(); ++i) list.set(items[size_t(i)], i);
        endReorder();
        return true;
    }
    virtual int32_t compareItems(ItemT*, ItemT*, int32_t) { return 0; }

protected:
    static uint64_t keyOf(const ItemT* item) { return uint64_t(uintptr_t(item)); }

    // Byte order over the shorter length, then the shorter first.
    static int32_t compareTexts(std::string_view a, std::string_view b) {
        const int c = a.compare(0, std::min(a.size(), b.size()), b.substr(0, std::min(a.size(), b.size())));
        if (c != 0) return c < 0 ? -1 : 1;
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }

private:
    ItemIndex sibling(ItemIndex index, int32_t step) {
        ItemT* item = itemOf(index);
        if (!item || item == &root_ || !item->parent) return {};
        const int32_t row = index.row + step;
        if (row < 0 || row >= item->parent->childCount()) return {};
        return {keyOf(item->parent->childAt(row)), this, row, 0};
    }

    ItemT root_;
};

// Gives a default item widget the item's id as its widget id.
QVWidget* giveItemWidgetId(QVWidget* widget, QVID id);

// The array-list source of a concrete item type: values, flags, ids,
// images, data, child sources and text order from the item records.
template <class ItemT> class ItemSourceArrayListT : public ItemSourceArrayListBaseT<ItemT> {
    QVOBJECT(QVOBJECT_TEMPLATE(ItemSourceArrayListT<ItemT>), ItemSourceArrayListBaseT<ItemT>)
    using Base = ItemSourceArrayListBaseT<ItemT>;

public:
    jx::Variant getItemValue(ItemIndex index, int32_t) override {
        jx::Variant v;
        if (ItemT* item = this->itemOf(index); item && !index.isRoot()) v.setString(item->text);
        return v;
    }
    uint32_t getItemFlags(ItemIndex index) override {
        ItemT* item = this->itemOf(index);
        return item ? item->flags : 0;
    }
    // Refuses the children-not-known bit; announces the change.
    bool setItemFlags(ItemIndex index, uint32_t flags, bool on) override {
        ItemT* item = this->itemOf(index);
        if (!item || (flags & kItemFixedBit)) return false;
        item->flags = on ? (item->flags | flags) : (item->flags & ~flags);
        this->notifyItemChanged(index);
        return true;
    }
    ItemSource* getSubSource(ItemIndex index) override {
        ItemT* item = this->itemOf(index);
        return item ? item->childSource() : nullptr;
    }
    QVID getItemImage(ItemIndex index, int32_t column) override {
        ItemT* item = this->itemOf(index);
        return item && column == 0 ? item->image : QVID();
    }
    QVID getItemId(ItemIndex index) override {
        ItemT* item = this->itemOf(index);
        return item ? item->id : QVID();
    }
    jx::Variant getItemData(ItemIndex index) override {
        ItemT* item = this->itemOf(index);
        return item ? item->value : jx::Variant();
    }
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override {
        ItemT* item = this->itemOf(index);
        if (!item) return nullptr;
        return giveItemWidgetId(ItemSource::createItemWidget(index, column, reuse, viewer, extra), item->id);
    }
    int32_t compareItems(ItemT* a, ItemT* b, int32_t) override {
        return Base::compareTexts(a->text.sv(), b->text.sv());
    }
};

// A row of a tuple table: the template's item links, a 32-bit item id and
// the row's values.
template <class TupleT> struct SourceItemTupleT : ArraySourceItem<SourceItemTupleT<TupleT>> {
    uint32_t id = 0;
    TupleT tuple{};
};

// A table whose rows are tuples. An instance names its columns and reads
// and orders its own cells (getItemValue, describeColumn, compareItems);
// the rows, their navigation, insertion, removal and the stable sort are
// the array-list template's.
template <class TupleT>
class ItemSourceArrayListTupleT : public ItemSourceArrayListBaseT<SourceItemTupleT<TupleT>> {
    QVOBJECT_NAMED("ItemSourceArrayListTupleT<TupleT>", ItemSourceArrayListBaseT<SourceItemTupleT<TupleT>>)

public:
    using Row = SourceItemTupleT<TupleT>;

    // The values of a row of this source, or null (the root has none).
    const TupleT* tupleOf(const ItemIndex& index) {
        Row* row = this->itemOf(index);
        return row && !index.isRoot() ? &row->tuple : nullptr;
    }
    // Appends a row at the end of the root, announced to the viewers.
    ItemIndex appendRow(const TupleT& values, uint32_t id = 0) {
        auto* row = new Row;
        row->id = id;
        row->tuple = values;
        return this->appendItem(this->rootIndex(), row, false);
    }
    int32_t rowCount() { return this->rootItem().childCount(); }

    QVID getItemId(ItemIndex index) override {
        Row* row = this->itemOf(index);
        return row ? QVID(row->id) : QVID();
    }
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override {
        Row* row = this->itemOf(index);
        if (!row) return nullptr;
        return giveItemWidgetId(ItemSource::createItemWidget(index, column, reuse, viewer, extra),
                                QVID(row->id));
    }
};

// A list of texts (combo boxes, completion lists).
class StringItemSource : public ItemSourceArrayListT<StringItem> {
    QVOBJECT(StringItemSource, ItemSourceArrayListT<StringItem>)

public:
    // Appends an item with the text at the top level.
    ItemIndex addString(const jx::ImmutableString& text, bool silent = false) {
        return appendItem(rootIndex(), new StringItem(text), silent);
    }
};

// The cell widgets of menu rows. The widgets library installs its makers;
// each is given the item and a widget offered for reuse and answers the
// cell (the offered one when it is of the right class).
struct MenuCellMakers {
    QVWidget* (*checkCell)(const MenuItem& item, QVWidget* reuse) = nullptr;
    QVWidget* (*textCell)(const MenuItem& item, QVWidget* reuse) = nullptr;
    QVWidget* (*shortcutCell)(const MenuItem& item, QVWidget* reuse) = nullptr;
    QVWidget* (*arrowCell)(const MenuItem& item, QVWidget* reuse) = nullptr;
    QVWidget* (*separatorRow)(QVWidget* reuse) = nullptr;
    QVWidget* (*customRow)(const MenuItem& item, QVWidget* reuse) = nullptr;
};

// The items of a menu: a tree of MenuItem records under the root item.
// Columns: 0 the check mark or icon, 1 the text, 2 the shortcut, 3 the
// submenu arrow; the unused ones of 0, 2 and 3 are described as empty.
class MenuItemSource : public ItemSourceArrayListT<MenuItem> {
    QVOBJECT(MenuItemSource, ItemSourceArrayListT<MenuItem>)

public:
    // column bits
    enum : uint8_t { kUsesCheckColumn = 1, kUsesShortcutColumn = 2, kUsesArrowColumn = 4 };
    // Root flags of a submenu source whose items may still come.
    static constexpr uint32_t kRootChildrenPending = 0x100 | 0x800;

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return 4; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    // An item whose submenu source is empty is reported disabled.
    uint32_t getItemFlags(ItemIndex index) override;
    bool setItemFlags(ItemIndex index, uint32_t flags, bool on) override;
    ItemSource* getSubSource(ItemIndex index) override;
    QVID getItemImage(ItemIndex index, int32_t column) override;
    QVID getItemId(ItemIndex index) override;
    jx::Variant getItemData(ItemIndex index) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    void updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget,
                          ItemSourceViewer* viewer) override;
    // Runs the action of a leaf item unless it is a separator or disabled;
    // true whenever the item has an action.
    bool activateItem(ItemIndex index, QVWidget* row = nullptr, ItemSourceViewer* viewer = nullptr,
                      int32_t modifiers = 0) override;
    int32_t compareItems(MenuItem* a, MenuItem* b, int32_t column) override;
    ItemIndex insertItemBefore(ItemIndex sibling, MenuItem* item, bool silent) override;
    ItemIndex appendItem(ItemIndex parent, MenuItem* item, bool silent) override;
    // At the end of the top level.
    ItemIndex appendItem(MenuItem* item) { return appendItem(rootIndex(), item, false); }
    void removeItem(ItemIndex index, bool silent) override;
    void clearItems() override;

    // The column bits over the whole tree, recomputed after a change.
    uint8_t columnBits();
    void markColumnsDirty() { columnsDirty_ = 1; }

    // The row cells; null without installed makers.
    static QVWidget* makeCheckCell(const MenuItem& item, QVWidget* reuse);
    static QVWidget* makeTextCell(const MenuItem& item, QVWidget* reuse);
    static QVWidget* makeShortcutCell(const MenuItem& item, QVWidget* reuse);
    static QVWidget* makeArrowCell(const MenuItem& item, QVWidget* reuse);
    static inline const MenuCellMakers* cellMakers = nullptr;

private:
    uint8_t columnBits_ = 0;
    uint8_t columnsDirty_ = 1;
};

inline ItemSource* MenuItem::childSource() const {
    return submenu;
}

// Sets or clears an item record's flag bits; refuses the fixed bit.
template <class ItemT> bool changeItemFlags(ItemT* item, uint32_t flags, bool on);

// Navigation bodies of flat sources that address items by row with key 0.
ItemIndex flatParentOf(ItemSource* source, const ItemIndex& index);
ItemIndex flatPreviousSibling(ItemSource* source, const ItemIndex& index);

} // namespace qv
