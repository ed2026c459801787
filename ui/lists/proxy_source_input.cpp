// How the filter-and-sort proxy follows its input: every notification of
// the input becomes work on the row maps and, where the proxy's rows
// change, notifications to the proxy's own viewers in proxy rows.
#include <algorithm>

#include "base/logger.h"
#include "ui/lists/proxy_source.h"

namespace qv {

// ---- the input viewer ----

void ProxySourceFilterSort::InputViewer::onSourceDeleted() {
    // Opens a reset and drops the maps, then closes it at once through the base class.
    // inputResetEnds is not used because it would ask the input for its root and build a map from
    // it.
    owner_->inputResetBegins();
    owner_->ItemSource::endReset();
}
// A change of source is handled like a reset: the maps of the old input go before the change, and
// the root map of the new one is made after it.
void ProxySourceFilterSort::InputViewer::beforeSourceChange() {
    owner_->inputResetBegins();
}
void ProxySourceFilterSort::InputViewer::afterSourceChange() {
    owner_->inputResetEnds();
}
void ProxySourceFilterSort::InputViewer::beginReset() {
    owner_->inputResetBegins();
}
void ProxySourceFilterSort::InputViewer::endReset() {
    owner_->inputResetEnds();
}
void ProxySourceFilterSort::InputViewer::itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) {
    // Each range is a separate operation with its own notifications, so a later range is worked
    // out against the proxy rows the earlier ones left behind.
    for (const auto& [first, last] : ranges.pairs()) owner_->inputItemsChanged(parent, first, last);
}
void ProxySourceFilterSort::InputViewer::beginInsert(const ItemIndex& parent, const ItemRangeList&) {
    owner_->prepareInsert(parent);
}
void ProxySourceFilterSort::InputViewer::endInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    owner_->finishInsert(parent, ranges);
}
void ProxySourceFilterSort::InputViewer::beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    owner_->prepareRemove(parent, ranges);
}
void ProxySourceFilterSort::InputViewer::endRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    owner_->finishRemove(parent, ranges);
}
void ProxySourceFilterSort::InputViewer::beginReorder(std::span<const ItemRef> parents) {
    owner_->prepareReorder(parents);
}
void ProxySourceFilterSort::InputViewer::endReorder(std::span<const ItemRef>) {
    owner_->finishReorder();
}

void ProxySourceFilterSort::setInput(ItemSource* in) {
    inputViewer_.setSource(in);
}

// Viewers are told first, while the maps behind their indexes still exist. Leaving rowMaps_ null
// makes the change, insert and reorder handlers return early until inputResetEnds.
void ProxySourceFilterSort::inputResetBegins() {
    beginReset();
    destroyAllMaps();
    rowMaps_.reset();
}

// Makes the root's map alone; deeper levels follow when they are asked for. Without an input
// rowMaps_ stays null, but endReset is still sent to match the beginReset.
void ProxySourceFilterSort::inputResetEnds() {
    if (input()) {
        rowMaps_ = std::make_unique<RowMaps>();
        getOrCreateRowMap(input()->rootIndex());
    }
    endReset();
}

// ---- ranges from the input ----

// Rows outside the parent's table are a fault of the input: the range is
// cut to the table (and ignored when wholly outside).
bool ProxySourceFilterSort::clampRange(const ProxyRowMap& m, int32_t& first, int32_t& last) {
    const int32_t size = int32_t(m.inputToProxy.size());
    const int32_t a = std::max(first, 0), b = std::min(last, size - 1);
    if (a != first || b != last) {
        if (!clampLogged_) {
            clampLogged_ = true;
            jx::reportError("filter proxy: the input reported rows %d-%d of a parent with %d rows\n", first,
                            last, size);
        }
        first = a;
        last = b;
    }
    return first <= last;
}

// finishRemove walks the result once with a single cursor, so it depends on the ranges being in
// ascending order and not overlapping.
ItemRangeList ProxySourceFilterSort::clampedRemoval(const ProxyRowMap& m, const ItemRangeList& ranges) {
    ItemRangeList out;
    for (auto [first, last] : ranges.pairs())
        if (clampRange(m, first, last)) out.pushBack({first, last});
    out.needsNormalize = true;
    out.normalize();
    return out;
}

// False outside the time between prepareRemove and finishRemove, whatever the ranges hold.
bool ProxySourceFilterSort::inPendingRemoval(const ItemIndex& x) const {
    return removalPending_ && pendingRemovalRanges_.adjustIndex(pendingRemovalParent_, x, x.row);
}

// ---- items changed ----

bool ProxySourceFilterSort::needsResort(const ProxyRowMap& m, const std::vector<int32_t>& rows) const {
    if (sortColumn_ < 0) return false;
    for (int32_t r : rows) {
        const int32_t p = m.inputToProxy[size_t(r)];
        if (p < 0) continue;
        if (p > 0 && comesBefore(m, r, m.proxyToInput[size_t(p - 1)], nullptr, nullptr)) return true;
        if (size_t(p) + 1 < m.proxyToInput.size() &&
            comesBefore(m, m.proxyToInput[size_t(p + 1)], r, nullptr, nullptr))
            return true;
    }
    return false;
}

void ProxySourceFilterSort::inputItemsChanged(const ItemIndex& parent, int32_t first, int32_t last) {
    if (!rowMaps_ || !input()) return;
    CacheScope cache(*this);
    struct Work {
        ItemIndex parent;
        int32_t first, last;
    };
    // A changed item can alter whether its ancestors show, so in this mode each ancestor is judged
    // again after the reported range, from the bottom up. For rows 2-4 of X, where X is row 1 of
    // the root, the work is {X, 2, 4} and then {root, 1, 1}.
    std::vector<Work> work{{parent, first, last}};
    if (keepAncestorsOfMatches_)
        for (ItemIndex y = parent; y.isValid() && !y.isRoot(); y = input()->parentOf(y))
            work.push_back({input()->parentOf(y), y.row, y.row});
    for (Work& w : work) {
        ProxyRowMap* d = findMap(w.parent);
        const bool fresh = !d;
        if (!d) d = rowMapForShownItem(w.parent);
        if (!d || !clampRange(*d, w.first, w.last)) continue;
        std::vector<int32_t> show, hide, resort, changed;
        for (int32_t r = w.first; r <= w.last; ++r) {
            const bool shown = d->inputToProxy[size_t(r)] >= 0;
            // With a map obtained just now, or with live updates off, shown rows are reported as
            // changed and no row is shown, hidden or moved.
            if (fresh || !liveUpdates_) {
                if (shown) changed.push_back(r);
                continue;
            }
            const ItemIndex x = inputItem(*d, r);
            const bool want = shouldShow(x);
            if (!shown) {
                // Between the begin and end of a removal the input may report changes to rows that
                // are about to go. prepareRemove has already taken these out of the proxy, and
                // showing them again would undo that.
                if (want && !inPendingRemoval(x)) show.push_back(r);
            } else if (!want) {
                hide.push_back(r);
            } else if (sortColumn_ >= 0 || sortOrder_ == 2) {
                resort.push_back(r);
            } else {
                changed.push_back(r);
            }
        }
        // Hidden rows leave first, so that needsResort compares against neighbours that remain.
        // Each step below works out its proxy rows only when it runs, because the step before it
        // may have shifted them.
        if (!hide.empty()) removeRows(*d, hide, true);
        if (!resort.empty()) {
            if (needsResort(*d, resort)) {
                const ItemRef parentRef(mapFromSource(w.parent));
                beginReorder(std::span<const ItemRef>(&parentRef, 1));
                // The references are saved while the old rows can still be resolved. The rows are
                // then pulled out, sorted and merged back without notifications of their own, and
                // updateRefs moves the references before viewers hear that the reorder is over.
                std::vector<SavedRef> refs = saveRefs();
                removeRows(*d, resort, false);
                sortRows(resort, *d);
                insertRows(*d, resort, false);
                updateRefs(refs);
                endReorder();
            }
            // These rows did change, so they are reported as changed whether or not any of them
            // moved.
            changed.insert(changed.end(), resort.begin(), resort.end());
        }
        if (!changed.empty()) {
            const ItemRangeList ranges = proxyRangesOf(*d, changed);
            if (!ranges.empty()) notifyChanged(mapFromSource(w.parent), ranges);
        }
        if (!show.empty()) {
            if (sortColumn_ >= 0 || sortOrder_ == 2) sortRows(show, *d);
            insertRows(*d, show, true);
        }
    }
}

// ---- insertions ----

void ProxySourceFilterSort::prepareInsert(const ItemIndex& parent) {
    if (!rowMaps_ || !input()) return;
    if (!findMap(parent)) {
        if (keepAncestorsOfMatches_ && !parent.isRoot() && !shouldShow(parent)) {
            // Climbs while the ancestors have no row map. With P under A under the root and no map
            // for A, c ends as A; if A has a map, c stays P. Either way c is the row that would
            // have to appear for the new rows to be reachable.
            ItemIndex c = parent;
            for (ItemIndex a = input()->parentOf(parent); a.isValid() && !a.isRoot();
                 a = input()->parentOf(a)) {
                if (findMap(a)) break;
                c = a;
            }
            hiddenInsertAncestor_ = c;
            return;
        }
        if (isInputItemShown(parent)) getOrCreateRowMap(parent);
    }
    // Reached for each parent that did not take the hidden path above, including one that already
    // had a map. finishInsert reads it to choose applyInsert.
    if (keepAncestorsOfMatches_) insertParentShown_ = true;
}

void ProxySourceFilterSort::finishInsert(const ItemIndex& parent, const ItemRangeList& entries) {
    // Both pieces of state are taken and cleared before any return, so nothing is left over for
    // the next insertion.
    const bool wasShown = insertParentShown_;
    insertParentShown_ = false;
    const ItemIndex h = hiddenInsertAncestor_.index();
    hiddenInsertAncestor_.release();
    if (!rowMaps_ || !input()) return;
    if (!keepAncestorsOfMatches_ || wasShown) {
        applyInsert(parent, entries);
        return;
    }
    if (!h.isValid()) return;
    const ItemIndex hp = input()->parentOf(h);
    if (!hp.isValid()) return;
    CacheScope cache(*this);
    // Positions count rows before the insertion, so the counts of earlier entries are added.
    // Entries {2, 1} and {5, 2} mean new rows 2, 6 and 7.
    int32_t s = 0;
    for (const auto& [position, count] : entries.pairs()) {
        ItemIndex x = input()->childAt(position + s, parent);
        for (int32_t k = 0; k < count && x.isValid(); ++k, x = input()->nextSibling(x))
            if (filterInactive_ || qualifies(x)) {
                // One match is enough to bring up the hidden ancestor, so the search ends here and
                // that single row is judged again.
                inputItemsChanged(hp, h.row, h.row);
                return;
            }
        s += count;
    }
}

void ProxySourceFilterSort::applyInsert(const ItemIndex& parent, const ItemRangeList& rawEntries) {
    CacheScope cache(*this);
    ProxyRowMap* m = findMap(parent);
    if (!m) {
        if (!isInputItemShown(parent)) return;
        m = getOrCreateRowMap(parent);
        const ItemIndex q = mapFromSource(parent);
        // The map was built after the input had grown, so it holds old and new rows alike. As the
        // proxy had no map for this level before, all its rows are reported as one insertion:
        // three shown rows give {0, 3}.
        if (m && q.isValid() && !m->proxyToInput.empty()) {
            beginInsert(q, ItemRangeList{{0, int32_t(m->proxyToInput.size())}});
            endInsert();
        }
        return;
    }
    const int32_t oldSize = int32_t(m->inputToProxy.size());
    const int32_t newSize = input()->childCount(parent);
    // Insertion entries cut to the table: positions 0 .. old size.
    ItemRangeList entries;
    int32_t added = 0;
    for (auto [position, count] : rawEntries.pairs()) {
        const int32_t p = std::clamp(position, 0, oldSize);
        if (p != position && !clampLogged_) {
            clampLogged_ = true;
            jx::reportError("filter proxy: the input inserted at row %d of a parent with %d rows\n", position,
                            oldSize);
        }
        if (count > 0) entries.pushBack({p, count}), added += count;
    }
    if (entries.empty() || oldSize + added != newSize) {
        // The input's numbers do not add up: rebuild this level.
        buildRowMap(*m);
        return;
    }
    // Old row to new row. With 6 old rows and entries {2, 1} and {5, 2}, rows 0 to 5 move to 0, 1,
    // 3, 4, 5 and 8, leaving 2, 6 and 7 for the new rows. The single pass needs the entries in
    // ascending position; an entry at position r pushes row r itself down.
    std::vector<int32_t> moved(static_cast<size_t>(oldSize));
    std::vector<int32_t> newToProxy(size_t(newSize), -1);
    std::vector<std::pair<uint64_t, int32_t>> newItems(size_t(newSize), {0, 0});
    size_t e = 0;
    int32_t shift = 0;
    for (int32_t r = 0; r < oldSize; ++r) {
        while (e < entries.size() && entries[e].first <= r) shift += entries[e++].second;
        moved[size_t(r)] = r + shift;
        newToProxy[size_t(r + shift)] = m->inputToProxy[size_t(r)];
        newItems[size_t(r + shift)] = m->inputItems[size_t(r)];
    }
    std::vector<int32_t> inserted;
    int32_t s = 0;
    for (const auto& [position, count] : entries.pairs()) {
        for (int32_t k = 0; k < count; ++k) {
            const int32_t row = position + s + k;
            const ItemIndex c = input()->childAt(row, parent);
            newItems[size_t(row)] = {c.itemKey, c.tag};
            inserted.push_back(row);
        }
        s += count;
    }
    // New rows start at -1, that is hidden, and the old ones keep their proxy rows. Once
    // proxyToInput is renumbered below, the tables agree again, which shouldShow and insertRows
    // need.
    m->inputToProxy = std::move(newToProxy);
    m->inputItems = std::move(newItems);
    for (int32_t& r : m->proxyToInput) r = moved[size_t(r)];
    sortChildMaps(*m);
    std::vector<std::pair<int32_t, int32_t>> moves;
    // The moves hold positions in childMaps, so the sort above has to come first and nothing may
    // reorder the vector before rekeyChildMaps.
    for (size_t i = 0; i < m->childMaps.size(); ++i) {
        const int32_t row = m->childMaps[i].first.row;
        if (row >= 0 && row < oldSize && moved[size_t(row)] != row)
            moves.emplace_back(int32_t(i), moved[size_t(row)]);
    }
    rekeyChildMaps(*m, moves);
    std::vector<int32_t> shown;
    for (int32_t row : inserted)
        if (filterInactive_ || shouldShow(inputItem(*m, row))) shown.push_back(row);
    if (shown.empty()) return;
    if (sortColumn_ >= 0 || sortOrder_ == 2) sortRows(shown, *m);
    insertRows(*m, shown, true);
}

// ---- removals ----

void ProxySourceFilterSort::prepareRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    // Set even when the parent has no map, so that changes reported during the removal can be
    // checked against it.
    removalPending_ = true;
    pendingRemovalRanges_ = ranges;
    pendingRemovalParent_ = parent;
    ProxyRowMap* m = ranges.empty() ? nullptr : findMap(parent);
    if (!m) return;
    pendingRemovalRanges_ = clampedRemoval(*m, ranges);
    // Shown rows leave the proxy here, with notifications, before the input drops them. The tables
    // keep their full size until finishRemove, so input row numbers stay valid in between.
    std::vector<int32_t> rows;
    for (const auto& [first, last] : pendingRemovalRanges_.pairs())
        for (int32_t r = first; r <= last; ++r)
            if (m->inputToProxy[size_t(r)] >= 0) rows.push_back(r);
    removeRows(*m, rows, true);
}

void ProxySourceFilterSort::finishRemove(const ItemIndex& parent, const ItemRangeList& rawRanges) {
    // Cleared before the ancestors are judged below, since inputItemsChanged consults this state.
    removalPending_ = false;
    pendingRemovalRanges_.clear();
    pendingRemovalParent_ = {};
    ProxyRowMap* m = rawRanges.empty() ? nullptr : findMap(parent);
    if (m) {
        const ItemRangeList ranges = clampedRemoval(*m, rawRanges);
        const int32_t oldSize = int32_t(m->inputToProxy.size());
        // Old row to new row, -1 for a removed one. Removing 1-2 and 4 from 6 rows gives 0, -1,
        // -1, 1, -1, 2. The tables are compacted in place, which works because `kept` never runs
        // ahead of r.
        std::vector<int32_t> moved(static_cast<size_t>(oldSize), -1);
        size_t e = 0;
        int32_t gone = 0, kept = 0;
        for (int32_t r = 0; r < oldSize; ++r) {
            while (e < ranges.size() && ranges[e].second < r)
                gone += ranges[e].second - ranges[e].first + 1, ++e;
            if (e < ranges.size() && ranges[e].first <= r) continue;
            moved[size_t(r)] = r - gone;
            m->inputToProxy[size_t(kept)] = m->inputToProxy[size_t(r)];
            m->inputItems[size_t(kept)] = m->inputItems[size_t(r)];
            ++kept;
        }
        m->inputToProxy.resize(size_t(kept));
        m->inputItems.resize(size_t(kept));
        // Rows still shown that were in the removal (a fault of the input's
        // numbers) leave the proxy order.
        std::erase_if(m->proxyToInput, [&](int32_t r) { return moved[size_t(r)] < 0; });
        for (int32_t& r : m->proxyToInput) r = moved[size_t(r)];
        // Rebuilt from the proxy order, because rows erased just above would leave the proxy rows
        // after them too high.
        for (size_t p = 0; p < m->proxyToInput.size(); ++p)
            m->inputToProxy[size_t(m->proxyToInput[p])] = int32_t(p);
        sortChildMaps(*m);
        std::erase_if(m->childMaps, [&](const auto& c) {
            const int32_t row = c.first.row;
            if (row >= 0 && row < oldSize && moved[size_t(row)] >= 0) return false;
            destroyRowMap(c.second);
            return true;
        });
        // Collected after the erase, which changes positions in childMaps. The rows still listed
        // are known to lie in the old table, so `moved` can be indexed without a check.
        std::vector<std::pair<int32_t, int32_t>> moves;
        for (size_t i = 0; i < m->childMaps.size(); ++i) {
            const int32_t row = m->childMaps[i].first.row;
            if (moved[size_t(row)] != row) moves.emplace_back(int32_t(i), moved[size_t(row)]);
        }
        rekeyChildMaps(*m, moves);
    }
    if (!keepAncestorsOfMatches_ || filterInactive_ || !rowMaps_ || !input()) return;
    CacheScope cache(*this);
    // The removal may have taken the last match below these items. The climb stops at the first
    // item that still shows, and e is then the highest one that should not. If the root holds A, A
    // holds B and B's only match went, e goes from B to A and A's row is handed over. If the
    // parent still shows, e stays invalid and nothing happens.
    ItemIndex x = parent, e;
    while (x.isValid() && !x.isRoot()) {
        if (shouldShow(x, e)) break;
        e = x;
        x = input()->parentOf(x);
    }
    if (e.isValid() && x.isValid()) inputItemsChanged(x, e.row, e.row);
}

// ---- reorders ----

void ProxySourceFilterSort::prepareReorder(std::span<const ItemRef> parents) {
    if (!rowMaps_ || !input()) {
        reorderIgnored_ = true;
        return;
    }
    // Makes sure the root's map exists before the parents are mapped to proxy items.
    getOrCreateRowMap(input()->rootIndex());
    std::vector<ItemRef> proxyParents;
    for (const ItemRef& r : parents) {
        const ItemIndex& x = r.index();
        if (!x.isValid()) {
            // An invalid parent is passed on as an empty reference, while a parent that has no
            // proxy item is left out of the list.
            proxyParents.emplace_back();
            continue;
        }
        const ItemIndex q = mapFromSource(x);
        if (q.isValid()) proxyParents.emplace_back(q);
    }
    // If parents were named and none has a proxy item, the proxy's viewers hear nothing, and
    // finishReorder must skip its half too. An empty list from the input still goes through.
    if (!parents.empty() && proxyParents.empty()) {
        reorderIgnored_ = true;
        reorderRefs_.clear();
        return;
    }
    reorderIgnored_ = false;
    beginReorder(proxyParents);
    reorderRefs_ = saveRefs();
}

void ProxySourceFilterSort::finishReorder() {
    if (reorderIgnored_) {
        reorderIgnored_ = false;
        return;
    }
    if (rowMaps_ && input()) {
        // The new input order is not known row by row, so all maps are dropped and the root's is
        // built anew. This makes every older proxy index stale, and updateRefs has to run before
        // endReorder.
        destroyAllMaps();
        getOrCreateRowMap(input()->rootIndex());
        updateRefs(reorderRefs_);
    }
    // Also reached when the maps or the input went away in the meantime, so that the beginReorder
    // already sent is still closed.
    reorderRefs_.clear();
    endReorder();
}

} // namespace qv
