#pragma once
// A tree item source for tests and benchmarks whose insert, remove, reorder
// and reset batches are driven directly, and a viewer that forwards its
// source's notifications to a ListviewTreeState as a view does.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/item_source.h"
#include "ui/lists/trees/listview_tree_state.h"

namespace qv::testing {

class TestTreeSource : public ItemSource {
public:
    struct Node {
        uint64_t id = 0;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> kids;
        uint32_t flags = 0;
        int32_t value = 0;
        int32_t row = 0; // position in the parent's list
    };

    TestTreeSource() { root_.id = 0; }
    ~TestTreeSource() override { detachViewers(); }

    Node* root() { return &root_; }
    Node* nodeOf(const ItemIndex& i) {
        if (!i.isValid() || i.source != this) return nullptr;
        return i.isRoot() ? &root_ : reinterpret_cast<Node*>(uintptr_t(i.itemKey));
    }
    ItemIndex indexOf(const Node* n) {
        if (!n) return {};
        if (n == &root_) return rootIndex();
        return {uint64_t(uintptr_t(n)), this, n->row, 0};
    }
    ItemIndex childIndex(Node* parent, int32_t row) {
        if (!parent || row < 0 || row >= int32_t(parent->kids.size())) return {};
        return {uint64_t(uintptr_t(parent->kids[row].get())), this, row, 0};
    }

    jx::Variant getItemValue(ItemIndex index, int32_t) override {
        jx::Variant v;
        if (Node* n = nodeOf(index)) v.setString(jx::ImmutableString(std::to_string(n->id)));
        return v;
    }
    uint32_t getItemFlags(ItemIndex index) override {
        Node* n = nodeOf(index);
        return n ? n->flags : 0;
    }
    ItemIndex childAt(int32_t row, ItemIndex parent) override { return childIndex(nodeOf(parent), row); }
    ItemIndex firstChild(ItemIndex parent) override { return childAt(0, parent); }
    ItemIndex lastChild(ItemIndex parent) override {
        Node* p = nodeOf(parent);
        return p ? childIndex(p, int32_t(p->kids.size()) - 1) : ItemIndex{};
    }
    ItemIndex nextSibling(ItemIndex i) override {
        Node* n = nodeOf(i);
        return n && n != &root_ ? childIndex(n->parent, i.row + 1) : ItemIndex{};
    }
    ItemIndex previousSibling(ItemIndex i) override {
        Node* n = nodeOf(i);
        return n && n != &root_ ? childIndex(n->parent, i.row - 1) : ItemIndex{};
    }
    ItemIndex parentOf(ItemIndex i) override {
        Node* n = nodeOf(i);
        return n && n != &root_ ? indexOf(n->parent) : ItemIndex{};
    }
    int32_t childCount(ItemIndex parent) override {
        Node* p = nodeOf(parent);
        return p ? int32_t(p->kids.size()) : 0;
    }
    bool hasChildren(ItemIndex parent) override { return childCount(parent) > 0; }

    // Fills a parent with `count` children, silently (before viewers attach).
    void fill(Node* parent, int32_t count) {
        for (int32_t i = 0; i < count; ++i) parent->kids.push_back(make(parent));
        renumber(parent);
    }

    // {position, count} pairs in ascending position order, positions before
    // the insertion.
    std::vector<Node*> insert(const ItemIndex& parent, const ItemRangeList& ranges) {
        Node* p = nodeOf(parent);
        std::vector<Node*> added;
        beginInsert(parent, ranges);
        for (size_t r = ranges.size(); r-- > 0;)
            for (int32_t k = 0; k < ranges[r].second; ++k) {
                auto n = make(p);
                added.push_back(n.get());
                p->kids.insert(p->kids.begin() + ranges[r].first, std::move(n));
            }
        renumber(p);
        endInsert();
        return added;
    }
    // [first, last] pairs in ascending order.
    void remove(const ItemIndex& parent, const ItemRangeList& ranges) {
        Node* p = nodeOf(parent);
        beginRemove(parent, ranges);
        for (size_t r = ranges.size(); r-- > 0;)
            p->kids.erase(p->kids.begin() + ranges[r].first, p->kids.begin() + ranges[r].second + 1);
        renumber(p);
        endRemove();
    }
    // order[newRow] = oldRow.
    void reorder(const ItemIndex& parent, const std::vector<int32_t>& order, bool wholeTree = false) {
        Node* p = nodeOf(parent);
        std::vector<ItemRef> parents;
        if (!wholeTree) parents.emplace_back(parent);
        beginReorder(parents);
        std::vector<std::unique_ptr<Node>> next;
        for (int32_t o : order) next.push_back(std::move(p->kids[o]));
        p->kids = std::move(next);
        renumber(p);
        endReorder();
    }
    void resetAll(int32_t topLevel) {
        beginReset();
        root_.kids.clear();
        fill(&root_, topLevel);
        endReset();
    }

private:
    static void renumber(Node* parent) {
        for (size_t i = 0; i < parent->kids.size(); ++i) parent->kids[i]->row = int32_t(i);
    }
    std::unique_ptr<Node> make(Node* parent) {
        auto n = std::make_unique<Node>();
        n->id = ++lastId_;
        n->parent = parent;
        return n;
    }

    Node root_;
    uint64_t lastId_ = 0;
};

// Forwards the notifications of a source to a tree state, as the views do.
class TreeStateViewer : public ItemSourceViewer {
public:
    explicit TreeStateViewer(ListviewTreeState& state) : state_(state) {}
    void attach(ItemSource* s) { setSource(s); }

    void onSourceDeleted() override { state_.clear(); }
    void beforeSourceChange() override { state_.setSource(nullptr); }
    void afterSourceChange() override { state_.setSource(source()); }
    void beginReset() override {}
    void endReset() override { state_.endReset(); }
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex& p, const ItemRangeList& r) override { state_.prepareInsert(p, r); }
    void endInsert(const ItemIndex& p, const ItemRangeList&) override { state_.endInsert(p); }
    void beginRemove(const ItemIndex& p, const ItemRangeList& r) override { state_.prepareRemove(p, r); }
    void endRemove(const ItemIndex& p, const ItemRangeList&) override { state_.endRemove(p); }
    void beginReorder(std::span<const ItemRef> parents) override { state_.prepareReorder(parents); }
    void endReorder(std::span<const ItemRef>) override { state_.endReorder(); }

private:
    ListviewTreeState& state_;
};

} // namespace qv::testing
