#pragma once
// The selection model shared by the tree, virtual list and list views. It
// keeps the committed selection and the ranges of the gesture in progress
// (a click, a shift extension, a rubber band) apart until the next gesture
// starts, so every step of an extension replaces the previous one. It
// follows its item source: insertions and removals shift or drop selected
// rows, a reorder finds the selected items again, a reset clears
// everything. Every change is told to the registered selection viewers.
#include <cstdint>
#include <vector>

#include "base/link_list.h"
#include "ui/core/item_source.h"
#include "ui/lists/selection_range.h"
#include "ui/properties/enum_types.h"

namespace qv {

enum class SelectReason : int32_t {
    Unknown = 0,
    Key = 1,
    Click = 2,
    Hover = 3,
    ItemsInserted = 4,
    ItemsRemoved = 5,
    ItemsSorted = 6,
    ItemsLoaded = 7,
};
// "SelectReasonUnknown" ... "SelectReasonItemsLoaded".
const char* selectReasonName(SelectReason reason);
// The id of a reason's name, as selection reasons travel in event data
// words (none outside the names); and back (Unknown for an id that
// names no reason).
QVID selectReasonToId(SelectReason reason);
SelectReason selectReasonFromId(QVID id);

enum SelectAction : int32_t {
    SelectActionNone = 0,
    SelectActionAdd = 1,
    SelectActionSubtract = 2,
    SelectActionReplace = 3,
    SelectActionToggle = 4,
};

class ItemSelectionSource;

class ItemSelectionViewer : public jx::LinkOf<ItemSelectionViewer> {
public:
    virtual ~ItemSelectionViewer();
    virtual void selectionChanged(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                                  SelectReason reason) = 0;
    virtual void currentItemChanged(const ItemIndex& oldItem, const ItemIndex& newItem,
                                    SelectReason reason) = 0;
    virtual void selectionSourceChanged() {}

    void setSelectionSource(ItemSelectionSource* model);
    ItemSelectionSource* selectionSource() const { return selectionSource_; }

private:
    friend class ItemSelectionSource;
    ItemSelectionSource* selectionSource_ = nullptr;
};

class ItemSelectionSource : public ItemSourceViewer {
public:
    struct RowShift {
        int32_t rangeIndex;
        int32_t delta;
    };

    ItemSelectionSource() = default;
    ~ItemSelectionSource() override;

    bool canSelectFor(ItemSource* viewSource, ItemSelectMode mode, SelectReason reason) const;
    bool setCurrentItem(const ItemIndex& item, SelectAction action, SelectReason reason, bool extend);
    bool selectRangeTo(const SelectionRangeSet& ranges, SelectAction action, SelectReason reason,
                       bool extend);
    void commitSelection();
    void clearSelection(bool notify);
    bool isItemSelected(const ItemIndex& item);
    bool isSelectionEmpty();
    void effectiveRanges(SelectionRangeSet& out);
    // The live committed set, or null while a gesture or row shifts are pending.
    const SelectionRangeSet* committedRanges();
    void getSelectedItems(std::vector<ItemIndex>& out);

    const ItemRef& currentItem() const { return currentItem_; }
    const ItemRef& anchorItem() const { return anchorItem_; }
    const ItemRef& firstSelectedItem() const { return firstSelectedItem_; }
    SelectAction pendingAction() const { return pendingAction_; }
    uint64_t changeCount() const { return changeCount_; }
    size_t viewerCount() const { return selectionViewers_.count(); }
    // Whether the item source reports the tree-selection capability, as
    // the owning view learned it when it attached the model; false
    // without a source.
    bool treeSelection() const { return treeSelection_; }
    void setTreeSelection(bool on) { treeSelection_ = on && source(); }

    // ---- following the item source ----
    void onSourceDeleted() override;
    void beforeSourceChange() override;
    void afterSourceChange() override {}
    void beginReset() override;
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void endRemove(const ItemIndex& parent, const ItemRangeList& ranges) override;
    void beginReorder(std::span<const ItemRef> parents) override;
    void endReorder(std::span<const ItemRef> parents) override;

private:
    friend class ItemSelectionViewer;
    // Watches the model through one call out to its viewers: a viewer may
    // destroy the model (a menu that closes on a change of its current
    // row takes its list, and the list's selection, with it), and the
    // caller then touches nothing of it. Watches nest.
    class LifeWatch {
    public:
        // The model holds the watch's flag only while the watch lives: its
        // destructor puts the outer one back (GCC 12 cannot see that).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        explicit LifeWatch(ItemSelectionSource& model) : model_(model), outer_(model.destroyed_) {
            model.destroyed_ = &gone_;
        }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        ~LifeWatch();
        LifeWatch(const LifeWatch&) = delete;
        LifeWatch& operator=(const LifeWatch&) = delete;
        bool gone() const {
            return gone_;
        }

    private:
        ItemSelectionSource& model_;
        bool* outer_;
        bool gone_ = false;
    };

    bool applyToItem(const ItemIndex& item, SelectAction action, SelectReason reason, bool extend);
    void setFirstSelectedFrom(const SelectionRangeSet& set);
    void applyRowShifts();
    // Both answer false when a viewer destroyed the model.
    bool notifySelection(const SelectionRangeSet& deselected, const SelectionRangeSet& selected,
                         SelectReason r);
    bool notifyCurrent(const ItemIndex& oldItem, const ItemIndex& newItem, SelectReason r);
    // False when a viewer destroyed the model.
    bool moveCurrentOffRemoved(const ItemIndex& parent, const ItemRangeList& ranges);

    ItemRef currentItem_;
    ItemRef anchorItem_;
    ItemRef firstSelectedItem_;
    SelectionRangeSet committed_;
    SelectionRangeSet pending_;
    std::vector<ItemRef> reorderItems_;
    std::vector<RowShift> rowShifts_;
    SelectAction pendingAction_ = SelectActionNone;
    uint64_t changeCount_ = 0;
    bool detaching_ = false;
    bool shiftsPending_ = false;
    bool treeSelection_ = false;
    jx::LinkListOf<ItemSelectionViewer> selectionViewers_;
    bool* destroyed_ = nullptr; // the innermost LifeWatch's flag
};

} // namespace qv
