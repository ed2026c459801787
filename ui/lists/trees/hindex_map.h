#pragma once
// Per-item state for a view over a hierarchical item source, kept only for
// the items that have state and kept on the right items while the source
// inserts, removes and reorders. Each stateful item has a node in a handle
// tree whose parent links mirror the source's parent chain; an open
// addressing table maps ItemIndex::hash to the node handle. Creating a node
// creates its missing ancestors.
//
// The owning view calls prepareInsert/endInsert, prepareRemove/endRemove
// and prepareReorder/endReorder from the matching begin and end
// notifications of its source; the batches nest in stack order.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/data_tree.h"
#include "base/logger.h"
#include "base/open_hash_table.h"
#include "ui/core/item_source.h"

namespace qv {

template <class T> struct HIndexMapNodeDataT {
    T data{};
    ItemIndex item{};
    bool childrenSorted = true;
};

template <class T> class HIndexMapT {
public:
    using NodeData = HIndexMapNodeDataT<T>;
    using Tree = jx::DataTreeOf<NodeData, jx::HandleBlocks256<jx::TreeNodeLinks<uint16_t>>>;
    using Node = jx::DataTreeNodeDefault<Tree>;
    static constexpr uint16_t kNone = 0xFFFF;

    struct RowShift {
        uint16_t handle;
        int32_t delta;
    };
    struct ReorderEntry {
        ItemIndex old;
        ItemRef ref;
    };

    HIndexMapT() {
        tree.root = tree.allocator.allocate();
        tree.syncNodeData();
    }
    virtual ~HIndexMapT() {
        clear();
        shiftFrames.clear();
        removedFrames.clear();
        reorderFrames.clear();
    }
    HIndexMapT(const HIndexMapT&) = delete;
    HIndexMapT& operator=(const HIndexMapT&) = delete;

    // Hooks: after a node was linked under its parent; before a node is
    // unlinked because it goes; before a non-root node is freed.
    virtual void onNodeAdded(Node) {}
    virtual void onNodeDetaching(Node) {}
    virtual void onNodeRemoved(Node) {}

    Node rootNode() { return {&tree, tree.root}; }
    ItemSource* boundSource() const { return source; }
    uint32_t nodeCount() const { return tree.allocator.usedCount(); }
    const jx::OpenHashTableT<uint16_t>& indexTable() const { return index; }
    Node cursor(uint16_t handle) { return handle == kNone ? Node{} : Node{&tree, handle}; }

    Node findNode(const ItemIndex& item) {
        if (!item.source || item.row < 0) return {};
        return cursor(index.findValue(item.hash()));
    }
    Node nodeForItem(const ItemIndex& item) {
        const Node n = findNode(item);
        return n ? n : createNode(item);
    }

    // The node of an item that has none, with its missing ancestors. The
    // null cursor when the item is invalid or every handle is in use; then
    // nothing is created.
    Node createNode(const ItemIndex& item) {
        if (!item.isValid()) return {};
        const uint16_t h = tree.allocator.allocate();
        if (h == kNone) {
            if (!limitLogged_) {
                limitLogged_ = true;
                jx::reportError("item state map: all 65535 nodes are in use; further items keep no state\n");
            }
            return {};
        }
        tree.syncNodeData();
        NodeData& rec = tree.data(h);
        rec = NodeData{};
        rec.item = item;
        const uint64_t key = item.hash();
        const bool keyed = index.insert(key, h);
        const ItemIndex parentItem = item.source->parentOf(item);
        Node parent = rootNode();
        if (parentItem.isValid()) {
            parent = findNode(parentItem);
            if (!parent) parent = createNode(parentItem);
            if (!parent) {
                if (keyed) index.removeKey(key);
                freeNode(h);
                return {};
            }
        }
        const uint16_t last = parent.links().lastChild;
        if (last != kNone && tree.data(last).item.row > item.row) parent.data().childrenSorted = false;
        tree.appendChild(parent.handle, h);
        const Node n{&tree, h};
        onNodeAdded(n);
        return n;
    }

    // Links the node's children in ascending row order.
    void sortChildren(Node n) {
        if (n.isNull() || n.data().childrenSorted) return;
        std::vector<uint16_t> kids;
        kids.reserve(n.childCount());
        for (uint16_t c = n.links().firstChild; c != kNone; c = tree.links(c).nextSibling) kids.push_back(c);
        std::stable_sort(kids.begin(), kids.end(), [this](uint16_t a, uint16_t b) {
            return tree.data(a).item.row < tree.data(b).item.row;
        });
        for (uint16_t c : kids) {
            tree.unlink(c);
            tree.appendChild(n.handle, c);
        }
        n.data().childrenSorted = true;
    }

    void removeNode(Node n) {
        const Node p = n.parent();
        if (p.isNull()) return;
        onNodeDetaching(n);
        tree.detach(n.handle);
        if (p.childCount() < 2) p.data().childrenSorted = true;
    }
    void removeChildren(Node n) {
        for (uint16_t c = n.links().firstChild; c != kNone;) {
            const uint16_t next = tree.links(c).nextSibling;
            onNodeDetaching(cursor(c));
            if (tree.links(c).parent != kNone) tree.unlink(c);
            c = next;
        }
        n.data().childrenSorted = true;
    }
    void freeNode(uint16_t h) {
        tree.allocator.free(h);
        tree.data(h) = NodeData{};
    }
    void freeSubtree(uint16_t h) {
        for (uint16_t c = tree.links(h).firstChild; c != kNone;) {
            const uint16_t next = tree.links(c).nextSibling;
            freeSubtree(c);
            freeNode(c);
            c = next;
        }
        auto& l = tree.links(h);
        l.childCount = 0;
        l.firstChild = l.lastChild = kNone;
    }

    // Removes every node but the root; the index ends empty.
    void clear() {
        std::vector<uint16_t> handles;
        handles.reserve(index.count());
        if (index.count()) {
            auto it = index.firstEntry();
            do handles.push_back(it.handle);
            while (index.nextEntry(it));
        }
        for (uint16_t a : handles) {
            const Node n = cursor(a);
            const Node p = n.parent();
            if (!p.isNull()) {
                onNodeDetaching(n);
                if (n.links().parent != kNone) tree.unlink(a);
                if (p.childCount() < 2) p.data().childrenSorted = true;
            }
            removeChildren(n);
            n.data().item = ItemIndex{};
            n.data().childrenSorted = true;
            if (a == tree.root) continue;
            onNodeRemoved(n);
            freeSubtree(a);
            tree.detach(a);
            freeNode(a);
        }
        index.clear();
    }

    // Drops all state and binds the root to the source's root item.
    void resetForSource(ItemSource* s) {
        clear();
        shiftFrames.clear();
        removedFrames.clear();
        tree.allocator.reset();
        tree.root = tree.allocator.allocate();
        tree.nodeData.resize(0);
        tree.syncNodeData();
        source = s;
        if (s) {
            tree.data(tree.root).item = s->rootIndex();
            index.insert(s->rootIndex().hash(), tree.root);
        }
    }

    void prepareInsert(const ItemIndex& parent, const ItemRangeList& ranges) {
        shiftFrames.emplace_back();
        if (ranges.empty() || !parent.source || parent.source->childCount(parent) < ranges[0].first) return;
        const Node p = findNode(parent);
        if (p.isNull()) return;
        sortChildren(p);
        auto& shifts = shiftFrames.back();
        shifts.reserve(p.childCount());
        int32_t sum = 0;
        size_t i = 0;
        for (uint16_t c = p.links().firstChild; c != kNone; c = tree.links(c).nextSibling) {
            const int32_t r = tree.data(c).item.row;
            while (i < ranges.size() && r >= ranges[i].first) sum += ranges[i++].second;
            if (sum > 0) shifts.push_back({c, sum});
        }
    }
    void endInsert() {
        if (shiftFrames.empty()) return;
        applyShifts(shiftFrames.back());
        shiftFrames.pop_back();
    }

    void prepareRemove(const ItemIndex& parent, const ItemRangeList& ranges) {
        shiftFrames.emplace_back();
        removedFrames.emplace_back();
        const Node p = findNode(parent);
        if (p.isNull()) return;
        sortChildren(p);
        auto& shifts = shiftFrames.back();
        auto& removed = removedFrames.back();
        int32_t sum = 0;
        size_t i = 0;
        for (uint16_t c = p.links().firstChild; c != kNone; c = tree.links(c).nextSibling) {
            const int32_t r = tree.data(c).item.row;
            while (i < ranges.size() && ranges[i].second < r) {
                sum -= ranges[i].second - ranges[i].first + 1;
                ++i;
            }
            if (i < ranges.size() && ranges[i].first <= r) {
                collectPreorder(c, removed);
                continue;
            }
            if (sum != 0) shifts.push_back({c, sum});
        }
    }
    void endRemove() {
        if (shiftFrames.empty() || removedFrames.empty()) return;
        for (uint16_t a : removedFrames.back()) {
            const Node n = cursor(a);
            removeNode(n);
            removeChildren(n);
            index.removeKey(n.data().item.hash());
            n.data().item = ItemIndex{};
            n.data().childrenSorted = true;
            onNodeRemoved(n);
            freeSubtree(a);
            tree.detach(a);
            freeNode(a);
        }
        applyShifts(shiftFrames.back());
        shiftFrames.pop_back();
        removedFrames.pop_back();
    }

    // Named parents: the state nodes under each; none: every node. Each is
    // remembered with a reference that follows its item through the sort.
    void prepareReorder(std::span<const ItemRef> parents) {
        reorderFrames.emplace_back();
        auto& frame = reorderFrames.back();
        if (!parents.empty()) {
            for (const ItemRef& pr : parents) {
                const Node p = findNode(pr.index());
                for (Node c = p.firstChild(); c; c = c.nextSibling())
                    frame.push_back({c.data().item, ItemRef(c.data().item)});
            }
            return;
        }
        if (index.count() == 0) return;
        auto it = index.firstEntry();
        do {
            const ItemIndex& item = tree.data(it.handle).item;
            frame.push_back({item, ItemRef(item)});
        } while (index.nextEntry(it));
    }
    void endReorder() {
        if (reorderFrames.empty()) return;
        auto& frame = reorderFrames.back();
        std::vector<uint16_t> moved;
        for (ReorderEntry& e : frame) {
            const Node n = findNode(e.old);
            if (n.isNull()) continue;
            const ItemIndex now = e.ref.index();
            if (now == n.data().item) continue;
            index.removeKey(e.old.hash());
            n.data().item = now;
            moved.push_back(n.handle);
        }
        for (uint16_t h : moved) {
            const Node n = cursor(h);
            if (n.data().item.isValid()) index.insert(n.data().item.hash(), h);
            n.data().childrenSorted = false;
            // The root's children are walked in row order too.
            if (Node p = n.parent()) p.data().childrenSorted = false;
        }
        reorderFrames.pop_back();
    }

protected:
    void collectPreorder(uint16_t h, std::vector<uint16_t>& out) {
        out.push_back(h);
        for (uint16_t c = tree.links(h).firstChild; c != kNone; c = tree.links(c).nextSibling)
            collectPreorder(c, out);
    }
    void applyShifts(const std::vector<RowShift>& shifts) {
        for (const RowShift& s : shifts) index.removeKey(tree.data(s.handle).item.hash());
        for (const RowShift& s : shifts) {
            ItemIndex& item = tree.data(s.handle).item;
            item.source = source;
            item.row += s.delta;
            if (source && item.row >= 0) index.insert(item.hash(), s.handle);
        }
    }

    jx::OpenHashTableT<uint16_t> index;
    Tree tree;
    std::vector<std::vector<RowShift>> shiftFrames;
    std::vector<std::vector<uint16_t>> removedFrames;
    std::vector<std::vector<ReorderEntry>> reorderFrames;
    ItemSource* source = nullptr;

private:
    bool limitLogged_ = false;
};

} // namespace qv
