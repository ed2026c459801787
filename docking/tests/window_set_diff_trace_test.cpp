// The window-set diff against the plain Zhang-Shasha run: every cell
// decided with the tie rules and its step stored, and for every tree
// distance the chain of steps back to its forest's start copied out. The
// distances must agree to the bit and the scripts record by record.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "docking/tests/window_set_fixture.h"
#include "docking/window_set_diff.h"
#include "docking/window_type_registry.h"

namespace {

using qv::DiffTree;
using qv::EditRecord;
using qv::WindowSet;
using qv::WindowSetRef;

class PlainZhangShasha {
public:
    PlainZhangShasha(const DiffTree& a, const DiffTree& b)
        : a_(a), b_(b), m_(a.size()), n_(b.size()), fd_(cells()), td_(cells()), steps_(cells()),
          slices_(cells(), {-1, 0}) {}

    double run() {
        for (int32_t i : keyroots(a_))
            for (int32_t j : keyroots(b_)) forest(i, j);
        return td_[at(m_, n_)];
    }

    void script(std::vector<EditRecord>& out) const { expand(m_, n_, out); }

private:
    struct Step {
        uint8_t kind = 0; // 1 delete, 2 insert, 3 relabel, 4 subtree pair
        uint8_t op = 0;
        int32_t px = 0, py = 0; // the previous position
        int32_t x = 0, y = 0;
    };
    struct Slice {
        int32_t start, count;
    };

    size_t cells() const { return (size_t(m_) + 1) * (size_t(n_) + 1); }
    size_t at(int32_t x, int32_t y) const { return size_t(x) * (size_t(n_) + 1) + size_t(y); }
    int32_t la(int32_t i) const { return a_.nodes[size_t(i)].leftmost; }
    int32_t lb(int32_t j) const { return b_.nodes[size_t(j)].leftmost; }

    // The nodes no later node shares its leftmost leaf with.
    static std::vector<int32_t> keyroots(const DiffTree& t) {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= t.size(); ++i) {
            bool highest = true;
            for (int32_t k = i + 1; k <= t.size(); ++k)
                highest = highest && t.nodes[size_t(k)].leftmost != t.nodes[size_t(i)].leftmost;
            if (highest) out.push_back(i);
        }
        return out;
    }

    void forest(int32_t i, int32_t j) {
        const int32_t li = la(i), lj = lb(j);
        fd_[at(li - 1, lj - 1)] = 0;
        for (int32_t x = li; x <= i; ++x) {
            fd_[at(x, lj - 1)] = fd_[at(x - 1, lj - 1)] + a_.deleteCost(x);
            steps_[at(x, lj - 1)] = {1, qv::kDiffDelete, x - 1, lj - 1, x, 0};
        }
        for (int32_t y = lj; y <= j; ++y) {
            fd_[at(li - 1, y)] = fd_[at(li - 1, y - 1)] + b_.deleteCost(y);
            steps_[at(li - 1, y)] = {2, qv::kDiffInsert, li - 1, y - 1, 0, y};
        }
        for (int32_t x = li; x <= i; ++x)
            for (int32_t y = lj; y <= j; ++y) cell(x, y, li, lj);
    }

    void cell(int32_t x, int32_t y, int32_t li, int32_t lj) {
        const double deletion = fd_[at(x - 1, y)] + a_.deleteCost(x);
        const double insertion = fd_[at(x, y - 1)] + b_.deleteCost(y);
        const bool whole = la(x) == li && lb(y) == lj;
        const double third =
            whole ? fd_[at(x - 1, y - 1)] + DiffTree::relabelCost(a_.nodes[size_t(x)], b_.nodes[size_t(y)])
                  : fd_[at(la(x) - 1, lb(y) - 1)] + td_[at(x, y)];
        double best = insertion < deletion ? insertion : deletion;
        if (third < best) best = third;
        Step& s = steps_[at(x, y)];
        if (deletion == best)
            s = {1, qv::kDiffDelete, x - 1, y, x, 0};
        else if (insertion == best)
            s = {2, qv::kDiffInsert, x, y - 1, 0, y};
        else if (whole)
            s = {3, uint8_t(fd_[at(x - 1, y - 1)] == best ? qv::kDiffKeep : qv::kDiffChange), x - 1, y - 1, x,
                 y};
        else
            s = {4, qv::kDiffKeep, la(x) - 1, lb(y) - 1, x, y};
        fd_[at(x, y)] = best;
        if (!whole) return;
        td_[at(x, y)] = best;
        Slice& slice = slices_[at(x, y)];
        slice.start = int32_t(path_.size());
        for (int32_t px = x, py = y; px != li - 1 || py != lj - 1;) {
            const Step& step = steps_[at(px, py)];
            path_.push_back(step);
            px = step.px;
            py = step.py;
        }
        slice.count = int32_t(path_.size()) - slice.start;
    }

    void expand(int32_t x, int32_t y, std::vector<EditRecord>& out) const {
        const Slice& slice = slices_[at(x, y)];
        for (int32_t k = slice.start + slice.count - 1; k >= slice.start; --k) {
            const Step& s = path_[size_t(k)];
            if (s.kind == 4) {
                expand(s.x, s.y, out);
                continue;
            }
            EditRecord r;
            r.op = s.op;
            if (s.kind != 2) r.a = a_.nodes[size_t(s.x)].ref;
            if (s.kind != 1) r.b = b_.nodes[size_t(s.y)].ref;
            out.push_back(r);
        }
    }

    const DiffTree& a_;
    const DiffTree& b_;
    int32_t m_, n_;
    std::vector<double> fd_, td_;
    std::vector<Step> steps_;
    std::vector<Slice> slices_;
    std::vector<Step> path_;
};

// A content layout of `count` nodes, each under a random container so far:
// windows of few types (many equal-cost choices), tab groups and layouts
// of every gravity and axis.
void randomSet(WindowSet& set, int count, std::mt19937& random, const char* const (&types)[3]) {
    using Kind = qv::WindowSetNode::Kind;
    qv::test::SetBuilder(set).build("D(M)");
    std::vector<uint16_t> containers{set.dockContainerMainHandle};
    static const uint32_t kGravities[] = {0, 7, 11, 13, 14, 15};
    for (int i = 0; i < count; ++i) {
        const uint16_t parent = containers[random() % containers.size()];
        const uint16_t h = set.allocateNode();
        qv::WindowSetNode& n = set.node(h);
        const uint32_t pick = random() % 8;
        if (set.node(parent).kind == Kind::Tabs || pick < 4) {
            n.kind = Kind::Window;
            n.id = QVID(types[random() % 3]).value;
        } else {
            n.kind = pick < 6 ? Kind::Tabs : Kind::Layout;
            n.axis = uint32_t(random() % 2);
            n.gravity = kGravities[random() % 6];
            containers.push_back(h);
        }
        set.appendChild(parent, h);
    }
}

constexpr const char* kTypes[] = {"A", "B", "C"};
constexpr const char* kOtherTypes[] = {"D", "E", "F"};

// Diffs x against y both ways: the distances must agree with the plain
// run's to the bit and the scripts record by record.
void expectPlainResults(const WindowSet& x, const WindowSet& y, bool flat, const std::string& label) {
    qv::WindowTypeRegistry registry;
    for (const char* name : {"A", "B", "D"}) registry.registerType(jx::ImmutableString(name), nullptr, 0, 0);
    std::vector<qv::NodeWeights> wx, wy;
    qv::computeNodeWeights(wx, x, flat, registry);
    qv::computeNodeWeights(wy, y, flat, registry);
    const WindowSetRef rx{&x, x.dockContainerMainHandle}, ry{&y, y.dockContainerMainHandle};
    std::vector<EditRecord> script, expected;
    const double distance = qv::subtreeDistance(rx, ry, wx, wy, script);
    DiffTree tx, ty;
    tx.build(rx, wx);
    ty.build(ry, wy);
    PlainZhangShasha plain(tx, ty);
    ASSERT_EQ(distance, plain.run()) << label;
    EXPECT_EQ(qv::subtreeDistanceOnly(rx, ry, wx, wy), distance) << label;
    plain.script(expected);
    ASSERT_EQ(script.size(), expected.size()) << label;
    for (size_t k = 0; k < script.size(); ++k) {
        ASSERT_EQ(script[k].op, expected[k].op) << label << " record " << k;
        ASSERT_EQ(script[k].a, expected[k].a) << label << " record " << k;
        ASSERT_EQ(script[k].b, expected[k].b) << label << " record " << k;
    }
}

TEST(WindowSetDiffTrace, DistancesAndScriptsMatchThePlainRun) {
    std::mt19937 random(5261);
    for (int round = 0; round < 240; ++round) {
        WindowSet x, y;
        randomSet(x, int(random() % 40), random, kTypes);
        randomSet(y, int(random() % 40), random, kTypes);
        const bool flat = round % 3 == 0; // without positions: more ties
        expectPlainResults(x, y, flat, "round " + std::to_string(round));
    }
}

// Larger layouts, and pairs that share much: the same layout twice, one
// node apart (a window retyped, a layout's axis turned, a node added at
// the end), and layouts without a window type in common.
TEST(WindowSetDiffTrace, LargeSimilarAndDisjointPairsMatchThePlainRun) {
    using Kind = qv::WindowSetNode::Kind;
    std::mt19937 random(7717);
    const int sizes[] = {1, 2, 7, 60, 150, 260};
    for (int round = 0; round < 30; ++round) {
        const int count = sizes[round % 6];
        const uint32_t seed = uint32_t(random());
        const int variant = round / 6 % 5;
        WindowSet x, y;
        std::mt19937 rx(seed), ry(seed);
        randomSet(x, count, rx, kTypes);
        if (variant == 0) randomSet(y, count, ry, kTypes);                   // the same
        if (variant == 1) randomSet(y, count + 1, ry, kTypes);               // one node added
        if (variant == 2) randomSet(y, count, ry, kOtherTypes);              // nothing in common
        if (variant == 3) randomSet(y, int(random() % 300), random, kTypes); // unrelated
        if (variant == 4) {                                                  // one node changed
            randomSet(y, count, ry, kTypes);
            for (uint16_t h = 0; h < y.handleCapacity(); ++h) {
                if (!y.isAllocated(h) || random() % 4 != 0) continue;
                qv::WindowSetNode& n = y.node(h);
                if (n.kind == Kind::Window)
                    n.id = QVID("B").value == n.id ? QVID("C").value : QVID("B").value;
                if (n.kind == Kind::Layout) n.axis = 1 - n.axis;
                if (n.kind == Kind::Window || n.kind == Kind::Layout) break;
            }
        }
        const std::string label = "round " + std::to_string(round) + " size " + std::to_string(count);
        expectPlainResults(x, y, round % 2 == 0, label);
        expectPlainResults(y, x, round % 2 == 0, label + " reversed");
    }
}

} // namespace
