// The window-set tree diff: costs, tie rules, scripts, strips, and the
// distance against a plain memoised forest recursion.
#include "docking/window_set_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "docking/tests/window_set_fixture.h"
#include "docking/window_type_registry.h"

namespace {

using qv::DiffTree;
using qv::EditRecord;
using qv::WindowSet;
using qv::WindowSetRef;

// Checks the edit distance between two window-set trees, and the edit script that explains it, on
// small hand-made trees and on random ones. build() parses two shape strings into a and b and
// weighs their nodes; diff() compares two subtrees with those weights and leaves its records in
// script; steps() turns the records into text. Weights are looked up by node handle, so they have
// to be computed again whenever a set is rebuilt, and each diff overwrites the script. The last
// test checks distances against a separate recursion and adds up the script's costs.
class WindowSetDiff : public ::testing::Test {
protected:
    WindowSetDiff() {
        // Order and number of these types enter the weights: D is at index 3 of 4, which adds 0.1
        // * 3 / 4 to a window's 100.
        for (const char* name : {"A", "B", "C", "D"})
            registry.registerType(jx::ImmutableString(name), nullptr, 0, 0);
    }
    // Two sets of the shapes, weighed with positions.
    void build(const std::string& first, const std::string& second) {
        // A test may call build() several times, so the sets are emptied before new nodes are
        // added.
        a.clear();
        b.clear();
        qv::test::SetBuilder(a).build(first);
        qv::test::SetBuilder(b).build(second);
        qv::computeNodeWeights(wa, a, false, registry);
        qv::computeNodeWeights(wb, b, false, registry);
    }
    double diff(uint16_t ha, uint16_t hb) { return qv::subtreeDistance({&a, ha}, {&b, hb}, wa, wb, script); }
    // The script as text: k(keep) c(change) d(delete) i(insert) with the
    // kind letters of the nodes.
    std::string steps() const {
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        for (const EditRecord& r : script) {
            // Picks one letter of "cdik" by index: 0 is change, 1 delete, 2 insert and 3 keep.
            out += "cdik"[r.op == qv::kDiffKeep     ? 3
                          : r.op == qv::kDiffChange ? 0
                          : r.op == qv::kDiffDelete ? 1
                                                    : 2];
            // A deletion has only its a side and an insertion only its b side. They print one kind
            // letter, as in "dW" or "iW", while a pair prints two, as in "kWW".
            if (r.a.set) out += kLetters[int(r.a.set->node(r.a.handle).kind)];
            if (r.b.set) out += kLetters[int(r.b.set->node(r.b.handle).kind)];
            out += " ";
        }
        return out;
    }
    uint16_t main(const WindowSet& s) const { return s.dockContainerMainHandle; }

    qv::WindowTypeRegistry registry;
    WindowSet a, b;
    // wa belongs to a and wb to b. When a test swaps the two sets, it must swap the weights with
    // them.
    std::vector<qv::NodeWeights> wa, wb;
    std::vector<EditRecord> script;
};

TEST_F(WindowSetDiff, WeightsFollowWindowsTypesAndPositions) {
    build("D(M(L(W{iA},W{iD},W{iNobody}),T(W{iB})))", "");
    const uint16_t layout = a.firstChild(main(a));
    const uint16_t wA = a.firstChild(layout), wD = a.nextSibling(wA), wNobody = a.nextSibling(wD);
    // A is the first type and the first child, so both additions are zero and the plain 100
    // remains.
    EXPECT_DOUBLE_EQ(wa[wA].cost, 100.0);
    EXPECT_DOUBLE_EQ(wa[wD].windowWeight, 100.0 + 0.1 * 3 / 4);
    // D is the middle one of three siblings, half way along, which adds 0.05 * 0.5. Its cost is
    // 100 + 0.075 + 0.025 = 100.1.
    EXPECT_DOUBLE_EQ(wa[wD].cost, 100.0 + 0.1 * 3 / 4 + 0.05 * 0.5);
    // A type that is not registered counts as coming after all the registered ones and gets the
    // full 0.1.
    EXPECT_DOUBLE_EQ(wa[wNobody].windowWeight, 100.1);
    EXPECT_DOUBLE_EQ(wa[wNobody].positionTerm, 0.05);
    const double sum = 100.0 + (100.0 + 0.075) + 100.1;
    EXPECT_DOUBLE_EQ(wa[layout].windowWeight, sum);
    EXPECT_DOUBLE_EQ(wa[layout].windowWeightLessMax, sum - 100.1);
    // A layout costs the weight of its windows without the heaviest, plus its position term, here
    // 0, plus 1: 300.175 - 100.1 + 1 = 201.075.
    EXPECT_DOUBLE_EQ(wa[layout].cost, sum - 100.1 + 0 + 1);
    EXPECT_DOUBLE_EQ(wa[layout].descendantCost, wa[wA].cost + wa[wD].cost + wa[wNobody].cost);
    // The main container and the root can be neither deleted nor inserted, so their cost is
    // kDiffNever.
    EXPECT_EQ(wa[main(a)].cost, qv::kDiffNever);
    EXPECT_EQ(wa[a.root()].cost, qv::kDiffNever);
    std::vector<qv::NodeWeights> flat;
    // Passing true leaves positions out, so the last window and the last tab group both drop to a
    // zero position term.
    qv::computeNodeWeights(flat, a, true, registry);
    EXPECT_DOUBLE_EQ(flat[wNobody].positionTerm, 0.0);
    EXPECT_DOUBLE_EQ(flat[a.lastChild(main(a))].positionTerm, 0.0);
    EXPECT_DOUBLE_EQ(wa[a.lastChild(main(a))].positionTerm, 0.06);
}

TEST_F(WindowSetDiff, IdenticalSubtreesOnlyKeepAndEndWithTheRoots) {
    build("D(M(L{a1}(W{iA},T(W{iB},W{iC})),W{iD}))", "D(M(L{a1}(W{iA},T(W{iB},W{iC})),W{iD}))");
    EXPECT_EQ(diff(main(a), main(b)), 0.0);
    // Records come in postorder, children before their parent: A, B, C, their tab group, the
    // layout, D and the main container last.
    EXPECT_EQ(steps(), "kWW kWW kWW kTT kLL kWW kMM ");
    EXPECT_EQ(script.back().a, (WindowSetRef{&a, main(a)}));
    EXPECT_EQ(script.back().b, (WindowSetRef{&b, main(b)}));
    // A bare root gives one record.
    WindowSet lone;
    std::vector<qv::NodeWeights> wl;
    qv::computeNodeWeights(wl, lone, false, registry);
    // The root's cost is kDiffNever, yet the distance is 0, because keeping a pair does not charge
    // that cost.
    EXPECT_EQ(qv::subtreeDistance({&lone, lone.root()}, {&lone, lone.root()}, wl, wl, script), 0.0);
    ASSERT_EQ(script.size(), 1u);
    EXPECT_EQ(script[0].op, qv::kDiffKeep);
}

TEST_F(WindowSetDiff, WindowsOfOneSideAreDeletedOrInsertedAndNeverRelabelled) {
    build("D(M(W{iA},W{iB}))", "D(M(W{iA}))");
    // B is type 1 of 4 and the last of two children: 100 + 0.025 + 0.05. A is first on both sides
    // and adds nothing.
    EXPECT_NEAR(diff(main(a), main(b)), 100.0 + 0.025 + 0.05, 1e-9);
    EXPECT_EQ(steps(), "kWW dW kMM ");
    // With the sides swapped the deletion becomes an insertion at the same price, so the distance
    // is symmetric here.
    EXPECT_NEAR(qv::subtreeDistance({&b, main(b)}, {&a, main(a)}, wb, wa, script), 100.075, 1e-9);
    EXPECT_EQ(steps(), "kWW iW kMM ");
    // Different ids: the insertion and the deletion tie, and deletion
    // takes the later step, so the insertion comes first.
    build("D(M(W{iA}))", "D(M(W{iB}))");
    // Windows with different ids are not paired, so A is deleted for 100 and B inserted for
    // 100.025. Both are only children and have no position term.
    EXPECT_NEAR(diff(main(a), main(b)), 200.025, 1e-9);
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script[0].op, qv::kDiffInsert);
    EXPECT_EQ(script[1].op, qv::kDiffDelete);
    EXPECT_EQ(script[2].op, qv::kDiffKeep);
}

TEST_F(WindowSetDiff, AnInsertionWinsATieWithARelabelling) {
    // Pairing the tab group with the second one moves it (0.06) after
    // inserting the first (1); keeping it and inserting the second (1.06)
    // costs the same, and the insertion is taken.
    build("D(M(T))", "D(M(T,T))");
    EXPECT_NEAR(diff(main(a), main(b)), 1.06, 1e-12);
    EXPECT_EQ(steps(), "kTT iT kMM ");
}

TEST_F(WindowSetDiff, TabsPayTheirMoveAndLayoutsTheirChangedSplit) {
    // The Tabs node goes from last to first place when the window before
    // it leaves: it is relabelled at the difference of its positions.
    build("D(M(W{iC},T(W{iA})))", "D(M(T(W{iA})))");
    const double window = wa[a.firstChild(main(a))].cost;
    // C costs 100.05. The tab group's position term falls from 0.06 to 0 and the difference is
    // charged, 100.11 in all. The window inside the group keeps its place and is free.
    EXPECT_NEAR(diff(main(a), main(b)), window + 0.06, 1e-9);
    EXPECT_EQ(steps(), "dW kWW cTT kMM ");

    build("D(M(L{a0}(W{iA},W{iB})))", "D(M(L{a1}(W{iA},W{iB})))");
    // The changed split costs the full window weight, 100 + 100.025 = 200.025. Deleting one layout
    // and inserting the other would cost 101 each, 202 together, so relabelling wins.
    EXPECT_NEAR(diff(main(a), main(b)), wa[a.firstChild(main(a))].windowWeight, 1e-9);
}

TEST_F(WindowSetDiff, UnnamedSideLayoutsShareTheirDerivedIds) {
    build("D(M(L{g13}(W{iA}),L{g11}))", "D(M(L{g7}(W{iA}),L{g14}))");
    // The gravities differ but the distance is zero: 13 pairs with 7 and 11 with 14.
    EXPECT_EQ(diff(main(a), main(b)), 0.0);
    EXPECT_EQ(steps(), "kWW kLL kLL kMM ");
    // A start layout and an end layout never pair.
    build("D(M(L{g13}))", "D(M(L{g14}))");
    // An empty layout has no window weight and costs 1, so one deletion and one insertion make 2.
    EXPECT_DOUBLE_EQ(diff(main(a), main(b)), 2.0);
    EXPECT_EQ(steps(), "iL dL kMM ");
}

TEST_F(WindowSetDiff, StripsPairOnlyOnTheirOwnSide) {
    build("D(L(L{g13}(W{iA}),M,L{g14}(W{iB})))", "D(L(M,L{g14}(W{iB}),L{g14}(W{iA})))");
    qv::StripTree sa, sb;
    qv::collectStrips(sa, a, wa);
    qv::collectStrips(sb, b, wb);
    // The strips are the layouts around M. M itself is not a child in the strip tree, so the three
    // children of the content layout give two strips.
    ASSERT_EQ(sa.tree.childCount(sa.tree.root), 2);
    const uint16_t firstA = sa.tree.links(sa.tree.root).firstChild;
    EXPECT_EQ(sa.tree.nodeData[firstA].side, 1); // the next sibling comes first
    EXPECT_EQ(sa.tree.nodeData[sa.tree.links(firstA).nextSibling].side, 0);
    std::vector<qv::StripEditRecord> strips;
    const double distance = qv::stripDistance(sa, sb, wa, wb, strips);
    // Only the right strips pair; the left one goes whole.
    const uint16_t left = a.firstChild(a.firstChild(a.dockContainerHandle));
    // The left strip holds only window A: 1 for the layout and 100 for the window, 101 together.
    // The outer strip on the second set's right adds nothing to the distance.
    EXPECT_NEAR(distance, wa[left].cost + wa[left].descendantCost, 1e-9);
    int kept = 0, deleted = 0;
    for (const auto& r : strips) {
        kept += r.op == qv::kDiffKeep;
        deleted += r.op == qv::kDiffDelete;
    }
    // One kept record is the pair of roots and the other the right strips.
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(strips.back().a, sa.tree.root);
    // Without a content layout the strip tree is a bare root.
    WindowSet bare;
    // sa still holds the two strips from above, so a count of zero also shows that collectStrips
    // starts afresh.
    qv::collectStrips(sa, bare, wa);
    EXPECT_EQ(sa.tree.childCount(sa.tree.root), 0);
}

// The textbook forest distance: memoised over pairs of postorder ranges.
struct Reference {
    const DiffTree& a;
    const DiffTree& b;
    // The keys are postorder ranges without any mark of the tree, so a memo is good for one pair
    // of trees and each round makes its own Reference.
    std::map<std::tuple<int, int, int, int>, double> memo;

    double forest(int s1, int e1, int s2, int e2) {
        // Ranges are inclusive, so an end below its start is an empty forest, and two empty
        // forests cost nothing.
        if (e1 < s1 && e2 < s2) return 0;
        const auto key = std::make_tuple(s1, e1, s2, e2);
        if (auto it = memo.find(key); it != memo.end()) return it->second;
        double out;
        if (e1 < s1) {
            // With nothing left on one side, the other side's nodes are paid for one by one. An
            // insertion has the price of deleting that node from b.
            out = forest(s1, e1, s2, e2 - 1) + b.deleteCost(e2);
        } else if (e2 < s2) {
            out = forest(s1, e1 - 1, s2, e2) + a.deleteCost(e1);
        } else {
            // leftmost is the first postorder number in a node's subtree. In W,T(W,W) the group is
            // node 4 with leftmost 2, so the forest splits into 1..1 before it and 2..3 below it.
            const int l1 = a.nodes[size_t(e1)].leftmost, l2 = b.nodes[size_t(e2)].leftmost;
            // Takes the cheapest of dropping the last root of a, adding the last root of b, or
            // pairing the two. Pairing forces their descendants to match each other and the rest
            // to match the rest.
            out = std::min({forest(s1, e1 - 1, s2, e2) + a.deleteCost(e1),
                            forest(s1, e1, s2, e2 - 1) + b.deleteCost(e2),
                            forest(s1, l1 - 1, s2, l2 - 1) + forest(l1, e1 - 1, l2, e2 - 1) +
                                DiffTree::relabelCost(a.nodes[size_t(e1)], b.nodes[size_t(e2)])});
        }
        memo[key] = out;
        return out;
    }
};

std::string randomShape(std::mt19937& random, int budget) {
    // Children of a content layout: windows, tab groups and layouts.
    std::string out;
    int count = int(random() % 4);
    for (int i = 0; i < count && budget > 0; ++i) {
        if (!out.empty()) out += ",";
        // Two of the four values give windows, so leaves are about twice as common as tab groups
        // or layouts.
        const int kind = int(random() % 4);
        const char* id[] = {"A", "B", "C"};
        if (kind <= 1) {
            out += std::string("W{i") + id[random() % 3] + "}";
            --budget;
        } else if (kind == 2) {
            out += "T(W{i" + std::string(id[random() % 3]) + "})";
            budget -= 2;
        } else {
            // The list mixes gravities that pair with each other, such as 13 and 7, with 14, which
            // does not pair with 13, so both outcomes turn up.
            const int gravity[] = {15, 13, 7, 14};
            out += "L{g" + std::to_string(gravity[random() % 4]) + ",a" + std::to_string(random() % 2) + "}";
            --budget;
            // The nested call gets less budget than is left here, and the loop stops at zero or
            // below, so the recursion ends.
            const std::string inner = randomShape(random, budget - 1);
            if (!inner.empty()) out += "(" + inner + ")";
            // Each window and each layout writes one opening brace, so counting braces charges the
            // nested shape to this level's budget as well.
            budget -= int(std::count(inner.begin(), inner.end(), '{'));
        }
    }
    return out;
}

TEST_F(WindowSetDiff, RandomPairsMatchTheReferenceAndScriptsAddUp) {
    // A fixed seed repeats the same number sequence from run to run, and a failing pair is printed
    // as its two shape strings.
    std::mt19937 random(2317);
    for (int round = 0; round < 300; ++round) {
        WindowSet x, y;
        const std::string sx = "D(M(" + randomShape(random, 8) + "))";
        const std::string sy = "D(M(" + randomShape(random, 8) + "))";
        qv::test::SetBuilder(x).build(sx);
        qv::test::SetBuilder(y).build(sy);
        std::vector<qv::NodeWeights> wx, wy;
        qv::computeNodeWeights(wx, x, false, registry);
        qv::computeNodeWeights(wy, y, false, registry);
        const WindowSetRef rx{&x, x.dockContainerMainHandle}, ry{&y, y.dockContainerMainHandle};
        const double distance = qv::subtreeDistance(rx, ry, wx, wy, script);
        DiffTree tx, ty;
        tx.build(rx, wx);
        ty.build(ry, wy);
        Reference reference{tx, ty, {}};
        // Nodes are numbered from 1, so these ranges cover both whole trees. The two methods add
        // the same costs in a different order, hence the tolerance.
        EXPECT_NEAR(distance, reference.forest(1, tx.size(), 1, ty.size()), 1e-6) << sx << " / " << sy;
        EXPECT_DOUBLE_EQ(qv::subtreeDistanceOnly(rx, ry, wx, wy), distance);
        // Each record's cost, looked up by node, adds up to the distance.
        auto find = [](const DiffTree& t, WindowSetRef r) -> const DiffTree::Node& {
            for (int i = 1; i <= t.size(); ++i)
                if (t.nodes[size_t(i)].ref == r) return t.nodes[size_t(i)];
            return t.nodes[0];
        };
        double sum = 0;
        for (const EditRecord& r : script) {
            if (r.op == qv::kDiffDelete) sum += find(tx, r.a).cost;
            if (r.op == qv::kDiffInsert) sum += find(ty, r.b).cost;
            if (r.op == qv::kDiffKeep || r.op == qv::kDiffChange) {
                const double c = DiffTree::relabelCost(find(tx, r.a), find(ty, r.b));
                // Ties each operation to its price: a pair is marked as kept exactly when its
                // relabel cost is zero, and as changed otherwise.
                EXPECT_EQ(c == 0.0, r.op == qv::kDiffKeep) << sx << " / " << sy;
                sum += c;
            }
        }
        EXPECT_NEAR(sum, distance, 1e-6) << sx << " / " << sy;
        EXPECT_EQ(script.back().a, rx);
        EXPECT_EQ(script.back().b, ry);
        // Every node of both trees needs a record, and one record covers at most one node from
        // each side. Trees of 5 and 7 nodes therefore need at least 7 records.
        EXPECT_EQ(int(script.size()) >= std::max(tx.size(), ty.size()), true);
    }
}

} // namespace
