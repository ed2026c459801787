#pragma once
// ItemSourceEnumV: the entries of one enumeration as a flat item list, one
// item per entry in the enumeration's order, row = entry index, text = the
// entry's name. The enumeration editor's drop-down lists it and turns the
// chosen row back into the entry's value. The source keeps its own copy of
// the enumeration information; loading the same enumeration again is a
// no-op, another one replaces the list inside a reset batch.
#include <cstdint>

#include "ui/core/item_source.h"
#include "ui/properties/enum_info.h"

namespace qv {

class ItemSourceEnumV : public ItemSource {
    QVOBJECT(ItemSourceEnumV, ItemSource)

public:
    ItemSourceEnumV();
    ~ItemSourceEnumV() override;

    void setEnum(const VirtualEnumInfoI& info);
    // The held copy, none before the first load.
    const VirtualEnumInfoI* enumeration() const { return held_ ? info() : nullptr; }
    int32_t count() const { return count_; }

    jx::Variant getItemValue(ItemIndex index, int32_t column) override;
    int32_t getColumnCount() override;
    uint32_t getItemFlags(ItemIndex index) override;
    QVWidget* createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse, ItemSourceViewer* viewer,
                               int32_t& extra) override;
    ItemIndex childAt(int32_t row, ItemIndex parent) override;
    ItemIndex nextSibling(ItemIndex index) override;
    ItemIndex previousSibling(ItemIndex index) override;
    ItemIndex parentOf(ItemIndex index) override;
    ItemIndex firstChild(ItemIndex parent) override;
    ItemIndex lastChild(ItemIndex parent) override;
    int32_t childCount(ItemIndex parent) override;
    bool hasChildren(ItemIndex parent) override;

private:
    VirtualEnumInfoI* info() const {
        return std::launder(reinterpret_cast<VirtualEnumInfoI*>(const_cast<unsigned char*>(storage_)));
    }
    ItemIndex entry(int32_t row) { return {0, this, row, 0}; }
    // The entry row of an index of this list, -1 for the root and others.
    int32_t entryRow(const ItemIndex& index) const {
        return !index.isRoot() && index.row >= 0 && index.row < count_ ? index.row : -1;
    }

    alignas(VirtualEnumInfoI) unsigned char storage_[sizeof(VirtualEnumInfoI)] = {};
    bool held_ = false;
    int32_t count_ = 0;
    int64_t marked_ = 0;
    bool flagSet_ = false;
};

} // namespace qv
