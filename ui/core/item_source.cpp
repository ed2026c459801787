/*
 * Keeps long-lived references to tree items correct while their source inserts, removes, resets or
 * reorders rows, and tells the attached viewers about each step. An ItemIndex is a plain value
 * that a row change makes stale; an ItemRef counts a shared node in the source's ItemSourceIndex,
 * whose stored index is rewritten instead. A change is a begin/end pair around the edit of the
 * data: begin saves a batch, notifies viewers and works out the effect on the nodes from the old
 * rows; end applies that and notifies viewers in the opposite order. Pairs may nest, since pending
 * work is kept as a stack. Viewers pass widget and editor requests to their delegate or to the
 * source.
 */
#include "ui/core/item_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "ui/core/widget.h"

namespace qv {

namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ull;

// Each step can be undone, so different inputs give different outputs. Zero maps to zero, which is
// why hash() adds kGolden before every call.
uint64_t splitmix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

uint64_t fnv1a(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// Depends on order as well as content: the running seed is shifted into each new hash, so swapping
// two fields gives another result.
void combine(uint64_t& seed, uint64_t h) {
    seed ^= h + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
}

// Little-endian bytes of a value, whatever the host order.
template <class T> uint64_t fnvOfValue(T v) {
    uint8_t bytes[sizeof(T)];
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = uint8_t(u >> (8 * i));
    return fnv1a(bytes, sizeof(T));
}

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Types must match before values are looked at, so an integer 1 and a double 1.0 differ. Types
// beyond kVariantArray are unequal even to themselves, and a NaN double matches nothing.
bool variantsEqual(const jx::Variant& a, const jx::Variant& b) {
    const uint32_t t = a.type();
    if (t != b.type() || t > jx::kVariantArray) return false;
    switch (t) {
    case jx::kVariantNone:
        return true;
    case jx::kVariantString:
        return a.stringRef().sv() == b.stringRef().sv();
    case jx::kVariantDouble:
        return a.getDouble() == b.getDouble();
    case 5:
        return a.getUInt64() == b.getUInt64();
    case jx::kVariantObject:
        return a.getObject() == b.getObject();
    case jx::kVariantPointer:
        return a.getPointer() == b.getPointer();
    case jx::kVariantArray:
        return a.getArray() == b.getArray();
    default:
        // The remaining types are compared as 32-bit integers.
        return uint32_t(a.getInt()) == uint32_t(b.getInt());
    }
}

// Has static lifetime because invalid() and ItemRef::index() return references to it.
const ItemIndex kInvalidIndex{};

} // namespace

// ---- ItemIndex ----

uint64_t ItemIndex::hash() const {
    // Key, row and tag are mixed separately before being joined, so small neighbouring rows spread
    // out. The source takes no part: indexes that differ only there hash alike.
    const uint64_t hk = splitmix(itemKey + kGolden);
    const uint64_t hr = splitmix(uint64_t(uint32_t(row)) + kGolden);
    const uint64_t ht = splitmix(uint64_t(uint32_t(tag)) + kGolden);
    const uint64_t h = splitmix(((hr + kGolden) ^ (ht + 0xbf58476d1ce4e5b9ull) ^ hk) + kGolden);
    // The all-ones value is never returned; it is folded onto the value just below it.
    return h == ~uint64_t(0) ? ~uint64_t(0) - 1 : h;
}

const ItemIndex& ItemIndex::invalid() {
    return kInvalidIndex;
}

// An invalid index gives 0 here, the same as an item without a parent; ItemSource::getItemDepth
// tells them apart by returning -1.
int32_t ItemIndex::depth() const {
    return isValid() ? source->getItemDepth(*this) : 0;
}

ItemIndex ItemIndex::parentIndex() const {
    return isValid() ? source->parentOf(*this) : ItemIndex{};
}
ItemIndex ItemIndex::childAt(int32_t r) const {
    return isValid() && r >= 0 ? source->childAt(r, *this) : ItemIndex{};
}

ItemIndex ItemIndex::nextSibling() const {
    return isValid() ? source->nextSibling(*this) : ItemIndex{};
}
ItemIndex ItemIndex::previousSibling() const {
    return isValid() ? source->previousSibling(*this) : ItemIndex{};
}

// Climbs from this item until the next step up would be the ancestor, and returns the item
// reached. With root > A > B > C, asking C for its ancestor root gives A. The ancestor itself, or
// an item outside it, climbs past the top and gives an invalid index.
ItemIndex ItemIndex::childOfAncestor(const ItemIndex& ancestor) const {
    ItemIndex i = *this;
    while (i.isValid()) {
        const ItemIndex p = i.source->parentOf(i);
        if (p == ancestor) return i;
        i = p;
    }
    return {};
}

ItemIndex ItemIndex::firstSelectableChild() const {
    if (!isValid()) return {};
    // kItemSkipMask is 0x63, that is 0x1 + 0x2 + 0x20 + 0x40: not selectable, separator, disabled
    // or hidden. The result is invalid when every child has one of these bits.
    ItemIndex c = source->firstChild(*this);
    while (c.isValid() && (c.source->getItemFlags(c) & kItemSkipMask)) c = c.source->nextSibling(c);
    return c;
}

ItemIndex ItemIndex::nextSelectableSibling() const {
    ItemIndex c = nextSibling();
    while (c.isValid() && (c.source->getItemFlags(c) & kItemSkipMask)) c = c.source->nextSibling(c);
    return c;
}

ItemIndex ItemIndex::previousSelectableSibling() const {
    ItemIndex c = previousSibling();
    while (c.isValid() && (c.source->getItemFlags(c) & kItemSkipMask)) c = c.source->previousSibling(c);
    return c;
}

// ---- ItemRef ----

ItemRefNode* ItemRefNode::acquire(const ItemIndex& index) {
    // The count is left alone here; the ItemRef that asked adds its own. Until it does, a new node
    // is held by nothing.
    if (!index.isValid()) return nullptr;
    return index.source->index().acquire(index);
}

ItemRef::ItemRef(const ItemIndex& index) : node_(ItemRefNode::acquire(index)) {
    if (node_) ++node_->refcount;
}

ItemRef::ItemRef(const ItemRef& other) : node_(other.node_) {
    if (node_) ++node_->refcount;
}

ItemRef& ItemRef::operator=(const ItemRef& other) {
    ItemRefNode* n = other.node_;
    // The new node is counted before the old one is released. In a self-assignment both are the
    // same node, and releasing first could delete it.
    if (n) ++n->refcount;
    release();
    node_ = n;
    return *this;
}

ItemRef& ItemRef::operator=(const ItemIndex& index) {
    // Acquiring comes before release() because the argument may be the reference returned by
    // index(), which lives inside the node about to be released.
    ItemRefNode* n = ItemRefNode::acquire(index);
    if (n) ++n->refcount;
    release();
    node_ = n;
    return *this;
}

const ItemIndex& ItemRef::index() const {
    return node_ ? node_->index : kInvalidIndex;
}

void ItemRef::release() {
    ItemRefNode* n = node_;
    // Cleared first, so this ItemRef no longer points at a node that may be deleted below.
    node_ = nullptr;
    if (!n) return;
    if (--n->refcount > 0) return;
    // A node without a source was orphaned by a removal, a reset or the end of its source. No map
    // or parent knows it any more, so the last ItemRef deletes it.
    if (!n->index.source) {
        delete n;
        return;
    }
    n->index.source->index().release(n);
}

// Finds the row, directly under ancestor, of the branch that holds node. It follows node links and
// asks no source, so it works on the rows recorded in the index. The result is -1 for a null
// argument, for the same node twice, or when ancestor is not above node.
int32_t ItemRef::rowUnder(const ItemRefNode* ancestor, const ItemRefNode* node) {
    if (!ancestor || !node || ancestor == node) return -1;
    const ItemRefNode* n = node;
    while (n->parent && n->parent != ancestor) n = n->parent;
    return n->parent == ancestor ? n->index.row : -1;
}

// ---- ItemRangeList ----

bool ItemRangeList::contains(int32_t row) const {
    // Pairs are read as first and last row, both included: {2, 4} contains 2, 3 and 4. The early
    // break relies on the pairs being sorted by first row.
    for (const Pair& p : pairs_) {
        if (p.first > row) break;
        if (p.second >= row) return true;
    }
    return false;
}

// An item deeper than a direct child counts as covered when the child of parent that it sits under
// is in the ranges. The parent itself is not covered, since the climb starts above it.
bool ItemRangeList::coversItem(const ItemIndex& parent, const ItemIndex& item) const {
    ItemIndex i = item;
    while (i.isValid()) {
        const ItemIndex p = i.source->parentOf(i);
        if (p == parent) return contains(i.row);
        i = p;
    }
    return false;
}

bool ItemRangeList::coversItem(const ItemIndex& parent, const ItemIndex& item, int32_t selfRow) const {
    // The parent has no row under itself, so the caller supplies the row to test in its place.
    if (item == parent) return contains(selfRow);
    return coversItem(parent, item);
}

// Changes nothing; it reports whether the ranges contain the item. The row argument is used for a
// direct child of parent; for a deeper item the row of its ancestor just below parent replaces it.
bool ItemRangeList::adjustIndex(const ItemIndex& parent, const ItemIndex& item, int32_t row) const {
    int32_t r = row;
    if (!item.isValid() || !(item.source->parentOf(item) == parent)) {
        const ItemIndex below = item.childOfAncestor(parent);
        if (!below.isValid()) return false;
        r = below.row;
    }
    for (const Pair& p : pairs_) {
        if (p.first > r) break;
        if (p.second >= r) return true;
    }
    return false;
}

// Reads pairs as first row and number of rows, the form used for insertions, unlike contains() and
// normalize(). For {2, 3} and {5, 1} the total is 4.
int32_t ItemRangeList::totalCount() const {
    int32_t n = 0;
    for (const Pair& p : pairs_) n += p.second;
    return n;
}

// Also reads the second number as a count. With {2, 3} and {5, 1}, position 1 gives 0, position 2
// gives 3 and position 5 gives 4.
int32_t ItemRangeList::countBefore(int32_t position) const {
    int32_t n = 0;
    for (const Pair& p : pairs_) {
        if (p.first > position) break;
        n += p.second;
    }
    return n;
}

// Sorts and merges pairs of first and last row, in place. Overlapping and touching ranges join:
// {4, 6}, {1, 2}, {3, 3} become {1, 6}. The flag makes repeated calls cheap.
void ItemRangeList::normalize() {
    if (!needsNormalize) return;
    needsNormalize = false;
    std::stable_sort(pairs_.begin(), pairs_.end());
    size_t out = 0;
    for (const Pair& p : pairs_) {
        // Ranges with a negative first row are dropped.
        if (p.first < 0) continue;
        if (out > 0 && pairs_[out - 1].second + 1 >= p.first) {
            pairs_[out - 1].second = std::max(pairs_[out - 1].second, p.second);
            continue;
        }
        pairs_[out++] = p;
    }
    pairs_.resize(out);
}

// ---- ItemSourceIndex ----

uint64_t ItemSourceIndex::hashKey(const ItemIndex& index) {
    uint64_t seed = 0;
    combine(seed, fnvOfValue(index.itemKey));
    combine(seed, fnvOfValue(index.row));
    combine(seed, fnvOfValue(index.tag));
    return seed;
}

ItemRefNode* ItemSourceIndex::find(const ItemIndex& index) const {
    auto it = map_.find(index);
    return it == map_.end() ? nullptr : it->second;
}

// Returns the existing node for an index or registers a new one, so ItemRefs to one item share a
// node. It returns null once the source has been detached.
ItemRefNode* ItemSourceIndex::acquire(const ItemIndex& index) {
    if (!index.isValid() || !source_) return nullptr;
    if (ItemRefNode* n = find(index)) return n;
    return create(index);
}

ItemRefNode* ItemSourceIndex::create(const ItemIndex& index) {
    auto* node = new ItemRefNode;
    node->index = index;
    insertNode(node);
    return node;
}

void ItemSourceIndex::insertNode(ItemRefNode* node) {
    // Missing ancestors are registered first, by recursion through create(), until parentOf gives
    // an invalid index. These nodes need no count of their own: having a child keeps them alive.
    const ItemIndex parent = source_->parentOf(node->index);
    ItemRefNode* parentNode = nullptr;
    if (parent.isValid()) {
        parentNode = find(parent);
        if (!parentNode) parentNode = create(parent);
    }
    map_[node->index] = node;
    if (parentNode) {
        ItemRefNode* last = parentNode->children.last();
        // Nodes are appended in the order they are asked for, not by row. Adding row 3 after row 7
        // clears the flag, and sortChildren() puts things right when order matters.
        if (last && last->index.row > node->index.row) parentNode->childrenSorted = false;
        parentNode->children.addLast(node);
        node->parent = parentNode;
    }
}

void ItemSourceIndex::release(ItemRefNode* node) {
    // A node with children stays even when uncounted, because the children reach their ancestors
    // through it.
    if (node->refcount > 0 || !node->children.isEmpty()) return;
    ItemRefNode* parent = node->parent;
    freeNode(node);
    pruneUnused(parent);
}

// Climbs from a freed node's parent and frees ancestors that existed just to carry it. It stops at
// the first one that is counted or still has another child.
void ItemSourceIndex::pruneUnused(ItemRefNode* from) {
    while (from && from->refcount == 0 && from->children.isEmpty()) {
        ItemRefNode* up = from->parent;
        freeNode(from);
        from = up;
    }
}

void ItemSourceIndex::unlinkFromParent(ItemRefNode* node) {
    if (ItemRefNode* p = node->parent) {
        p->children.remove(node);
        // A list of one or no children is in order by definition.
        if (p->children.count() <= 1) p->childrenSorted = true;
        node->parent = nullptr;
    }
}

// Cuts the links only; the children keep their index and their map entry.
void ItemSourceIndex::detachChildren(ItemRefNode* node) {
    while (ItemRefNode* c = node->children.first()) {
        node->children.remove(c);
        c->parent = nullptr;
    }
    node->childrenSorted = true;
}

void ItemSourceIndex::eraseEntry(ItemRefNode* node) {
    if (!node->index.isValid()) return;
    auto it = map_.find(node->index);
    // The entry goes only if it still points at this node, as another node may have taken over the
    // same index after a shift.
    if (it != map_.end() && it->second == node) map_.erase(it);
}

void ItemSourceIndex::freeNode(ItemRefNode* node) {
    unlinkFromParent(node);
    detachChildren(node);
    eraseEntry(node);
    // An ItemRef can be released between a begin and its end, so pending work must forget the node
    // or the end call would touch freed memory.
    for (auto& list : pendingShifts_) std::erase_if(list, [node](const Shift& s) { return s.node == node; });
    for (auto& list : pendingRemovals_) std::erase(list, node);
    delete node;
}

// Takes a whole subtree out of the index. Each child unlinks itself from its parent, which is what
// ends the loop. Nodes still counted live on with an invalid index, and their last ItemRef deletes
// them.
void ItemSourceIndex::dropNode(ItemRefNode* node) {
    while (ItemRefNode* c = node->children.first()) dropNode(c);
    unlinkFromParent(node);
    // Must come before the index is cleared, since the index is the key of the lookup.
    eraseEntry(node);
    node->index = ItemIndex{};
    if (node->refcount == 0) {
        for (auto& list : pendingShifts_)
            std::erase_if(list, [node](const Shift& s) { return s.node == node; });
        for (auto& list : pendingRemovals_) std::erase(list, node);
        delete node;
    }
}

// Empties the index at once. Every link is cut before any node is deleted, and counted nodes
// remain with an invalid index, so existing ItemRefs simply read as invalid.
void ItemSourceIndex::invalidateAll() {
    std::vector<ItemRefNode*> nodes;
    nodes.reserve(map_.size());
    for (auto& [key, node] : map_) nodes.push_back(node);
    map_.clear();
    for (ItemRefNode* n : nodes) {
        n->children.clear();
        n->parent = nullptr;
        n->index = ItemIndex{};
        n->childrenSorted = true;
    }
    for (auto& list : pendingShifts_) list.clear();
    for (auto& list : pendingRemovals_) list.clear();
    for (ItemRefNode* n : nodes)
        if (n->refcount == 0) delete n;
}

void ItemSourceIndex::sortChildren(ItemRefNode* node) {
    if (node->childrenSorted) return;
    std::vector<ItemRefNode*> kids;
    for (ItemRefNode* c = node->children.first(); c; c = jx::LinkOf<ItemRefNode>::elementOf(c->next))
        kids.push_back(c);
    std::stable_sort(kids.begin(), kids.end(),
                     [](const ItemRefNode* a, const ItemRefNode* b) { return a->index.row < b->index.row; });
    node->children.clear();
    for (ItemRefNode* c : kids) node->children.addLast(c);
    node->childrenSorted = true;
}

namespace {
template <class F> void forEachChild(ItemRefNode* node, F&& f) {
    for (ItemRefNode* c = node->children.first(); c;) {
        // The next link is read before f runs, so f may unlink the child it is given.
        ItemRefNode* next = jx::LinkOf<ItemRefNode>::elementOf(c->next);
        f(c);
        c = next;
    }
}
void collectSubtree(ItemRefNode* node, std::vector<ItemRefNode*>& out) {
    out.push_back(node);
    forEachChild(node, [&](ItemRefNode* c) { collectSubtree(c, out); });
}
} // namespace

// Works out, from the rows before the insertion, how far each registered child moves down.
// Inserting {2, 3} moves row 2 to 5 and row 5 to 8, and leaves row 1. Nothing in the map changes
// until applyInsert().
void ItemSourceIndex::prepareInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
    // Pushed before any early return, so that applyInsert() finds one entry for each
    // prepareInsert().
    pendingShifts_.emplace_back();
    if (ranges.empty() || !source_ || source_->childCount(parent) < ranges[0].first) return;
    ItemRefNode* pnode = find(parent);
    if (!pnode) return;
    // The single pass over the ranges below needs children in row order.
    sortChildren(pnode);
    size_t k = 0;
    int32_t sum = 0;
    auto& shifts = pendingShifts_.back();
    forEachChild(pnode, [&](ItemRefNode* c) {
        while (k < ranges.size() && ranges[k].first <= c->index.row) sum += ranges[k++].second;
        if (sum > 0) shifts.push_back({c, sum});
    });
}

void ItemSourceIndex::applyShifts(std::vector<Shift>& shifts) {
    // All old entries leave the map before any new one goes in. When rows 2 and 5 move by 3, row 2
    // takes the key that row 5 held, so mixing the two steps could overwrite a live entry.
    for (const Shift& s : shifts) eraseEntry(s.node);
    for (const Shift& s : shifts) {
        s.node->index.row += s.delta;
        if (s.node->index.isValid()) map_[s.node->index] = s.node;
    }
}

void ItemSourceIndex::applyInsert() {
    if (pendingShifts_.empty()) return;
    std::vector<Shift> shifts = std::move(pendingShifts_.back());
    pendingShifts_.pop_back();
    applyShifts(shifts);
}

// Splits the registered children into those removed with their subtrees and those that move up.
// Removing {1, 2} and {5, 5} drops rows 1, 2 and 5; row 3 moves by -2 to 1, and row 6 by -3 to 3.
void ItemSourceIndex::prepareRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
    // Both stacks grow even if the parent has no node, because applyRemove() pops one entry from
    // each.
    pendingShifts_.emplace_back();
    pendingRemovals_.emplace_back();
    ItemRefNode* pnode = find(parent);
    if (!pnode) return;
    sortChildren(pnode);
    size_t k = 0;
    int32_t sum = 0;
    auto& shifts = pendingShifts_.back();
    auto& removals = pendingRemovals_.back();
    forEachChild(pnode, [&](ItemRefNode* c) {
        const int32_t row = c->index.row;
        // A range adds to the shift only once it lies wholly above the current row.
        while (k < ranges.size() && ranges[k].second < row) {
            sum -= ranges[k].second - ranges[k].first + 1;
            ++k;
        }
        if (k < ranges.size() && ranges[k].first <= row) {
            collectSubtree(c, removals);
            return;
        }
        if (sum != 0) shifts.push_back({c, sum});
    });
}

void ItemSourceIndex::applyRemove() {
    if (pendingShifts_.empty() || pendingRemovals_.empty()) return;
    std::vector<Shift> shifts = std::move(pendingShifts_.back());
    std::vector<ItemRefNode*> removals = std::move(pendingRemovals_.back());
    pendingShifts_.pop_back();
    pendingRemovals_.pop_back();
    // Every removed node is detached before any is deleted, so none is
    // touched after it went.
    for (ItemRefNode* n : removals) {
        unlinkFromParent(n);
        detachChildren(n);
        eraseEntry(n);
        n->index = ItemIndex{};
    }
    for (ItemRefNode* n : removals)
        if (n->refcount == 0) delete n;
    // Survivors move last, into rows whose entries the removed nodes have given up.
    applyShifts(shifts);
}

// After the source has reordered its items, finds the new row of each registered child by its
// itemKey. An invalid parent is ignored.
void ItemSourceIndex::reorderChildren(const ItemIndex& parent) {
    if (!parent.isValid() || map_.empty() || !source_) return;
    ItemRefNode* pnode = find(parent);
    if (!pnode || pnode->children.isEmpty()) return;
    std::vector<std::pair<uint64_t, int32_t>> order;
    for (ItemIndex c = source_->firstChild(parent); c.isValid(); c = source_->nextSibling(c))
        order.emplace_back(c.itemKey, c.row);
    std::sort(order.begin(), order.end());
    std::vector<std::pair<ItemIndex, ItemIndex>> moves;
    forEachChild(pnode, [&](ItemRefNode* c) {
        // INT32_MIN sorts before any real row, so the search lands on the first entry with this
        // key.
        auto lo = std::lower_bound(order.begin(), order.end(), std::make_pair(c->index.itemKey, INT32_MIN));
        if (lo == order.end() || lo->first != c->index.itemKey) return;
        // A key shared by two siblings cannot say which one the node meant, so the node keeps its
        // old row.
        if (lo + 1 != order.end() && (lo + 1)->first == c->index.itemKey) return;
        if (lo->second == c->index.row) return;
        moves.emplace_back(c->index, ItemIndex{c->index.itemKey, source_, lo->second, c->index.tag});
    });
    // Two passes again: if two items swap rows 0 and 1, both old entries must be gone before
    // either new one is stored.
    std::vector<ItemRefNode*> moved;
    for (auto& [oldIndex, newIndex] : moves) {
        if (!oldIndex.isValid() || oldIndex == newIndex) continue;
        auto it = map_.find(oldIndex);
        if (it == map_.end()) continue;
        ItemRefNode* n = it->second;
        map_.erase(it);
        n->index = newIndex;
        ++n->refcount;
        moved.push_back(n);
    }
    for (ItemRefNode* n : moved) {
        --n->refcount;
        if (n->index.isValid()) {
            n->childrenSorted = false;
            if (n->parent) n->parent->childrenSorted = false;
            map_[n->index] = n;
        } else {
            dropNode(n);
        }
    }
}

// Goes level by level from the root. A node gets its new index from its parent's turn before its
// own children are looked up through that index.
void ItemSourceIndex::reorderAll() {
    if (!source_ || map_.empty()) return;
    std::vector<ItemRefNode*> level;
    if (ItemRefNode* root = find(source_->rootIndex())) level.push_back(root);
    while (!level.empty()) {
        std::vector<ItemRefNode*> next;
        for (ItemRefNode* n : level) {
            reorderChildren(n->index);
            forEachChild(n, [&](ItemRefNode* c) { next.push_back(c); });
        }
        level.swap(next);
    }
}

void ItemSourceIndex::applyReorder(std::span<const ItemIndex> oldIndexes,
                                   std::span<const ItemIndex> newIndexes) {
    // The spans are matched position by position; extra entries in the longer one are ignored, as
    // are old indexes nobody has registered.
    const size_t n = std::min(oldIndexes.size(), newIndexes.size());
    std::vector<std::pair<ItemRefNode*, ItemIndex>> moved;
    for (size_t i = 0; i < n; ++i) {
        const ItemIndex& o = oldIndexes[i];
        if (!o.isValid() || o == newIndexes[i]) continue;
        auto it = map_.find(o);
        if (it == map_.end()) continue;
        ItemRefNode* node = it->second;
        map_.erase(it);
        // The extra count lasts until the node's own turn in the second pass. Without it,
        // dropNode() on an earlier entry could delete a descendant that is still waiting in the
        // list.
        ++node->refcount;
        moved.emplace_back(node, newIndexes[i]);
    }
    for (auto& [node, index] : moved) {
        node->index = index;
        --node->refcount;
        if (index.isValid()) {
            node->childrenSorted = false;
            if (node->parent) node->parent->childrenSorted = false;
            map_[index] = node;
        } else {
            // An invalid new index means the item is gone, so its whole subtree is dropped. The
            // extra count was given back above, so dropNode() sees the true one.
            dropNode(node);
        }
    }
}

// ---- ItemSource ----

ItemSource::ItemSource() : index_(new ItemSourceIndex(this)) {}

ItemSource::~ItemSource() {
    // At this point virtual calls reach the base versions. A derived destructor can call
    // detachViewers() earlier, and the flag then prevents a second pass.
    if (!viewersDetached_) detachViewers();
    delete index_;
    // Reorder batches may hold ItemRefs that outlast index_. Their nodes lost their source in
    // invalidateAll(), so releasing them does not go back to the deleted index.
    batches_.clear();
}

// From here on come the defaults. A source that overrides none of them has one column, plain items
// and an empty tree, and refuses each edit.
int32_t ItemSource::getColumnCount() {
    return 1;
}
void ItemSource::describeColumn(int32_t column, ColumnInfo& out) {
    out.name = jx::ImmutableString();
    out.flags = column == 0 ? uint32_t(kColumnExpand) : 0u;
}
uint32_t ItemSource::getItemFlags(ItemIndex) {
    return 0;
}
ItemSource* ItemSource::getSubSource(ItemIndex) {
    return nullptr;
}
QVID ItemSource::getItemImage(ItemIndex, int32_t) {
    return QVID();
}
QVID ItemSource::getItemId(ItemIndex) {
    return QVID();
}
jx::Variant ItemSource::getItemData(ItemIndex) {
    return {};
}
ItemIndex ItemSource::mapToSource(ItemIndex index) {
    return index;
}
bool ItemSource::setItemFlags(ItemIndex, uint32_t, bool) {
    return false;
}
void ItemSource::fetchChildren(ItemIndex) {}
void ItemSource::updateItemWidget(uint32_t, ItemIndex, QVWidget*, ItemSourceViewer*) {}
uint32_t ItemSource::getAdornmentMask(ItemIndex, ItemSourceViewer*) {
    return 0;
}
QVWidget* ItemSource::createAdornment(ItemIndex, uint32_t, QVWidget*, ItemSourceViewer*) {
    return nullptr;
}
bool ItemSource::activateItem(ItemIndex, QVWidget*, ItemSourceViewer*, int32_t) {
    return false;
}
uint32_t ItemSource::getItemCapabilities(ItemIndex, int32_t) {
    return 0;
}
bool ItemSource::setItemValue(ItemIndex, int32_t, const jx::Variant&) {
    return false;
}
bool ItemSource::isSortable() {
    return false;
}
bool ItemSource::sortByColumn(int32_t, int32_t) {
    return false;
}
ItemIndex ItemSource::childAt(int32_t, ItemIndex) {
    return {};
}
ItemIndex ItemSource::nextSibling(ItemIndex) {
    return {};
}
ItemIndex ItemSource::previousSibling(ItemIndex) {
    return {};
}
ItemIndex ItemSource::parentOf(ItemIndex) {
    return {};
}
ItemIndex ItemSource::firstChild(ItemIndex) {
    return {};
}
ItemIndex ItemSource::lastChild(ItemIndex) {
    return {};
}
int32_t ItemSource::childCount(ItemIndex) {
    return 0;
}
bool ItemSource::hasChildren(ItemIndex) {
    return false;
}

// An editor is made only if the item's capabilities have bit 1, the item is no separator and not
// disabled, and the column is neither read-only nor hidden. An invalid index skips the flag test.
// Without a factory there is no editor.
QVWidget* ItemSource::createInlineEditor(ItemIndex index, int32_t column) {
    if (!(getItemCapabilities(index, column) & 1)) return nullptr;
    if (index.isValid() && (getItemFlags(index) & (kItemSeparator | kItemDisabled))) return nullptr;
    ColumnInfo info;
    describeColumn(column, info);
    if (info.flags & (kColumnReadOnly | kColumnHidden)) return nullptr;
    const jx::Variant value = getItemValue(index, column);
    return valueEditorFactory ? valueEditorFactory(value) : nullptr;
}

bool ItemSource::applyInlineEditor(ItemIndex index, int32_t column, QVWidget* editor) {
    if (!editor) return false;
    const jx::Variant current = getItemValue(index, column);
    jx::Variant next;
    jx::Color colour;
    // The colour test comes first, then the type of the current value, and last the value type the
    // editor reports.
    if (colorOfEditor && colorOfEditor(editor, colour)) {
        next.setColor(colour);
    } else if (current.type() == 5) {
        const std::string text(editor->getText().sv());
        // Text without digits gives 0, and a number too large for 64 bits gives the largest one.
        next.setInt64(std::strtoull(text.c_str(), nullptr, 10));
    } else {
        switch (editor->getValueType(QVID())) {
        case 2:
            next.setDouble(editor->getValueDouble());
            break;
        case 3:
            next.setBool(editor->getValue() != 0);
            break;
        case 4:
            next.setInt(editor->getValue());
            break;
        default:
            next.setString(editor->getText());
            break;
        }
    }
    return setItemValue(index, column, next);
}

// Searches the direct children of the root by their text in column 0, ignoring the case of ASCII
// letters: "op" finds "Open". Other bytes must match exactly, and items whose value is not a
// string are passed over.
ItemIndex ItemSource::findItemByPrefix(const jx::ImmutableString& text) {
    const ItemIndex root = rootIndex();
    for (ItemIndex c = firstChild(root); c.isValid(); c = nextSibling(c)) {
        const jx::Variant v = getItemValue(c, 0);
        if (v.type() != jx::kVariantString) continue;
        const std::string_view s = v.stringRef().sv();
        // An empty prefix picks the first item with some text.
        if (s.empty() || s.size() < text.length()) continue;
        bool same = true;
        for (size_t i = 0; i < text.length() && same; ++i) same = foldAscii(s[i]) == foldAscii(text[i]);
        if (same) return c;
    }
    return {};
}

ItemIndex ItemSource::findItemById(QVID id) {
    const ItemIndex root = rootIndex();
    for (ItemIndex c = firstChild(root); c.isValid(); c = nextSibling(c))
        if (getItemId(c) == id) return c;
    return {};
}

ItemIndex ItemSource::findItemByData(const jx::Variant& value) {
    return findChildByData(value, rootIndex());
}

ItemIndex ItemSource::findChildByData(const jx::Variant& value, ItemIndex parent) {
    // An empty value finds nothing, although it would equal the empty data that getItemData
    // returns by default.
    if (value.isNone()) return {};
    for (ItemIndex c = firstChild(parent); c.isValid(); c = nextSibling(c))
        if (variantsEqual(getItemData(c), value)) return c;
    return {};
}

jx::ImmutableString ItemSource::getItemString(ItemIndex index, int32_t column) {
    if (!index.isValid()) return {};
    jx::Variant v = getItemValue(index, column);
    return v.convertToString();
}

// Counts the steps up to an item without a parent, which itself has depth 0.
int32_t ItemSource::getItemDepth(ItemIndex index) {
    if (!index.isValid()) return -1;
    int32_t depth = 0;
    for (ItemIndex p = parentOf(index); p.isValid(); p = parentOf(p)) ++depth;
    return depth;
}

// True if candidate is item itself or lies above it. Indexes of different sources are never
// related.
bool ItemSource::isItemOrAncestor(ItemIndex item, ItemIndex candidate) {
    if (!item.isValid() || !candidate.isValid() || item.source != candidate.source) return false;
    for (ItemIndex i = item; i.isValid(); i = i.source->parentOf(i))
        if (i == candidate) return true;
    return false;
}

ItemIndex ItemSource::commonAncestor(ItemIndex a, ItemIndex b) {
    if (!a.isValid() || !b.isValid() || a.source != b.source) return {};
    if (a == b) return a;
    // The deeper item first climbs to the level of the other, then both climb together until they
    // meet. With depths 4 and 2, a goes up two steps before the first comparison.
    int32_t da = a.source->getItemDepth(a), db = b.source->getItemDepth(b);
    while (da > db && a.isValid()) a = a.source->parentOf(a), --da;
    while (db > da && b.isValid()) b = b.source->parentOf(b), --db;
    while (a.isValid() && b.isValid()) {
        if (a == b) return a;
        a = a.source->parentOf(a);
        b = b.source->parentOf(b);
    }
    return {};
}

// ---- notification ----

template <class F> void ItemSource::toViewersBeginOrder(F&& f) {
    jx::LinkListOf<ItemSourceViewer>::Iterator it(viewers_, jx::LinkListIterator::kBackward);
    while (ItemSourceViewer* v = it.next()) f(v);
}

template <class F> void ItemSource::toViewersEndOrder(F&& f) {
    jx::LinkListOf<ItemSourceViewer>::Iterator it(viewers_, jx::LinkListIterator::kForward);
    while (ItemSourceViewer* v = it.next()) f(v);
}

// Must be called before the data changes: the count and the node shifts are taken from the old
// rows. Pairs are first row and number of rows.
void ItemSource::beginInsert(ItemIndex parent, const ItemRangeList& ranges) {
    UpdateBatch b;
    b.kind = UpdateBatch::kInsert;
    b.parent = parent;
    b.insertedRanges = ranges;
    b.expectedChildCount = (parent.isValid() ? childCount(parent) : 0) + ranges.totalCount();
    batches_.push_back(std::move(b));
    if (ranges.empty()) return;
    toViewersBeginOrder([&](ItemSourceViewer* v) { v->beginInsert(parent, ranges); });
    // Comes after the viewers, so that nodes they register or release in their callback are taken
    // into account.
    index_->prepareInsert(parent, ranges);
}

void ItemSource::endInsert() {
    if (batches_.empty()) return;
    // Copied out, because a viewer may start another batch in its callback and so move the stored
    // ones.
    const ItemIndex parent = batches_.back().parent;
    const ItemRangeList ranges = batches_.back().insertedRanges;
    if (!ranges.empty()) {
        // Nodes get their new rows first, so viewers already see correct ItemRefs in endInsert.
        // The test for empty ranges mirrors beginInsert, which prepares nothing for them.
        index_->applyInsert();
        toViewersEndOrder([&](ItemSourceViewer* v) { v->endInsert(parent, ranges); });
    }
    batches_.pop_back();
}

void ItemSource::beginRemove(ItemIndex parent, const ItemRangeList& ranges) {
    UpdateBatch b;
    b.kind = UpdateBatch::kRemove;
    b.parent = parent;
    b.removedRanges = ranges;
    int32_t removed = 0;
    // Here pairs are first and last row: {1, 2} and {5, 5} remove 3 rows, so a parent with 10
    // children expects 7.
    for (const auto& p : ranges.pairs()) removed += p.second - p.first + 1;
    b.expectedChildCount = (parent.isValid() ? childCount(parent) : 0) - removed;
    batches_.push_back(std::move(b));
    if (ranges.empty()) return;
    toViewersBeginOrder([&](ItemSourceViewer* v) { v->beginRemove(parent, ranges); });
    index_->prepareRemove(parent, ranges);
}

void ItemSource::endRemove() {
    if (batches_.empty()) return;
    const ItemIndex parent = batches_.back().parent;
    const ItemRangeList ranges = batches_.back().removedRanges;
    if (!ranges.empty()) {
        index_->applyRemove();
        toViewersEndOrder([&](ItemSourceViewer* v) { v->endRemove(parent, ranges); });
    }
    batches_.pop_back();
}

void ItemSource::beginReset() {
    UpdateBatch b;
    b.kind = UpdateBatch::kReset;
    batches_.push_back(std::move(b));
    toViewersBeginOrder([](ItemSourceViewer* v) { v->beginReset(); });
}

void ItemSource::endReset() {
    if (batches_.empty()) return;
    // Every ItemRef to this source is invalid by the time viewers hear of the end; they must look
    // their items up again.
    index_->invalidateAll();
    toViewersEndOrder([](ItemSourceViewer* v) { v->endReset(); });
    batches_.pop_back();
}

void ItemSource::beginReorder(std::span<const ItemRef> parents) {
    UpdateBatch b;
    b.kind = UpdateBatch::kReorder;
    // Parents are kept as ItemRefs because they may move too: in endReorder, a parent reordered
    // earlier already gives the later ones their new index.
    b.refs.assign(parents.begin(), parents.end());
    batches_.push_back(std::move(b));
    const ItemRefList refs = batches_.back().refs;
    toViewersBeginOrder([&](ItemSourceViewer* v) { v->beginReorder(refs); });
}

void ItemSource::endReorder() {
    if (batches_.empty()) return;
    const ItemRefList refs = batches_.back().refs;
    // An empty list stands for the whole tree.
    if (refs.empty()) {
        index_->reorderAll();
    } else {
        for (const ItemRef& r : refs) index_->reorderChildren(r.index());
    }
    toViewersEndOrder([&](ItemSourceViewer* v) { v->endReorder(refs); });
    batches_.pop_back();
}

// Needs no begin call, as rows stay where they are and the index is not touched.
void ItemSource::notifyChanged(ItemIndex parent, const ItemRangeList& ranges) {
    toViewersEndOrder([&](ItemSourceViewer* v) { v->itemsChanged(parent, ranges); });
}

void ItemSource::notifyItemChanged(ItemIndex index) {
    const ItemIndex parent = index.isValid() ? parentOf(index) : ItemIndex{};
    ItemRangeList ranges{{index.row, index.row}};
    // A single pair is already in normal form.
    ranges.needsNormalize = false;
    notifyChanged(parent, ranges);
}

void ItemSource::detachViewers() {
    if (viewersDetached_) return;
    // Set before any callback, so a nested call returns at once.
    viewersDetached_ = true;
    toViewersEndOrder([&](ItemSourceViewer* v) {
        v->onSourceDeleted();
        // A viewer may have let go of its source and delegate in onSourceDeleted; it then gets no
        // further calls.
        if (v->source_ || v->delegate_) {
            v->beforeSourceChange();
            if (v->source_ == this) viewers_.remove(v);
            v->source_ = nullptr;
            v->delegate_ = nullptr;
            v->afterSourceChange();
        }
    });
    index_->invalidateAll();
    // From now on acquire() returns null, so nobody can register a node with a source that is
    // going away.
    index_->detachSource();
    viewers_.clear();
}

// ---- ItemSourceViewer ----

ItemSourceViewer::~ItemSourceViewer() {
    // source_ is null if the source went first, because detachViewers() clears it.
    if (source_) source_->viewers_.remove(this);
}

// The before hook still sees the old source and the after hook the new one. Setting the same pair
// again does nothing, and changing just the delegate leaves the viewer's place in the list alone.
void ItemSourceViewer::setSourceAndDelegate(ItemSource* source, ItemViewerDelegate* delegate, bool notify) {
    if (source == source_ && delegate == delegate_) return;
    if (notify) beforeSourceChange();
    if (source != source_) {
        if (source_) source_->viewers_.remove(this);
        source_ = source;
        if (source_) source_->viewers_.addFirst(this);
    }
    // A delegate is not kept without a source.
    delegate_ = source ? delegate : nullptr;
    if (notify) afterSourceChange();
}

void ItemSourceViewer::setSource(ItemSource* source, ItemViewerDelegate* delegate) {
    setSourceAndDelegate(source, delegate, true);
}

QVWidget* ItemSourceViewer::createItemWidget(ItemIndex index, int32_t column, QVWidget* reuse,
                                             int32_t& extra) {
    // The delegate's answer is final, even when it is null; the source is asked only if there is
    // no delegate.
    if (delegate_) return delegate_->createItemWidget(source_, this, index, column, reuse, extra);
    return source_ ? source_->createItemWidget(index, column, reuse, this, extra) : nullptr;
}

void ItemSourceViewer::updateItemWidget(uint32_t changeFlags, ItemIndex index, QVWidget* widget) {
    if (delegate_)
        delegate_->updateItemWidget(source_, this, changeFlags, index, widget);
    else if (source_)
        source_->updateItemWidget(changeFlags, index, widget, this);
}

QVWidget* ItemSourceViewer::createInlineEditor(ItemIndex index, int32_t column) {
    // Here a null answer from the delegate falls through to the source's own editor.
    if (delegate_)
        if (QVWidget* w = delegate_->createInlineEditor(source_, this, index, column)) return w;
    return source_ ? source_->createInlineEditor(index, column) : nullptr;
}

bool ItemSourceViewer::applyInlineEditor(ItemIndex index, int32_t column, QVWidget* editor) {
    // If the delegate returns false, the source still gets to store the value.
    if (delegate_ && delegate_->applyInlineEditor(source_, this, index, column, editor)) return true;
    return source_ ? source_->applyInlineEditor(index, column, editor) : false;
}

uint32_t ItemSourceViewer::getAdornmentMask(ItemIndex index) {
    if (delegate_) return delegate_->getAdornmentMask(source_, this, index);
    return source_ ? source_->getAdornmentMask(index, this) : 0;
}

QVWidget* ItemSourceViewer::createAdornment(ItemIndex index, uint32_t bit, QVWidget* reuse) {
    if (delegate_) return delegate_->createAdornment(source_, this, index, bit, reuse);
    return source_ ? source_->createAdornment(index, bit, reuse, this) : nullptr;
}

bool ItemSourceViewer::sourceHasCapability2() {
    if (!source_) return false;
    // The source is asked about itself with an invalid index; the delegate can add the capability
    // but not take it away.
    if (source_->getItemCapabilities(ItemIndex{}, 0) & 2) return true;
    return delegate_ ? delegate_->sourceHasCapability2(source_, this) : false;
}

} // namespace qv
