/*
 * Replays the inserts, removes and changes an item source announces onto a tree of text nodes, and
 * reads the whole tree anew on a reset or a reorder. The parent in a notification is turned into
 * its chain of rows and followed down the mirror, so one wrong or missing notification also
 * misleads later ones. The check reads a second tree from the source and lists where the two
 * differ. The counters grow until they are cleared, while the count of open batches must return to
 * 0 by itself.
 */
#pragma once
// A viewer that keeps its own copy of a source's tree from the
// notifications alone, and compares it with the source's navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/core/item_source.h"

namespace qv::test {

class MirrorViewer : public ItemSourceViewer {
public:
    struct Node {
        std::string text0, text1;
        std::vector<Node> children;
    };

    // The source has to be set first, because rebuild reads through it. This first read is not
    // counted as a reset.
    explicit MirrorViewer(ItemSource* source, int32_t columns = 1) : columns_(columns) {
        setSource(source);
        rebuild();
    }
    // Detaches from the source, which would otherwise go on notifying a destroyed viewer.
    ~MirrorViewer() override { setSource(nullptr); }

    // Only drops the copy and asks the source for nothing, since it is going away.
    void onSourceDeleted() override { mirror.children.clear(); }
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override { ++open; }
    void endReset() override {
        --open;
        ++resets;
        rebuild();
    }
    // The pairs hold first and last row, both included: {2, 4} rereads rows 2, 3 and 4. Only texts
    // are read, so children that changed without a notification of their own still show up in the
    // comparison.
    void itemsChanged(const ItemIndex& parent, const ItemRangeList& ranges) override {
        ++changes;
        Node* p = nodeOf(parent);
        ASSERT_NE(p, nullptr);
        for (const auto& [first, last] : ranges.pairs())
            for (int32_t r = first; r <= last; ++r) {
                ASSERT_LT(r, static_cast<int32_t>(p->children.size()));
                readTexts(p->children[r], source()->childAt(r, parent));
                ++changedRows;
            }
    }
    void beginInsert(const ItemIndex&, const ItemRangeList&) override { ++open; }
    void endInsert(const ItemIndex& parent, const ItemRangeList& ranges) override {
        --open;
        Node* p = nodeOf(parent);
        ASSERT_NE(p, nullptr);
        // Here the pairs hold position and count. The source already has all new rows, so
        // positions are final ones and the pairs must ascend: into A, B the pairs {0, 1} and {2,
        // 1} give N, A, M, B.
        for (const auto& [pos, count] : ranges.pairs()) {
            // A position equal to the size is allowed and appends.
            ASSERT_LE(pos, static_cast<int32_t>(p->children.size()));
            ItemIndex c = source()->childAt(pos, parent);
            for (int32_t i = 0; i < count; ++i, c = source()->nextSibling(c)) {
                Node n;
                read(n, c);
                // A new row with two leaves adds 3 here but only 1 to insertedRows.
                insertedNodes += size(n);
                p->children.insert(p->children.begin() + pos + i, std::move(n));
                ++insertedRows;
            }
            lastInsert = {pos, count};
        }
        ++inserts;
    }
    void beginRemove(const ItemIndex&, const ItemRangeList&) override { ++open; }
    void endRemove(const ItemIndex& parent, const ItemRangeList& ranges) override {
        --open;
        Node* p = nodeOf(parent);
        ASSERT_NE(p, nullptr);
        // Removed ranges use the old row numbers, so they are erased from the back. With {1, 1}
        // and {3, 4}, erasing row 1 first would shift the other range. As a result lastRemove ends
        // up with the first range, while lastInsert holds the last one.
        for (size_t k = ranges.size(); k-- > 0;) {
            const auto [first, last] = ranges[k];
            ASSERT_LT(last, static_cast<int32_t>(p->children.size()));
            p->children.erase(p->children.begin() + first, p->children.begin() + last + 1);
            removedRows += last - first + 1;
            lastRemove = {first, last};
        }
        ++removes;
    }
    void beginReorder(std::span<const ItemRef>) override {}
    // A reorder is reread as a whole, so the moves themselves are not checked, and it raises none
    // of the counters.
    void endReorder(std::span<const ItemRef>) override { rebuild(); }

    // The mirror equals what the source's navigation answers now.
    void expectInStep() {
        EXPECT_EQ(open, 0) << "a batch is still open";
        if (!source()) return;
        Node now;
        read(now, source()->rootIndex());
        std::string diff;
        compare(mirror, now, "root", diff);
        EXPECT_TRUE(diff.empty()) << diff;
    }
    void clearCounts() {
        resets = inserts = removes = changes = 0;
        insertedRows = removedRows = changedRows = 0;
        insertedNodes = 0;
    }
    // Counts batches, not rows, and leaves out mere text changes.
    int32_t structural() const { return resets + inserts + removes; }

    Node mirror;
    int32_t open = 0;
    int32_t resets = 0, inserts = 0, removes = 0, changes = 0;
    int32_t insertedRows = 0, removedRows = 0, changedRows = 0;
    // Inserted rows with their subtrees.
    int64_t insertedNodes = 0;
    std::pair<int32_t, int32_t> lastInsert{-1, -1}, lastRemove{-1, -1};

    static int64_t size(const Node& n) {
        int64_t k = 1;
        for (const Node& c : n.children) k += size(c);
        return k;
    }

private:
    void rebuild() {
        mirror = Node{};
        if (source()) read(mirror, source()->rootIndex());
    }
    void readTexts(Node& n, const ItemIndex& index) {
        n.text0 = source()->getItemString(index, 0).c_str();
        // The second column is asked for only when the viewer has one. Otherwise both sides of a
        // comparison hold an empty text.
        n.text1 = columns_ > 1 ? source()->getItemString(index, 1).c_str() : "";
    }
    void read(Node& n, const ItemIndex& index) {
        readTexts(n, index);
        n.children.clear();
        const int32_t count = source()->childCount(index);
        ItemIndex c = count > 0 ? source()->firstChild(index) : ItemIndex{};
        // The walk ends early if the siblings run out before the announced count. Each index must
        // also name the row it was reached at.
        for (int32_t i = 0; i < count && c.isValid(); ++i, c = source()->nextSibling(c)) {
            EXPECT_EQ(c.row, i);
            Node node;
            read(node, c);
            n.children.push_back(std::move(node));
        }
    }
    // The mirror node of an index, found through its chain of rows.
    Node* nodeOf(const ItemIndex& index) {
        // The rows are collected from the index upwards and then followed backwards from the root:
        // the path 2, 0 is stored as 0, 2. The parents are asked of the source as it is now, so
        // the answer fits only if the mirror has kept up with the levels above. A row the mirror
        // lacks gives null.
        std::vector<int32_t> rows;
        for (ItemIndex i = index; i.isValid() && !i.isRoot(); i = source()->parentOf(i))
            rows.push_back(i.row);
        Node* n = &mirror;
        for (size_t k = rows.size(); k-- > 0;) {
            if (rows[k] >= static_cast<int32_t>(n->children.size())) return nullptr;
            n = &n->children[rows[k]];
        }
        return n;
    }
    static void compare(const Node& a, const Node& b, const std::string& at, std::string& diff) {
        if (a.text0 != b.text0 || a.text1 != b.text1)
            diff += at + ": mirror '" + a.text0 + "'/'" + a.text1 + "' source '" + b.text0 + "'/'" + b.text1 +
                    "'\n";
        if (a.children.size() != b.children.size()) {
            diff += at + ": mirror " + std::to_string(a.children.size()) + " children, source " +
                    std::to_string(b.children.size()) + "\n";
            // With different counts the children can no longer be paired by row, so going deeper
            // would only report follow-up differences.
            return;
        }
        for (size_t i = 0; i < a.children.size(); ++i)
            compare(a.children[i], b.children[i], at + "/" + std::to_string(i), diff);
    }

    int32_t columns_;
};

} // namespace qv::test
