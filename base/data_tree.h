#pragma once
// A tree of up to 65,535 nodes addressed by 16-bit handles. Handles come
// from a SegmentedHandleStore whose tables never move, so a handle, and a
// pointer to a node's links or data, stays valid while other nodes come and
// go. 0xFFFF means "no node" everywhere (no parent, no child, no sibling,
// allocation failed).
//
// Sibling positions are kept incrementally: appending numbers the new child,
// unlinking from the middle marks the parent stale and indexInParent
// renumbers the children on demand.
#include <cstdint>
#include <memory>

#include "base/segmented_array.h"

namespace jx {

// The parent, child and sibling links of one node. A fresh node has no
// links; a freed one is all zero.
template <class Handle> struct TreeNodeLinks {
    static constexpr Handle kNone = static_cast<Handle>(~Handle(0));
    Handle parent = kNone;
    Handle firstChild = kNone;
    Handle lastChild = kNone;
    Handle nextSibling = kNone;
    Handle prevSibling = kNone;
    Handle childCount = 0;
    Handle indexInParent = 0;
    bool childIndicesStale = false;
};

// Hands out handles and keeps one links record per handle; freed handles
// are handed out again last-freed first. Capacities run First, 2 x First,
// ..., 32768, 65535. The default first block of 16 keeps a small tree (a
// window set of a few nodes) at a few records; the item state maps of the
// tree and list views start at a block of 256 (HandleBlocks256).
template <class Links, int Segments = 13, uint32_t First = 16> class StableDynHandleDataAllocator {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr uint32_t kFirstBlock = First;
    static constexpr int kSegments = Segments;

    StableDynHandleDataAllocator() { store_.grow(kFirstBlock); }
    ~StableDynHandleDataAllocator() { store_.clearRecords(); }

    uint16_t usedCount() const { return store_.count(); }
    uint32_t capacity() const { return store_.capacity(); }
    void growTo(uint16_t capacity) { store_.grow(capacity); }
    // 0xFFFF (nothing changed) when 65,535 handles are in use.
    uint16_t allocate() { return store_.allocate(); }
    void free(uint16_t handle) { store_.release(handle); }
    void reset() { store_.reset(); }
    void clearLinks() { store_.clearRecords(); }
    // Frees the tables themselves; every handle is free and the capacity 0.
    void freeTables() { store_.freeTables(); }
    bool isUsed(uint16_t handle) const { return store_.isValid(handle); }
    // The handle at a position of the dense order (0 .. usedCount - 1 in use).
    uint16_t handleAt(uint16_t position) const { return store_.handleAt(position); }

    Links& links(uint16_t handle) { return store_.recordAt(handle); }
    const Links& links(uint16_t handle) const { return store_.recordAt(handle); }

private:
    SegmentedHandleStore<Links, Segments, First> store_;
};

// A table of non-trivial records with the segment addressing of
// SegmentedArray (the tree gives it its allocator's shape): records never
// move; growing default-constructs the new ones, shrinking resets the
// removed ones to their defaults.
template <class T, int Segments = 13, uint32_t First = 16> class StableRecordTable {
public:
    using Shape = SegmentedArray<uint8_t, Segments, First>;

    uint64_t size() const { return count_; }
    T& operator[](uint64_t i) {
        const int k = Shape::segmentOf(i);
        return segments_[k][i - Shape::segmentStart(k)];
    }
    const T& operator[](uint64_t i) const {
        const int k = Shape::segmentOf(i);
        return segments_[k][i - Shape::segmentStart(k)];
    }
    void resize(uint64_t count) {
        if (count > Shape::kMaxCount) count = Shape::kMaxCount;
        for (uint64_t i = count; i < count_; ++i) (*this)[i] = T{};
        if (count > count_)
            for (int k = count_ ? Shape::segmentOf(count_ - 1) : 0; k <= Shape::segmentOf(count - 1); ++k)
                if (!segments_[k]) segments_[k] = std::make_unique<T[]>(Shape::segmentSize(k));
        count_ = count;
    }

    // Frees every segment; the table is empty.
    void freePages() {
        for (auto& s : segments_) s.reset();
        count_ = 0;
    }

private:
    uint64_t count_ = 0;
    std::unique_ptr<T[]> segments_[Segments];
};

template <class Tree> struct DataTreeNodeDefault;

// The allocator with a first block of 256 entries over nine levels.
template <class Links> using HandleBlocks256 = StableDynHandleDataAllocator<Links, 9, 256>;

// The tree: an allocator of 16-bit handles with their links, a root handle
// and one data record per handle.
template <class NodeData, class Allocator = StableDynHandleDataAllocator<TreeNodeLinks<uint16_t>>>
class DataTreeOf {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    using Links = TreeNodeLinks<uint16_t>;
    using Node = DataTreeNodeDefault<DataTreeOf>;
    using Data = NodeData;

    Allocator allocator;
    uint16_t root = kNone;
    StableRecordTable<NodeData, Allocator::kSegments, Allocator::kFirstBlock> nodeData;

    Links& links(uint16_t h) { return allocator.links(h); }
    const Links& links(uint16_t h) const { return allocator.links(h); }
    NodeData& data(uint16_t h) { return nodeData[h]; }
    // Follows the allocator's capacity (at most 65,535 records).
    void syncNodeData() {
        const uint64_t cap = allocator.capacity();
        if (nodeData.size() != cap) nodeData.resize(cap);
    }

    // Frees the pages of node data, then the allocator's tables: the tree
    // is empty, without a root, and grows again from its first level.
    void destroyWithPages() {
        nodeData.freePages();
        allocator.freeTables();
        root = kNone;
    }

    // Links an unlinked node as the last child of `parent`.
    void appendChild(uint16_t parent, uint16_t child) {
        Links& c = links(child);
        Links& p = links(parent);
        c.parent = parent;
        c.prevSibling = p.lastChild;
        c.indexInParent = p.childCount;
        const uint16_t oldLast = p.lastChild;
        p.lastChild = child;
        if (oldLast == kNone)
            p.firstChild = child;
        else
            links(oldLast).nextSibling = child;
        ++p.childCount;
    }

    // Takes a linked node out of its parent's list; its subtree goes along.
    void unlink(uint16_t n) {
        Links& l = links(n);
        const uint16_t p = l.parent, prev = l.prevSibling, next = l.nextSibling;
        l.nextSibling = l.prevSibling = l.parent = kNone;
        Links& pl = links(p);
        if (pl.firstChild == n)
            pl.firstChild = next;
        else
            links(prev).nextSibling = next;
        if (pl.lastChild == n) {
            pl.lastChild = prev;
            if (pl.childIndicesStale && pl.childCount <= 2) {
                pl.childIndicesStale = false;
                if (prev != kNone) links(prev).indexInParent = 0;
            }
            --pl.childCount;
            return;
        }
        links(next).prevSibling = prev;
        if (pl.childCount > 2) {
            pl.childIndicesStale = true;
        } else {
            pl.childIndicesStale = false;
            links(next).indexInParent = 0;
        }
        --pl.childCount;
    }

    void detach(uint16_t n) {
        if (n != kNone && links(n).parent != kNone) unlink(n);
    }
    uint16_t childCount(uint16_t n) const { return n == kNone ? 0 : links(n).childCount; }

    // The node's position among its siblings, renumbering them when stale.
    uint16_t indexInParent(uint16_t n) {
        const uint16_t p = links(n).parent;
        if (p == kNone) return 0;
        Links& pl = links(p);
        if (pl.childIndicesStale) {
            uint16_t i = 0;
            for (uint16_t c = pl.firstChild; c != kNone; c = links(c).nextSibling)
                links(c).indexInParent = i++;
            pl.childIndicesStale = false;
        }
        return links(n).indexInParent;
    }
};

// A node cursor: the tree and a handle. The null cursor has no tree.
template <class Tree> struct DataTreeNodeDefault {
    Tree* tree = nullptr;
    uint16_t handle = 0xFFFF;

    bool isNull() const { return tree == nullptr || handle == 0xFFFF; }
    explicit operator bool() const { return !isNull(); }
    friend bool operator==(const DataTreeNodeDefault&, const DataTreeNodeDefault&) = default;

    typename Tree::Data& data() const { return tree->data(handle); }
    typename Tree::Links& links() const { return tree->links(handle); }
    DataTreeNodeDefault at(uint16_t h) const {
        return h == 0xFFFF ? DataTreeNodeDefault{} : DataTreeNodeDefault{tree, h};
    }
    DataTreeNodeDefault parent() const { return isNull() ? DataTreeNodeDefault{} : at(links().parent); }
    DataTreeNodeDefault firstChild() const {
        return isNull() ? DataTreeNodeDefault{} : at(links().firstChild);
    }
    DataTreeNodeDefault lastChild() const { return isNull() ? DataTreeNodeDefault{} : at(links().lastChild); }
    DataTreeNodeDefault nextSibling() const {
        return isNull() ? DataTreeNodeDefault{} : at(links().nextSibling);
    }
    DataTreeNodeDefault prevSibling() const {
        return isNull() ? DataTreeNodeDefault{} : at(links().prevSibling);
    }
    uint16_t childCount() const { return isNull() ? 0 : links().childCount; }
    bool isRoot() const { return !isNull() && handle == tree->root; }
};

} // namespace jx
