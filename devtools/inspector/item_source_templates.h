#pragma once
// The two item-source shapes of the inspector: sources whose items are
// linked records named by their address (the widget tree), and sources over
// a handle tree of the DataTreeOf family (the property rows). Each names
// its layer in the sources' type-name chains.
#include <cstdint>
#include <vector>

#include "ui/core/item_source.h"

namespace qv {

// Items are records of type ItemT; an index holds the record's address as
// its key, the root being the root marker.
template <class ItemT> class ItemSourceLinkedListT : public ItemSource {
    QVOBJECT_NAMED("ItemSourceLinkedListT<ItemT>", ItemSource)

public:
    // The record an index of this source names (the root marker excluded).
    ItemT* itemOf(const ItemIndex& index) const {
        if (index.source != this || index.row < 0 || index.isRoot()) return nullptr;
        return reinterpret_cast<ItemT*>(static_cast<uintptr_t>(index.itemKey));
    }
    ItemIndex indexOfItem(const ItemT* item, int32_t row) {
        return {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)), this, row, 0};
    }
};

// Items are the nodes of a handle tree; an index holds the handle as its
// key, the tree's root being the root marker.
template <class TreeT> class ItemSourceTreeT : public ItemSource {
    QVOBJECT_NAMED("ItemSourceTreeT<TreeT>", ItemSource)

public:
    static constexpr uint16_t kNoRow = 0xFFFF;

    TreeT* tree() const { return tree_; }
    uint16_t rootHandle() const { return rootHandle_; }

    // The handle an index names: the root for the root marker, kNoRow for
    // an index of another source or a negative row.
    uint16_t handleOf(const ItemIndex& index) const {
        if (index.source != this || index.row < 0 || !tree_) return kNoRow;
        if (index.isRoot()) return rootHandle_;
        return index.itemKey < kNoRow ? static_cast<uint16_t>(index.itemKey) : kNoRow;
    }

protected:
    void setTree(TreeT* tree, uint16_t root) {
        tree_ = tree;
        rootHandle_ = root;
    }

private:
    TreeT* tree_ = nullptr;
    uint16_t rootHandle_ = kNoRow;
};

} // namespace qv

namespace qv {

// Items are the rows of a vector, all at the top level: an index holds 0
// as its key and the row's position.
template <class ItemT> class ItemSourceVectorT : public ItemSource {
    QVOBJECT_NAMED("ItemSourceVectorT<ItemT>", ItemSource)

public:
    const ItemT* rowOf(const ItemIndex& index) const {
        if (index.source != this || index.isRoot() || index.row < 0 || size_t(index.row) >= rows.size())
            return nullptr;
        return &rows[size_t(index.row)];
    }
    ItemIndex rowIndex(int32_t row) {
        return row >= 0 && size_t(row) < rows.size() ? ItemIndex{0, this, row, 0} : ItemIndex{};
    }
    ItemIndex childAt(int32_t row, ItemIndex parent) override {
        return parent.source == this && parent.isRoot() ? rowIndex(row) : ItemIndex{};
    }
    ItemIndex nextSibling(ItemIndex index) override {
        return rowOf(index) ? rowIndex(index.row + 1) : ItemIndex{};
    }
    ItemIndex previousSibling(ItemIndex index) override {
        return rowOf(index) ? rowIndex(index.row - 1) : ItemIndex{};
    }
    ItemIndex parentOf(ItemIndex index) override { return rowOf(index) ? rootIndex() : ItemIndex{}; }
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override { return childAt(int32_t(rows.size()) - 1, parent); }
    int32_t childCount(ItemIndex parent) override {
        return parent.source == this && parent.isRoot() ? int32_t(rows.size()) : 0;
    }
    bool hasChildren(ItemIndex parent) override { return childCount(parent) > 0; }

    std::vector<ItemT> rows;
};

} // namespace qv
