#pragma once
// ItemSourceNodeTree: a tree of QVNodes shown as an item source of five
// columns, each node's name, its value, its line and where its name and
// value stand in the text it was read from. A value that reads as a colour
// expression gets a swatch beside its text. The source only reads the
// nodes; the owner changes the root between beginReset and endReset.
#include <cstdint>

#include "ui/core/item_source.h"

namespace qv {

class QVNode;

class ItemSourceNodeTree : public ItemSource {
    QVOBJECT(ItemSourceNodeTree, ItemSource)

public:
    static constexpr int32_t kColumns = 5;

    ItemSourceNodeTree() = default;
    ~ItemSourceNodeTree() override;

    // Not owned; null shows nothing.
    QVNode* root() const { return root_; }
    void setRoot(QVNode* root) { root_ = root; }

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override { return kColumns; }
    void describeColumn(int32_t column, ColumnInfo& out) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override { return childAt(childCount(parent) - 1, parent); }
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override { return childCount(parent) > 0; }

    // The node an index stands for: the root for the root key (or a null
    // node), null for an index that is not valid or without a root.
    QVNode* nodeOf(const ItemIndex& index) const;

private:
    QVNode* root_ = nullptr;
};

} // namespace qv
