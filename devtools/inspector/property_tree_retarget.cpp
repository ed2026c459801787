// Showing another widget with the least rebuilding: rows of the same class
// are pointed at the new widget, rows of a common leading part of two
// classes' lists stay, the rest is removed and added.
#include <algorithm>

#include "devtools/inspector/property_tree_source.h"
#include "ui/core/widget.h"

namespace qv {

namespace {

bool sameTarget(const PropertyContext& a, const PropertyContext& b) {
    return a.property == b.property && a.parent == b.parent && a.widget == b.widget &&
           a.layoutContainer == b.layoutContainer && a.subValue == b.subValue && a.index == b.index &&
           a.parentIndex == b.parentIndex && a.kind == b.kind;
}

// The pointer must be a non-null QVWidget, as it is cast and read unchecked.
jx::TypeId typeOf(void* widget) {
    return static_cast<QVWidget*>(widget)->getTypeId();
}

// Both ends are inclusive, so three children are 0 to 2. A single range is already in normal form,
// hence the cleared flag.
ItemRangeList rangesOf(int32_t first, int32_t last) {
    ItemRangeList r{{first, last}};
    r.needsNormalize = false;
    return r;
}

// Unlike rangesOf, the second number is a count: two rows at the top are 0 and 2.
ItemRangeList insertion(int32_t position, int32_t count) {
    ItemRangeList r{{position, count}};
    r.needsNormalize = false;
    return r;
}

} // namespace

// Tries the cheapest way first: return on an identical target, repoint all rows for the same lists
// and class, keep the common leading rows, and otherwise rebuild everything.
void PropertyTreeItemSource::setProperties(const PropertyList* own, const PropertyList* childLayout,
                                           const PropertyContext& target, int32_t mode) {
    BuildScope build(*this);
    if (mode == mode_ && !needsFullRebuild(own, childLayout, target)) {
        const bool sameClass = target.kind <= 0 || (target_.kind > 0 && target_.widget &&
                                                    typeOf(target.widget) == typeOf(target_.widget));
        if (own == ownList_ && childLayout == childLayoutList_ && target.widget && sameClass) {
            if (sameTarget(target, target_)) return;
            // Must precede refreshRow, which copies the widget, container and kind out of target_
            // into each record.
            target_ = target;
            refreshRow(rootRow());
            attachWidgetListeners();
            return;
        }
        if (ownList_ && own) {
            // The common leading part: entries that hold the same property in
            // both lists. Two unrelated classes may share one descriptor at a
            // later index; rows after a difference never survive.
            const uint32_t n = std::min(ownList_->size(), own->size());
            // Lists A, B, C, D and A, B, X, D give keep = 2: D is built anew although both lists
            // hold it.
            int32_t keep = 0;
            while (static_cast<uint32_t>(keep) < n && ownList_->at(keep) == own->at(keep)) ++keep;
            if (keep > 0) {
                if (mode_ == kGroupingFlat)
                    retargetFlat(own, childLayout, target, keep);
                else
                    retargetGrouped(own, childLayout, target, keep);
                return;
            }
        }
    }
    // Reached when the mode changed, a full rebuild is required, one of the lists is null or the
    // very first entries differ.
    resetProperties(own, childLayout, target, mode);
}

// The result refers to the shared member changed_ and holds only until the next call, which the
// recursion in refreshRow may make.
const ItemRangeList& PropertyTreeItemSource::changedRange(int32_t first, int32_t last) {
    changed_.clear();
    changed_.pushBack({first, last});
    return changed_;
}

// Moves one record to the current target but keeps its property, parent and indices. The sub-value
// pointer is dropped rather than carried over to another widget.
void PropertyTreeItemSource::retargetRecord(uint16_t h) {
    PropertyRow& r = row(h);
    r.target.widget = target_.widget;
    r.target.layoutContainer = target_.layoutContainer;
    r.target.kind = target_.kind;
    r.target.subValue = nullptr;
    // Element and flag item rows keep the limits index they were given when built.
    if (r.target.property && !r.elementMark && !r.flagItemMark)
        r.limitsIndex = limitsIndexFor(r.target.property);
}

// Points a row and its subtree at target_. Rows of lists and recursive properties get their
// children rebuilt, as the new widget may need other ones; elsewhere the children stay and are
// refreshed in turn.
void PropertyTreeItemSource::refreshRow(PropertyRowRef ref) {
    const uint16_t h = ref.handle;
    if (ref.tree != &tree_ || !tree_.isRow(h)) return;
    retargetRecord(h);
    const PropertyBase* p = row(h).target.property;
    const int32_t m = tree_.links(h).childCount;
    if (p && !row(h).flagItemMark && (p->isList() || p->isRecursive())) {
        const ItemIndex at = indexOfRow(ref);
        if (m > 0) {
            // The removal is announced while the rows still exist and closed once they are gone,
            // so the ranges speak of positions before the change.
            beginRemove(at, rangesOf(0, m - 1));
            tree_.removeChildren(h);
            endRemove();
        }
        // Copied after retargetRecord has run, so the new children derive from the new widget.
        const PropertyContext t = row(h).target;
        if (p->isList()) {
            addArrayElementRows(p, h, t, true);
        } else if (p->kind() == kPropertyMulti) {
            const PropertyList* subs = p->getSubProperties();
            const int32_t n = subs ? static_cast<int32_t>(subs->size()) : 0;
            std::vector<uint16_t> handles;
            // Rows are reserved before the insertion is announced, because fewer than n may be
            // available and the announced count must match the rows added.
            const int32_t got = reserveRows(handles, n);
            if (got > 0) {
                beginInsert(at, insertion(0, got));
                PropertyContext run;
                for (int32_t i = 0; i < got; ++i) {
                    fillPropertyRow(handles[i], run, subs->at(i), t);
                    tree_.appendChild(h, handles[i]);
                    addChildRows(handles[i], false);
                }
                endInsert();
            }
        } else if (p->kind() == kPropertyFlags) {
            addFlagItemRows(p, h, t, true);
        }
        return;
    }
    if (m > 0) {
        // The children point at the new widget before the viewers read them.
        for (uint16_t c = tree_.links(h).firstChild; c != kNone; c = tree_.links(c).nextSibling)
            retargetRecord(c);
        // Reports the children as one range; the loop below then goes into each child for its own
        // children.
        notifyChanged(indexOfRow(ref), changedRange(0, m - 1));
        for (uint16_t c = tree_.links(h).firstChild; c != kNone; c = tree_.links(c).nextSibling)
            refreshRow({&tree_, c});
    }
}

// Trims the old groups to the first keep properties, switches to the new lists and target, then
// merges the surviving group rows with the new grouping. The parent group goes first because its
// update compares with the old childLayoutList_ and target_.
void PropertyTreeItemSource::retargetGrouped(const PropertyList* own, const PropertyList* childLayout,
                                             const PropertyContext& target, int32_t keep) {
    updateParentGroup(childLayout, target);
    // A copy is needed: group rows carry indices into the old grouping until the merge below, and
    // grouping_ is cleared before that.
    const std::vector<PropertyGroup> old = grouping_.groups;
    int32_t n = 0;
    for (uint16_t c = tree_.links(tree_.root).firstChild; c != kNone;) {
        const uint16_t next = tree_.links(c).nextSibling;
        const PropertyRow& r = row(c);
        // Only groups of own properties are trimmed; the parent group and other rows just advance
        // the position n.
        if (c == parentGroup_ || r.group == PropertyRow::kParentGroup || !r.isGroup() ||
            r.group >= old.size()) {
            ++n;
        } else if (old[r.group].lowest < keep) {
            // With keep = 5, a group spanning list indices 2 to 7 loses its rows from 5 on, while
            // one spanning 6 to 9 is removed whole below.
            if (old[r.group].highest >= keep) removeGroupRowsFrom(c, keep);
            ++n;
        } else {
            // n is not advanced here, as the next sibling moves into the freed position.
            beginRemove(rootIndex(), rangesOf(n, n));
            tree_.removeNode(c);
            endRemove();
        }
        c = next;
    }
    // Comes after the trimming, which finds its rows through these handles. It also drops handles
    // of rows that went with a whole group.
    ownHandles_.resize(std::min<size_t>(ownHandles_.size(), size_t(keep)));
    ownList_ = own;
    childLayoutList_ = childLayout;
    target_ = target;
    refreshRow(rootRow());
    // Clearing forces a new grouping even when the own list is unchanged, which the grouping
    // methods would otherwise take as nothing to do.
    grouping_.clear();
    if (mode_ == kGroupingCategory)
        grouping_.groupByCategory(own);
    else
        grouping_.groupByClass(own, target_);
    ownHandles_.resize(own->size(), kNone);
    uint16_t u = tree_.links(tree_.root).firstChild;
    int32_t p = 0;
    // The parent group holds position 0, so the own groups start at 1.
    if (u != kNone && u == parentGroup_) {
        u = tree_.links(u).nextSibling;
        p = 1;
    }
    // Walks new groups and surviving rows together, matching them by name. With rows Layout, Text
    // and groups Color, Layout, Text, a Color row is inserted before Layout, then both rows are
    // matched and kept.
    for (int32_t i = 0; i < static_cast<int32_t>(grouping_.groups.size()); ++i) {
        if (u != kNone && row(u).isGroup() && row(u).group < old.size() &&
            old[row(u).group].name.sv() == grouping_.groups[i].name.sv()) {
            // From here on the row's index refers to the new grouping; only rows not yet reached
            // still index the old one.
            row(u).group = static_cast<uint16_t>(i);
            appendNewGroupRows(u, i, keep);
            u = tree_.links(u).nextSibling;
            ++p;
            continue;
        }
        // Once rows are missing from the tree, further group rows are counted instead of inserted.
        if (notListed_ > 0) {
            ++notListed_;
            continue;
        }
        beginInsert(rootIndex(), insertion(p, 1));
        const uint16_t added = addGroupRow(i, u);
        endInsert();
        // The position moves on only for a row that was really added.
        if (added != kNone) ++p;
    }
    attachWidgetListeners();
}

void PropertyTreeItemSource::appendNewGroupRows(uint16_t groupRow, int32_t group, int32_t keep) {
    const PropertyGroup& g = grouping_.groups[group];
    int32_t j = -1;
    // List indices rise within a group, so the new members form its tail. With first = 10, keep =
    // 4 and indices 1, 3, 5, 6 the walk stops at j = 12, and two rows are wanted.
    for (int32_t pos = g.first + g.count - 1; pos >= g.first && grouping_.order[pos] >= keep; --pos) j = pos;
    if (j < 0) return;
    const int32_t want = g.first + g.count - j;
    std::vector<uint16_t> handles;
    const int32_t got = reserveRows(handles, want);
    if (got == 0) return;
    beginInsert(indexOfRow({&tree_, groupRow}), insertion(tree_.links(groupRow).childCount, got));
    PropertyContext run;
    for (int32_t k = 0; k < got; ++k) {
        const int32_t i = grouping_.order[j + k];
        fillPropertyRow(handles[k], run, ownList_->at(i), target_);
        tree_.appendChild(groupRow, handles[k]);
        addChildRows(handles[k], false);
        // Recorded by list index, so that removeRowsFrom can find the row at a later change of
        // lists.
        ownHandles_[i] = handles[k];
    }
    endInsert();
}

// The rows of own properties at list index keep and above are found
// through the own handles, so a descriptor that two tables hold at
// different indices is judged by its place in the list shown now.
void PropertyTreeItemSource::removeRowsFrom(uint16_t parent, int32_t keep) {
    std::vector<std::pair<int32_t, uint16_t>> doomed;
    for (size_t i = static_cast<size_t>(keep); i < ownHandles_.size(); ++i) {
        const uint16_t h = ownHandles_[i];
        // Handles may be none, already freed with their group or placed under another parent; such
        // entries are passed over.
        if (tree_.isRow(h) && tree_.links(h).parent == parent) doomed.emplace_back(tree_.indexInParent(h), h);
    }
    if (doomed.empty()) return;
    // Handles were collected in list order, while joining neighbours into ranges needs ascending
    // positions.
    std::sort(doomed.begin(), doomed.end());
    ItemRangeList ranges;
    for (const auto& [pos, h] : doomed) {
        // Positions 2, 3, 5 become the ranges 2 to 3 and 5 to 5.
        if (!ranges.empty() && ranges.back().second == pos - 1)
            ranges.back().second = pos;
        else
            ranges.pushBack({pos, pos});
    }
    beginRemove(indexOfRow({&tree_, parent}), ranges);
    // Removal goes by handle, so the shifting positions of the remaining rows do not matter.
    for (const auto& [pos, h] : doomed) tree_.removeNode(h);
    endRemove();
    // Freed handles are forgotten, so that a later row given the same handle is not taken for the
    // old property.
    for (size_t i = static_cast<size_t>(keep); i < ownHandles_.size(); ++i)
        if (!tree_.isRow(ownHandles_[i])) ownHandles_[i] = kNone;
}

void PropertyTreeItemSource::removeGroupRowsFrom(uint16_t groupRow, int32_t keep) {
    removeRowsFrom(groupRow, keep);
}

void PropertyTreeItemSource::removeTopRowsFrom(uint16_t root, int32_t keep) {
    removeRowsFrom(root, keep);
}

// Flat counterpart of retargetGrouped: child layout rows come first under the root, then own rows
// in list order. The child layout rows are updated before target_ changes, because that step
// compares with the old target.
void PropertyTreeItemSource::retargetFlat(const PropertyList* own, const PropertyList* childLayout,
                                          const PropertyContext& target, int32_t keep) {
    updateChildLayoutRows(childLayout, target);
    removeTopRowsFrom(tree_.root, keep);
    ownHandles_.resize(std::min<size_t>(ownHandles_.size(), size_t(keep)));
    ownList_ = own;
    childLayoutList_ = childLayout;
    target_ = target;
    // Repoints the surviving rows and also the child layout rows that were just filled from the
    // former target_.
    refreshRow(rootRow());
    const int32_t count = own ? static_cast<int32_t>(own->size()) : 0;
    ownHandles_.resize(count, kNone);
    if (keep < count) {
        std::vector<uint16_t> handles;
        const int32_t got = reserveRows(handles, count - keep);
        if (got > 0) {
            // Survivors are the leading part of the list, so appending the rest restores list
            // order.
            beginInsert(rootIndex(), insertion(tree_.links(tree_.root).childCount, got));
            PropertyContext run;
            for (int32_t k = 0; k < got; ++k) {
                fillPropertyRow(handles[k], run, own->at(keep + k), target_);
                tree_.appendChild(tree_.root, handles[k]);
                addChildRows(handles[k], false);
                ownHandles_[keep + k] = handles[k];
            }
            endInsert();
        }
    }
    attachWidgetListeners();
}

// Brings the parent group in line with the child layout list: repoint it for the same list, remove
// it for an empty one, refill it for another, or create it. Callers must not yet have switched
// childLayoutList_ or target_.
void PropertyTreeItemSource::updateParentGroup(const PropertyList* childLayout,
                                               const PropertyContext& target) {
    const bool empty = !childLayout || childLayout->empty();
    if (childLayout == childLayoutList_) {
        if (parentGroup_ != kNone) {
            if (sameTarget(target, target_)) return;
            row(parentGroup_).target = target;
            refreshRow({&tree_, parentGroup_});
            return;
        }
        // With the same list, nothing is left to do when it is empty; otherwise the missing group
        // is created further down.
        if (empty) return;
    }
    if (empty) {
        if (parentGroup_ != kNone) {
            // The parent group is the root's first child, hence position 0.
            beginRemove(rootIndex(), rangesOf(0, 0));
            tree_.removeNode(parentGroup_);
            parentGroup_ = kNone;
            childLayoutHandles_.clear();
            endRemove();
        }
        childLayoutList_ = childLayout;
        return;
    }
    childLayoutList_ = childLayout;
    const int32_t count = static_cast<int32_t>(childLayout->size());
    if (parentGroup_ != kNone) {
        const int32_t m = tree_.links(parentGroup_).childCount;
        // Stays valid for the insertion below, since replacing the children does not move the
        // group row itself.
        const ItemIndex at = indexOfRow({&tree_, parentGroup_});
        if (m > 0) {
            beginRemove(at, rangesOf(0, m - 1));
            tree_.removeChildren(parentGroup_);
            endRemove();
        }
        row(parentGroup_).target = target;
        // All entries start as none, so properties beyond the rows obtained have no handle.
        childLayoutHandles_.assign(count, kNone);
        std::vector<uint16_t> handles;
        const int32_t got = reserveRows(handles, count);
        if (got == 0) return;
        beginInsert(at, insertion(0, got));
        PropertyContext run;
        for (int32_t k = 0; k < got; ++k) {
            fillPropertyRow(handles[k], run, childLayout->at(k), target_);
            tree_.appendChild(parentGroup_, handles[k]);
            addChildRows(handles[k], false);
            childLayoutHandles_[k] = handles[k];
        }
        endInsert();
        return;
    }
    if (notListed_ > 0) {
        ++notListed_;
        return;
    }
    beginInsert(rootIndex(), insertion(0, 1));
    addParentGroup();
    endInsert();
}

void PropertyTreeItemSource::updateChildLayoutRows(const PropertyList* childLayout,
                                                   const PropertyContext& target) {
    // Counts rows that exist, which can be fewer than the list's entries when the reservation fell
    // short.
    const int32_t have = static_cast<int32_t>(std::count_if(
        childLayoutHandles_.begin(), childLayoutHandles_.end(), [](uint16_t h) { return h != kNone; }));
    if (childLayout == childLayoutList_ && have > 0) {
        if (sameTarget(target, target_)) return;
        for (uint16_t h : childLayoutHandles_) {
            if (h == kNone) continue;
            const PropertyBase* p = row(h).target.property;
            // The assignment replaces the whole context, so the row's own property is saved before
            // and put back after it.
            row(h).target = target;
            row(h).target.property = p;
            refreshRow({&tree_, h});
        }
        return;
    }
    if (have > 0) {
        // Child layout rows lead the root's children, so they fill positions 0 to have - 1.
        beginRemove(rootIndex(), rangesOf(0, have - 1));
        for (uint16_t h : childLayoutHandles_)
            if (h != kNone) tree_.removeNode(h);
        childLayoutHandles_.clear();
        endRemove();
    }
    childLayoutList_ = childLayout;
    if (!childLayout || childLayout->empty()) return;
    const int32_t count = static_cast<int32_t>(childLayout->size());
    childLayoutHandles_.assign(count, kNone);
    std::vector<uint16_t> handles;
    const int32_t got = reserveRows(handles, count);
    if (got == 0) return;
    beginInsert(rootIndex(), insertion(0, got));
    // The first own row serves as a fixed anchor: inserting A and then B before it gives A, B, own
    // rows. When no row is left, insertBefore appends, with the same order.
    const uint16_t f = tree_.links(tree_.root).firstChild;
    PropertyContext run;
    for (int32_t k = 0; k < got; ++k) {
        fillPropertyRow(handles[k], run, childLayout->at(k), target_);
        tree_.insertBefore(tree_.root, handles[k], f);
        addChildRows(handles[k], false);
        childLayoutHandles_[k] = handles[k];
    }
    endInsert();
}

} // namespace qv
