#include "ui/lists/item_selection.h"

#include <algorithm>

namespace qv {

namespace {
const SelectionRangeSet kEmptySet;
} // namespace

const char* selectReasonName(SelectReason reason) {
    static const char* const kNames[] = {
        "SelectReasonUnknown",     "SelectReasonKey",           "SelectReasonClick",
        "SelectReasonHover",       "SelectReasonItemsInserted", "SelectReasonItemsRemoved",
        "SelectReasonItemsSorted", "SelectReasonItemsLoaded",
    };
    const auto i = static_cast<uint32_t>(reason);
    return i < 8 ? kNames[i] : kNames[0];
}

QVID selectReasonToId(SelectReason reason) {
    if (int32_t(reason) < 0 || int32_t(reason) > int32_t(SelectReason::ItemsLoaded)) return QVID();
    return QVID(selectReasonName(reason));
}

SelectReason selectReasonFromId(QVID id) {
    for (int32_t i = 0; i < 8; ++i)
        if (QVID(selectReasonName(SelectReason(i))) == id) return SelectReason(i);
    return SelectReason::Unknown;
}

// ---- ItemSelectionViewer ----

ItemSelectionViewer::~ItemSelectionViewer() {
    if (selectionSource_) selectionSource_->selectionViewers_.remove(this);
}

void ItemSelectionViewer::setSelectionSource(ItemSelectionSource* model) {
    if (model == selectionSource_) return;
    if (selectionSource_) selectionSource_->selectionViewers_.remove(this);
    selectionSource_ = model;
    if (model) model->selectionViewers_.addLast(this);
    selectionSourceChanged();
}

// ---- ItemSelectionSource ----

ItemSelectionSource::LifeWatch::~LifeWatch() {
    if (!gone_)
        model_.destroyed_ = outer_;
    else if (outer_)
        *outer_ = true;
}

ItemSelectionSource::~ItemSelectionSource() {
    if (destroyed_) *destroyed_ = true;
    detaching_ = true;
    clearSelection(false);
    currentItem_.release();
    setSource(nullptr);
    detaching_ = false;
    while (jx::Link* l = selectionViewers_.first()) {
        ItemSelectionViewer* v = jx::LinkOf<ItemSelectionViewer>::elementOf(l);
        selectionViewers_.remove(v);
        v->selectionSource_ = nullptr;
        v->selectionSourceChanged();
    }
    anchorItem_.release();
    firstSelectedItem_.release();
    reorderItems_.clear();
}

bool ItemSelectionSource::notifySelection(const SelectionRangeSet& deselected,
                                          const SelectionRangeSet& selected, SelectReason reason) {
    if (detaching_) return true;
    LifeWatch watch(*this);
    jx::LinkListOf<ItemSelectionViewer>::Iterator it(selectionViewers_);
    while (ItemSelectionViewer* v = it.next()) {
        v->selectionChanged(deselected, selected, reason);
        if (watch.gone()) return false;
    }
    return true;
}

bool ItemSelectionSource::notifyCurrent(const ItemIndex& oldItem, const ItemIndex& newItem,
                                        SelectReason reason) {
    if (detaching_) return true;
    LifeWatch watch(*this);
    jx::LinkListOf<ItemSelectionViewer>::Iterator it(selectionViewers_);
    while (ItemSelectionViewer* v = it.next()) {
        v->currentItemChanged(oldItem, newItem, reason);
        if (watch.gone()) return false;
    }
    return true;
}

bool ItemSelectionSource::canSelectFor(ItemSource* viewSource, ItemSelectMode mode,
                                       SelectReason reason) const {
    if (!viewSource || viewSource != source() || mode == ItemSelectMode::None) return false;
    const bool interactive =
        reason == SelectReason::Key || reason == SelectReason::Click || reason == SelectReason::Hover;
    return !(mode == ItemSelectMode::NoInteract && interactive);
}

bool ItemSelectionSource::setCurrentItem(const ItemIndex& item, SelectAction action, SelectReason reason,
                                         bool extend) {
    if (!extend)
        anchorItem_ = item;
    else if (item.isValid() && !anchorItem_.index().isValid())
        anchorItem_ = item;
    const bool quiet = action == SelectActionNone && extend;
    if (item == currentItem_.index()) return quiet ? false : applyToItem(item, action, reason, extend);
    const ItemIndex old = currentItem_.index();
    currentItem_ = item;
    LifeWatch watch(*this);
    const bool changed = quiet ? false : applyToItem(item, action, reason, extend);
    if (watch.gone()) return changed;
    notifyCurrent(old, currentItem_.index(), reason);
    return changed;
}

bool ItemSelectionSource::applyToItem(const ItemIndex& item, SelectAction action, SelectReason reason,
                                      bool extend) {
    SelectionRangeSet set;
    if (item.isValid() && item.source == source())
        set.append(SelectionRange::fromRows(item.parentIndex(), item.row, item.row));
    return selectRangeTo(set, action, reason, extend);
}

void ItemSelectionSource::setFirstSelectedFrom(const SelectionRangeSet& set) {
    if (set.ranges.empty())
        firstSelectedItem_.release();
    else
        firstSelectedItem_ = set[0].parent.index().childAt(set[0].first);
}

bool ItemSelectionSource::selectRangeTo(const SelectionRangeSet& ranges, SelectAction action,
                                        SelectReason reason, bool extend) {
    ++changeCount_;
    if (action == SelectActionNone && (extend || pending_.ranges.empty())) return false;
    SelectionRangeSet old;
    effectiveRanges(old);
    if (!extend) {
        anchorItem_ = currentItem_;
        if (action == SelectActionReplace)
            committed_.clear();
        else
            committed_ = old;
        if (action == SelectActionNone) {
            pending_.clear();
            pendingAction_ = SelectActionNone;
            return false;
        }
    }
    if (!anchorItem_.index().isValid()) anchorItem_ = currentItem_;
    pending_ = ranges;
    pending_.unsorted = true;
    pending_.normalize();
    pendingAction_ = action;
    SelectionRangeSet now;
    effectiveRanges(now);
    setFirstSelectedFrom(now);
    SelectionRangeDiff d;
    if (!old.diff(now, d)) return false;
    notifySelection(d.deselected, d.selected, reason);
    return true;
}

void ItemSelectionSource::commitSelection() {
    if (!pending_.ranges.empty()) {
        SelectionRangeSet merged;
        effectiveRanges(merged);
        committed_ = std::move(merged);
        pending_.clear();
    }
    pendingAction_ = SelectActionNone;
    anchorItem_.release();
}

void ItemSelectionSource::clearSelection(bool notify) {
    commitSelection();
    anchorItem_.release();
    firstSelectedItem_.release();
    pendingAction_ = SelectActionNone;
    if (committed_.ranges.empty()) return;
    SelectionRangeSet copy = std::move(committed_);
    committed_.clear();
    if (notify) notifySelection(copy, kEmptySet, SelectReason::Unknown);
}

void ItemSelectionSource::effectiveRanges(SelectionRangeSet& out) {
    if (shiftsPending_) {
        out = committed_;
        out.normalize();
        return;
    }
    committed_.normalize();
    pending_.normalize();
    switch (pendingAction_) {
    case SelectActionAdd:
        if (committed_.ranges.empty()) {
            out = pending_;
        } else {
            out = committed_;
            out.ranges.insert(out.ranges.end(), pending_.ranges.begin(), pending_.ranges.end());
            out.unsorted = true;
        }
        break;
    case SelectActionSubtract:
        committed_.subtract(pending_, out);
        break;
    case SelectActionReplace:
        out = pending_;
        break;
    case SelectActionToggle:
        committed_.symmetricDifference(pending_, out);
        break;
    default:
        out = committed_;
        break;
    }
    out.normalize();
}

const SelectionRangeSet* ItemSelectionSource::committedRanges() {
    if (pendingAction_ != SelectActionNone || shiftsPending_) return nullptr;
    committed_.normalize();
    return &committed_;
}

bool ItemSelectionSource::isSelectionEmpty() {
    switch (pendingAction_) {
    case SelectActionAdd:
        return committed_.isEmpty() && pending_.isEmpty();
    case SelectActionSubtract: {
        if (committed_.isEmpty()) return true;
        committed_.normalize();
        pending_.normalize();
        SelectionRangeSet rest;
        committed_.subtract(pending_, rest);
        return rest.ranges.empty();
    }
    case SelectActionReplace:
        return pending_.isEmpty();
    case SelectActionToggle: {
        committed_.normalize();
        pending_.normalize();
        if (committed_.size() != pending_.size()) return false;
        for (size_t i = 0; i < committed_.size(); ++i)
            if (!committed_[i].equals(pending_[i])) return false;
        return true;
    }
    default:
        return committed_.isEmpty();
    }
}

bool ItemSelectionSource::isItemSelected(const ItemIndex& item) {
    if (!item.isValid() || item.source != source()) return false;
    const bool inCommitted = committed_.contains(item);
    switch (pendingAction_) {
    case SelectActionAdd:
        return inCommitted || pending_.contains(item);
    case SelectActionSubtract:
        return inCommitted && !pending_.contains(item);
    case SelectActionReplace:
        return pending_.contains(item);
    case SelectActionToggle:
        return inCommitted != pending_.contains(item);
    default:
        return inCommitted;
    }
}

void ItemSelectionSource::getSelectedItems(std::vector<ItemIndex>& out) {
    SelectionRangeSet set;
    effectiveRanges(set);
    set.toItemList(out);
}

// ---- following the item source ----

void ItemSelectionSource::onSourceDeleted() {
    treeSelection_ = false;
    detaching_ = true;
    clearSelection(false);
    currentItem_.release();
    setSource(nullptr);
    detaching_ = false;
    LifeWatch watch(*this);
    jx::LinkListOf<ItemSelectionViewer>::Iterator it(selectionViewers_);
    while (ItemSelectionViewer* v = it.next()) {
        v->selectionSourceChanged();
        if (watch.gone()) return;
    }
}

void ItemSelectionSource::beforeSourceChange() {
    treeSelection_ = false;
    if (detaching_) return;
    clearSelection(false);
    currentItem_.release();
}

void ItemSelectionSource::beginReset() {
    clearSelection(false);
    currentItem_.release();
}

void ItemSelectionSource::beginInsert(const ItemIndex& parent, const ItemRangeList& entries) {
    commitSelection();
    if (committed_.isEmpty() || entries.empty()) return;
    committed_.normalize();
    std::vector<SelectionRange> side;
    const int32_t n = static_cast<int32_t>(committed_.size());
    int32_t sum = 0;
    size_t k = 0;
    bool met = false;
    for (int32_t idx = 0; idx < n; ++idx) {
        SelectionRange& r = committed_.ranges[idx];
        if (!(r.parent.index() == parent)) {
            if (met) break;
            continue;
        }
        met = true;
        while (k < entries.size() && entries[k].first <= r.last) {
            if (r.first < entries[k].first) {
                SelectionRange part = r;
                part.last = entries[k].first - 1;
                if (sum != 0) rowShifts_.push_back({n + static_cast<int32_t>(side.size()), sum});
                side.push_back(std::move(part));
                r.first = entries[k].first;
            }
            sum += entries[k].second;
            ++k;
        }
        if (k >= entries.size()) {
            if (sum != 0)
                for (int32_t j = idx; j < n && committed_.ranges[j].parent.index() == parent; ++j)
                    rowShifts_.push_back({j, sum});
            break;
        }
        if (sum != 0) rowShifts_.push_back({idx, sum});
    }
    if (rowShifts_.empty() && side.empty()) return;
    for (SelectionRange& s : side) committed_.ranges.push_back(std::move(s));
    committed_.unsorted = true;
    shiftsPending_ = !rowShifts_.empty();
    notifySelection(kEmptySet, kEmptySet, SelectReason::ItemsInserted);
}

void ItemSelectionSource::applyRowShifts() {
    for (const RowShift& s : rowShifts_) {
        if (s.rangeIndex < 0 || static_cast<size_t>(s.rangeIndex) >= committed_.size()) continue;
        committed_.ranges[s.rangeIndex].first += s.delta;
        committed_.ranges[s.rangeIndex].last += s.delta;
    }
    rowShifts_.clear();
    committed_.unsorted = true;
    committed_.normalize();
}

void ItemSelectionSource::endInsert(const ItemIndex&, const ItemRangeList&) {
    shiftsPending_ = false;
    if (committed_.ranges.empty()) {
        rowShifts_.clear();
        return;
    }
    applyRowShifts();
}

bool ItemSelectionSource::moveCurrentOffRemoved(const ItemIndex& parent, const ItemRangeList& entries) {
    const ItemIndex current = currentItem_.index();
    if (!current.isValid() || current == parent) return true;
    const ItemIndex below = current.parentIndex() == parent ? current : current.childOfAncestor(parent);
    if (!below.isValid()) return true;
    const int32_t r = below.row;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto [first, last] = entries[i];
        if (first > r) return true;
        if (last < r) continue;
        ItemIndex next;
        if (first > 0)
            next = parent.childAt(first - 1);
        else if (last < parent.source->childCount(parent) - 1)
            next = parent.childAt(last + 1);
        currentItem_ = next;
        return notifyCurrent(current, currentItem_.index(), SelectReason::Unknown);
    }
    return true;
}

void ItemSelectionSource::beginRemove(const ItemIndex& parent, const ItemRangeList& entries) {
    if (!source() || !parent.isValid() || !source()->index().find(parent)) return;
    if (!moveCurrentOffRemoved(parent, entries)) return;
    commitSelection();
    if (committed_.isEmpty() || entries.empty()) return;
    committed_.normalize();
    const ItemRefNode* parentNode = source()->index().find(parent);
    SelectionRangeSet kept, removed;
    kept.reserve(committed_.size() + entries.size());
    removed.reserve(committed_.size() + entries.size());
    auto keep = [&](SelectionRange r, int32_t sum) {
        if (sum != 0) rowShifts_.push_back({static_cast<int32_t>(kept.size()), sum});
        kept.ranges.push_back(std::move(r));
    };
    int32_t sum = 0;
    size_t k = 0;
    for (const SelectionRange& original : committed_.ranges) {
        if (!(original.parent.index() == parent)) {
            const int32_t row = ItemRef::rowUnder(parentNode, original.parent.node());
            if (row >= 0 && entries.contains(row))
                removed.ranges.push_back(original);
            else
                kept.ranges.push_back(original);
            continue;
        }
        SelectionRange r = original;
        for (;;) {
            if (k >= entries.size()) {
                keep(std::move(r), sum);
                break;
            }
            const auto [ef, el] = entries[k];
            if (el < r.first) {
                sum -= el - ef + 1;
                ++k;
                continue;
            }
            if (ef > r.last) {
                keep(std::move(r), sum);
                break;
            }
            if (r.first < ef) {
                SelectionRange lead = r;
                lead.last = ef - 1;
                keep(std::move(lead), sum);
            }
            SelectionRange gone = r;
            gone.first = std::max(r.first, ef);
            gone.last = std::min(r.last, el);
            removed.ranges.push_back(std::move(gone));
            if (r.last <= el) break;
            r.first = el + 1;
            sum -= el - ef + 1;
            ++k;
        }
    }
    if (removed.ranges.empty() && rowShifts_.empty()) return;
    committed_ = std::move(kept);
    committed_.unsorted = true;
    shiftsPending_ = !rowShifts_.empty();
    removed.unsorted = true;
    removed.normalize();
    notifySelection(removed, kEmptySet, SelectReason::ItemsRemoved);
}

void ItemSelectionSource::endRemove(const ItemIndex&, const ItemRangeList&) {
    shiftsPending_ = false;
    if (!committed_.ranges.empty()) {
        applyRowShifts();
        setFirstSelectedFrom(committed_);
    }
    rowShifts_.clear();
}

void ItemSelectionSource::beginReorder(std::span<const ItemRef>) {
    commitSelection();
    committed_.normalize();
    reorderItems_.clear();
    if (!committed_.ranges.empty()) committed_.toItemRefList(reorderItems_);
}

void ItemSelectionSource::endReorder(std::span<const ItemRef>) {
    committed_.assignFromItemRefs(reorderItems_);
    reorderItems_.clear();
    firstSelectedItem_ = committed_.firstItem();
    notifySelection(kEmptySet, kEmptySet, SelectReason::ItemsSorted);
}

} // namespace qv
