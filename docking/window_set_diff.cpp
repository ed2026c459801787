// The window-set tree diff: node weights, the Zhang-Shasha distance with
// its tie rules, and the edit script. The script is traced back from the
// forest distances of each subtree pair it passes through, recomputed when
// the trace reaches the pair, so the work area stays two matrices (and the
// first tree's leaf keyroots' tree distances kept again by column). The
// forests of leaf keyroots, one row or one column each, run side by side,
// and leaves alike share their tree distances.
#include "docking/window_set_diff.h"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "base/text_id.h"
#include "docking/window_type_registry.h"

namespace qv {

namespace {

using Kind = WindowSetNode::Kind;

bool removable(Kind kind) {
    return kind == Kind::Tabs || kind == Kind::ContainerWindow || kind == Kind::Layout ||
           kind == Kind::Window || kind == Kind::None;
}

double weighNode(std::vector<NodeWeights>& weights, const WindowSet& set, uint16_t h, double x,
                 bool ignorePositions, const WindowTypeRegistry& registry) {
    const WindowSetNode& n = set.node(h);
    NodeWeights& w = weights[h];
    if (n.kind == Kind::Window) {
        const uint16_t type = registry.find(n.id);
        const double g = type == WindowTypeRegistry::kNone
                             ? 0.1
                             : 0.1 * double(type) / double(std::max(registry.typeCount(), int32_t(1)));
        w.positionTerm = 0.05 * x;
        w.windowWeight = 100 + g;
        w.windowWeightLessMax = 0;
        w.descendantCost = 0;
        w.cost = 100 + g + w.positionTerm;
        return 100 + g;
    }
    const double last = std::max(double(set.childCount(h)) - 1.0, 1.0);
    double sum = 0, largest = 0, descendants = 0;
    int32_t index = 0;
    for (uint16_t c = set.firstChild(h); c != WindowSet::kNone; c = set.nextSibling(c), ++index) {
        const double child = weighNode(weights, set, c, ignorePositions ? 0.0 : double(index) / last,
                                       ignorePositions, registry);
        sum += child;
        largest = std::max(largest, child);
        descendants += weights[c].cost + weights[c].descendantCost;
    }
    w.positionTerm = 0.06 * x;
    w.windowWeight = sum;
    w.windowWeightLessMax = sum - largest;
    w.descendantCost = descendants;
    w.cost = removable(n.kind) ? w.windowWeightLessMax + w.positionTerm + 1 : kDiffNever;
    return sum;
}

// One Zhang-Shasha run over two postorder-numbered trees. Costs gives
// m(), n(), la(i), lb(j), del(i), ins(j) and rel(i, j), and leafA(i) and
// leafB(j): keys that are equal only for leaves whose costs against every
// node are the same.
template <class Costs> class ZhangShasha {
public:
    // One step of the trace: kind 1 delete, 2 insert, 3 relabel, 4 a subtree pair.
    struct Step {
        uint8_t kind;
        uint8_t op;
        int32_t x, y;
    };

    explicit ZhangShasha(const Costs& costs)
        : c_(costs), m_(costs.m()), n_(costs.n()), stride_(size_t(n_) + 1),
          fd_(std::make_unique_for_overwrite<double[]>((size_t(m_) + 1) * stride_)),
          td_(std::make_unique_for_overwrite<double[]>((size_t(m_) + 1) * stride_)), trees_(size_t(m_) + 1),
          ins_(size_t(n_) + 1), lb_(size_t(n_) + 1) {
        for (int32_t i = 0; i <= m_; ++i) trees_[size_t(i)] = &td_[size_t(i) * stride_];
        highestA_.assign(size_t(m_) + 1, 0);
        for (int32_t i = 1; i <= m_; ++i) highestA_[size_t(costs.la(i))] = i;
        for (int32_t j = 1; j <= n_; ++j) {
            ins_[size_t(j)] = costs.ins(j);
            lb_[size_t(j)] = costs.lb(j);
        }
    }

    double run() {
        const std::vector<int32_t> ka = keyroots(m_, [&](int32_t i) { return c_.la(i); });
        const std::vector<int32_t> kb = keyroots(n_, [&](int32_t j) { return c_.lb(j); });
        // The first row of a forest depends on its second keyroot only.
        std::vector<double> firstRows;
        std::vector<size_t> firstRowAt(size_t(n_) + 1);
        for (int32_t j : kb) {
            firstRowAt[size_t(j)] = firstRows.size();
            firstRows.resize(firstRows.size() + size_t(j - lb_[size_t(j)] + 2));
            firstRow(lb_[size_t(j)], j, &firstRows[firstRowAt[size_t(j)]]);
        }
        // Leaves alike have the same tree distances: one of each kind is run.
        std::vector<int32_t> leavesA, leavesB;
        std::vector<std::pair<int32_t, int32_t>> likeA, likeB; // a leaf, the one run for it
        leafKinds(
            ka, [&](int32_t i) { return c_.la(i); }, [&](int32_t i) { return c_.leafA(i); }, leavesA, likeA);
        leafKinds(
            kb, [&](int32_t j) { return lb_[size_t(j)]; }, [&](int32_t j) { return c_.leafB(j); }, leavesB,
            likeB);
        // A leaf keyroot's forests read only its own tree distances, and
        // every other keyroot's read them: they all come first. A leaf like
        // one run shares its row of tree distances.
        leafRows(leavesA, kb, firstRows, firstRowAt);
        for (const auto& [leaf, like] : likeA) trees_[size_t(leaf)] = trees_[size_t(like)];
        for (int32_t i : ka) {
            if (c_.la(i) == i) continue;
            leafColumns(i, leavesB, likeB);
            placeRows(i);
            for (int32_t j : kb)
                if (lb_[size_t(j)] != j) forest(i, j, true, &firstRows[firstRowAt[size_t(j)]]);
        }
        return td(m_, n_);
    }

    // The steps from the forest start to (i, j), subtree pairs expanded.
    void trace(int32_t i, int32_t j, std::vector<Step>& out) {
        forest(i, j, false, nullptr);
        const int32_t li = c_.la(i), lj = c_.lb(j);
        std::vector<Step> back;
        int32_t x = i, y = j;
        while (x >= li || y >= lj) {
            if (x < li) {
                back.push_back({2, kDiffInsert, 0, y--});
            } else if (y < lj) {
                back.push_back({1, kDiffDelete, x--, 0});
            } else {
                const Choice choice = decide(x, y, li, lj);
                back.push_back({choice.step, choice.op, x, y});
                if (choice.step == 1) {
                    --x;
                } else if (choice.step == 2) {
                    --y;
                } else if (choice.step == 3) {
                    --x;
                    --y;
                } else {
                    const int32_t nx = c_.la(x) - 1, ny = c_.lb(y) - 1;
                    x = nx;
                    y = ny;
                }
            }
        }
        for (auto it = back.rbegin(); it != back.rend(); ++it) {
            if (it->kind == 4)
                trace(it->x, it->y, out);
            else
                out.push_back(*it);
        }
    }

private:
    struct Choice {
        double total;
        uint8_t step;
        uint8_t op;
    };

    // The leaves among the keyroots, one of each kind, and every other leaf
    // with the one of its kind.
    template <class L, class K>
    static void leafKinds(const std::vector<int32_t>& keyroots, L leftmost, K key, std::vector<int32_t>& run,
                          std::vector<std::pair<int32_t, int32_t>>& like) {
        std::vector<int32_t> leaves;
        for (int32_t i : keyroots)
            if (leftmost(i) == i) leaves.push_back(i);
        std::stable_sort(leaves.begin(), leaves.end(), [&](int32_t p, int32_t q) { return key(p) < key(q); });
        for (size_t k = 0; k < leaves.size(); ++k) {
            if (k > 0 && key(leaves[k]) == key(run.back()))
                like.emplace_back(leaves[k], run.back());
            else
                run.push_back(leaves[k]);
        }
        std::sort(run.begin(), run.end());
    }

    template <class L> static std::vector<int32_t> keyroots(int32_t count, L leftmost) {
        // The highest node of each leftmost leaf: the root and every node
        // with a previous sibling.
        std::vector<int32_t> highest(size_t(count) + 1, 0);
        for (int32_t i = 1; i <= count; ++i) highest[size_t(leftmost(i))] = i;
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= count; ++i)
            if (highest[size_t(leftmost(i))] == i) out.push_back(i);
        return out;
    }

    // The forest distances of the pair being filled, kept from (li - 1, lj - 1)
    // on in one block of rows as wide as the pair's forest.
    double& fd(int32_t x, int32_t y) { return forestRow(x)[y - fromY_]; }
    double& td(int32_t x, int32_t y) { return trees_[size_t(x)][y]; }

    Choice decide(int32_t x, int32_t y, int32_t li, int32_t lj) {
        const double deletion = fd(x - 1, y) + c_.del(x);
        const double insertion = fd(x, y - 1) + c_.ins(y);
        const bool whole = c_.la(x) == li && c_.lb(y) == lj;
        const double third =
            whole ? fd(x - 1, y - 1) + c_.rel(x, y) : fd(c_.la(x) - 1, c_.lb(y) - 1) + td(x, y);
        double best = insertion < deletion ? insertion : deletion;
        if (third < best) best = third;
        if (deletion == best) return {best, 1, kDiffDelete};
        if (insertion == best) return {best, 2, kDiffInsert};
        if (!whole) return {best, 4, kDiffKeep};
        return {best, 3, uint8_t(fd(x - 1, y - 1) == best ? kDiffKeep : kDiffChange)};
    }

    // The forest of two leaves is one cell, whose deletion and insertion
    // totals are both the two costs' sum and whose relabelling total is
    // the relabelling cost.
    double leafPair(int32_t i, int32_t j, double deleteI) {
        const double moved = deleteI + ins_[size_t(j)];
        const double relabelled = c_.rel(i, j);
        return td(i, j) = relabelled < moved ? relabelled : moved;
    }

    // The forests of every leaf keyroot of the first tree with every keyroot
    // of the second, side by side: each is one row under the second
    // keyroot's first row, and none reads another. Their tree distances
    // are kept a column of the second tree at a time as well, where the
    // next columns read them.
    void leafRows(const std::vector<int32_t>& leaves, const std::vector<int32_t>& kb,
                  const std::vector<double>& firstRows, const std::vector<size_t>& firstRowAt) {
        const size_t count = leaves.size();
        if (count == 0) return;
        const auto byColumn = std::make_unique_for_overwrite<double[]>((size_t(n_) + 1) * count);
        deletions_.resize(count);
        column_.resize(count);
        for (size_t k = 0; k < count; ++k) deletions_[k] = c_.del(leaves[k]);
        for (int32_t j : kb) {
            const int32_t lj = lb_[size_t(j)];
            if (lj == j) {
                double* trees = &byColumn[size_t(j) * count];
                for (size_t k = 0; k < count; ++k) {
                    trees[k] = leafPair(leaves[k], j, deletions_[k]);
                }
                continue;
            }
            const double* first = &firstRows[firstRowAt[size_t(j)]];
            for (size_t k = 0; k < count; ++k) column_[k] = first[0] + deletions_[k];
            for (int32_t y = lj; y <= j; ++y) {
                const int32_t c = y - lj + 1, ly = lb_[size_t(y)];
                const double above = first[c], insert = ins_[size_t(y)];
                double* trees = &byColumn[size_t(y) * count];
                if (ly == lj) {
                    for (size_t k = 0; k < count; ++k) {
                        const double third = first[c - 1] + c_.rel(leaves[k], y);
                        const double deletion = above + deletions_[k];
                        const double other = third < deletion ? third : deletion;
                        const double insertion = column_[k] + insert;
                        column_[k] = insertion < other ? insertion : other;
                        trees[k] = column_[k];
                        td(leaves[k], y) = column_[k];
                    }
                } else {
                    const double before = first[ly - lj];
                    for (size_t k = 0; k < count; ++k) {
                        const double third = before + trees[k];
                        const double deletion = above + deletions_[k];
                        const double other = third < deletion ? third : deletion;
                        const double insertion = column_[k] + insert;
                        column_[k] = insertion < other ? insertion : other;
                    }
                }
            }
        }
    }

    // The forests of keyroot i with every leaf keyroot of the second tree,
    // side by side. Each is one column after the deletions' column, which
    // they share, and none reads another: row by row, the leaves' cells
    // are independent chains.
    void leafColumns(int32_t i, const std::vector<int32_t>& leaves,
                     const std::vector<std::pair<int32_t, int32_t>>& like) {
        const int32_t li = c_.la(i);
        const size_t count = leaves.size();
        deletions_.resize(size_t(i - li) + 2);
        deletions_[0] = 0;
        for (int32_t x = li; x <= i; ++x)
            deletions_[size_t(x - li) + 1] = deletions_[size_t(x - li)] + c_.del(x);
        column_.resize(count);
        for (size_t k = 0; k < count; ++k) column_[k] = deletions_[0] + ins_[size_t(leaves[k])];
        const double* const deleted = deletions_.data() - (li - 1); // indexed by row
        for (int32_t x = li; x <= i; ++x) {
            const double deleteX = c_.del(x);
            const double left = deleted[x];
            double* trees = &td(x, 0);
            if (c_.la(x) == li) {
                const double diagonal = deleted[x - 1];
                for (size_t k = 0; k < count; ++k) {
                    const int32_t y = leaves[k];
                    const double third = diagonal + c_.rel(x, y);
                    const double deletion = column_[k] + deleteX;
                    const double other = third < deletion ? third : deletion;
                    const double insertion = left + ins_[size_t(y)];
                    column_[k] = insertion < other ? insertion : other;
                    trees[y] = column_[k];
                }
                for (const auto& [leaf, same] : like) trees[leaf] = trees[same];
            } else {
                const double before = deleted[c_.la(x) - 1];
                for (size_t k = 0; k < count; ++k) {
                    const size_t y = size_t(leaves[k]);
                    const double third = before + trees[y];
                    const double deletion = column_[k] + deleteX;
                    const double other = third < deletion ? third : deletion;
                    const double insertion = left + ins_[y];
                    column_[k] = insertion < other ? insertion : other;
                }
            }
        }
    }

    // The row before a forest whose second tree's part is lj to j: the
    // insertions from the start on.
    void firstRow(int32_t lj, int32_t j, double* out) const {
        out[0] = 0;
        for (int32_t y = lj; y <= j; ++y) out[y - lj + 1] = out[y - lj] + ins_[size_t(y)];
    }

    // knownFirst: that row computed before, or null.
    void forest(int32_t i, int32_t j, bool fillTree, const double* knownFirst) {
        const int32_t li = c_.la(i), lj = c_.lb(j);
        fromX_ = li - 1;
        fromY_ = lj - 1;
        const int32_t cols = j - fromY_;
        forestStride_ = size_t(cols) + 1;
        if (!fillTree) {
            // The trace reads any cell: every row in a place of its own.
            slots_.resize(size_t(i - fromX_) + 1);
            for (size_t r = 0; r < slots_.size(); ++r) slots_[r] = int32_t(r);
        }
        if (knownFirst)
            std::copy(knownFirst, knownFirst + forestStride_, forestRow(fromX_));
        else
            firstRow(lj, j, forestRow(fromX_));
        for (int32_t x = li; x <= i; ++x) {
            if (c_.la(x) == li) {
                wholeRow(x, lj, cols, fillTree);
            } else if (x < i && c_.la(x + 1) != li) {
                innerRows(x, lj, cols);
                ++x;
            } else {
                innerRow(x, lj, cols);
            }
        }
    }

    double* forestRow(int32_t x) { return fd_.get() + size_t(slots_[size_t(x - fromX_)]) * forestStride_; }

    // The places of the rows of keyroot i's forests while they fill: a row
    // gives its place back once no later row reads it (the next row reads
    // it as the row above; when the next node is a leaf, every node of that
    // leftmost leaf reads it as the row before its subtree). So a forest
    // holds about as many rows as the first tree is deep, where the cache
    // keeps them. A place is given back a row late: two rows may fill
    // side by side.
    void placeRows(int32_t i) {
        const int32_t li = c_.la(i), from = li - 1, count = i - from + 1;
        releaseAt_.assign(size_t(count), -1);
        releaseNext_.resize(size_t(count));
        for (int32_t r = from; r <= i; ++r) {
            int32_t last = r;
            if (r < i) last = c_.la(r + 1) == r + 1 ? std::min(highestA_[size_t(r + 1)], i) : r + 1;
            const size_t at = size_t(last - from);
            releaseNext_[size_t(r - from)] = releaseAt_[at];
            releaseAt_[at] = r - from;
        }
        slots_.resize(size_t(count));
        free_.clear();
        int32_t used = 0;
        for (int32_t r = 0; r < count; ++r) {
            if (free_.empty()) {
                slots_[size_t(r)] = used++;
            } else {
                slots_[size_t(r)] = free_.back();
                free_.pop_back();
            }
            if (r == 0) continue;
            for (int32_t k = releaseAt_[size_t(r - 1)]; k >= 0; k = releaseNext_[size_t(k)])
                free_.push_back(slots_[size_t(k)]);
        }
    }

    // A row of a node on the forest's leftmost path: the columns of the
    // other forest's leftmost path relabel and fill the tree distances.
    void wholeRow(int32_t x, int32_t lj, int32_t cols, bool fillTree) {
        double* row = forestRow(x);
        const double* above = forestRow(x - 1);
        const double deleteX = c_.del(x);
        row[0] = above[0] + deleteX;
        const double* first = forestRow(fromX_); // the row before the forest
        double* trees = &td(x, 0);
        double left = row[0]; // in a register: the stores could alias it
        for (int32_t c = 1; c <= cols; ++c) {
            const int32_t y = fromY_ + c;
            const double deletion = above[c] + deleteX;
            const int32_t ly = lb_[size_t(y)];
            const bool whole = ly == lj;
            const double third = whole ? above[c - 1] + c_.rel(x, y) : first[ly - lj] + trees[y];
            const double other = third < deletion ? third : deletion;
            const double insertion = left + ins_[size_t(y)];
            left = insertion < other ? insertion : other;
            row[c] = left;
            if (fillTree && whole) trees[y] = left;
        }
    }

    // A row off the leftmost path: every third total goes through a tree
    // distance already known.
    void innerRow(int32_t x, int32_t lj, int32_t cols) {
        double* row = forestRow(x);
        const double* above = forestRow(x - 1);
        const double deleteX = c_.del(x);
        row[0] = above[0] + deleteX;
        const double* before = forestRow(c_.la(x) - 1);
        const double* trees = &td(x, 0);
        double left = row[0];
        for (int32_t c = 1; c <= cols; ++c) {
            const size_t y = size_t(fromY_ + c);
            const double deletion = above[c] + deleteX;
            const double third = before[lb_[y] - lj] + trees[y];
            const double other = third < deletion ? third : deletion;
            const double insertion = left + ins_[y];
            left = insertion < other ? insertion : other;
            row[c] = left;
        }
    }

    // Rows x and x + 1, both off the leftmost path, column by column: the
    // two chains from cell to cell run side by side. Row x + 1 reads row x
    // only up to the column at hand.
    void innerRows(int32_t x, int32_t lj, int32_t cols) {
        double* row = forestRow(x);
        double* next = forestRow(x + 1);
        const double* above = forestRow(x - 1);
        const double deleteX = c_.del(x), deleteNext = c_.del(x + 1);
        row[0] = above[0] + deleteX;
        next[0] = row[0] + deleteNext;
        const double* before = forestRow(c_.la(x) - 1);
        const double* beforeNext = forestRow(c_.la(x + 1) - 1);
        const double* trees = &td(x, 0);
        const double* treesNext = &td(x + 1, 0);
        // The cells before, carried in registers: a store to one row could
        // otherwise make the compiler reload the other.
        double left = row[0], leftNext = next[0];
        for (int32_t c = 1; c <= cols; ++c) {
            const size_t y = size_t(fromY_ + c);
            const int32_t ly = lb_[y] - lj;
            const double insert = ins_[y];
            const double third = before[ly] + trees[y];
            const double deletion = above[c] + deleteX;
            const double other = third < deletion ? third : deletion;
            const double insertion = left + insert;
            left = insertion < other ? insertion : other;
            const double thirdNext = beforeNext[ly] + treesNext[y];
            const double deletionNext = left + deleteNext;
            const double otherNext = thirdNext < deletionNext ? thirdNext : deletionNext;
            const double insertionNext = leftNext + insert;
            leftNext = insertionNext < otherNext ? insertionNext : otherNext;
            row[c] = left;
            next[c] = leftNext;
        }
    }

    const Costs& c_;
    int32_t m_, n_;
    size_t stride_;
    int32_t fromX_ = 0, fromY_ = 0;
    size_t forestStride_ = 1;
    // Left unfilled: every forest writes each cell before reading it, and
    // reads only the tree distances of pairs filled before it.
    std::unique_ptr<double[]> fd_, td_;
    std::vector<int32_t> slots_, free_, releaseAt_, releaseNext_; // the forest rows' places
    std::vector<int32_t> highestA_; // the highest node of each leftmost leaf of the first tree
    std::vector<double*> trees_;    // the rows of td_; leaves alike share one
    std::vector<double> ins_;       // the second tree's insert costs and leftmost leaves
    std::vector<int32_t> lb_;
    std::vector<double> deletions_, column_; // the leaf columns' work area
};

struct NodeCosts {
    const DiffTree& a;
    const DiffTree& b;
    int32_t m() const { return a.size(); }
    int32_t n() const { return b.size(); }
    int32_t la(int32_t i) const { return a.nodes[size_t(i)].leftmost; }
    int32_t lb(int32_t j) const { return b.nodes[size_t(j)].leftmost; }
    double del(int32_t i) const { return a.deleteCost(i); }
    double ins(int32_t j) const { return b.deleteCost(j); }
    static auto leaf(const DiffTree::Node& n) {
        return std::tuple(uint8_t(n.kind), n.id, n.split, n.cost, n.windowWeight, n.position);
    }
    auto leafA(int32_t i) const { return leaf(a.nodes[size_t(i)]); }
    auto leafB(int32_t j) const { return leaf(b.nodes[size_t(j)]); }
    double rel(int32_t i, int32_t j) const {
        // The common pairs answered here, where the fill can inline them.
        const DiffTree::Node& x = a.nodes[size_t(i)];
        const DiffTree::Node& y = b.nodes[size_t(j)];
        if (x.kind != y.kind) return kDiffNever;
        if (x.kind == Kind::Window) return x.id == y.id ? 0.0 : kDiffNever;
        return DiffTree::relabelCost(x, y);
    }
};

uint32_t layoutIdOf(const WindowSetNode& n) {
    if (n.kind != Kind::Layout || n.id != 0) return n.id;
    if (n.gravity == 7 || n.gravity == 13) return QVID("start").value;
    if (n.gravity == 11 || n.gravity == 14) return QVID("end").value;
    if (n.gravity == 15) return QVID("layout").value;
    return 0;
}

int32_t addDiffNodes(DiffTree& tree, const WindowSet& set, uint16_t h, bool isRoot,
                     const std::vector<NodeWeights>& weights) {
    int32_t leftmost = 0;
    for (uint16_t c = set.firstChild(h); c != WindowSet::kNone; c = set.nextSibling(c)) {
        const int32_t k = addDiffNodes(tree, set, c, false, weights);
        if (leftmost == 0) leftmost = tree.nodes[size_t(k)].leftmost;
    }
    DiffTree::Node node;
    node.ref = {&set, h};
    if (!isRoot) {
        const WindowSetNode& n = set.node(h);
        node.cost = weights[h].cost;
        node.windowWeight = weights[h].windowWeight;
        node.position = weights[h].positionTerm;
        node.id = layoutIdOf(n);
        node.kind = n.kind;
        node.split = set.childCount(h) <= 1 ? 0 : n.axis == 0 ? 1 : 2;
    }
    const int32_t index = int32_t(tree.nodes.size());
    node.leftmost = leftmost == 0 ? index : leftmost;
    tree.nodes.push_back(node);
    return index;
}

} // namespace

void computeNodeWeights(std::vector<NodeWeights>& weights, const WindowSet& set, bool ignorePositions,
                        const WindowTypeRegistry& registry) {
    weights.assign(std::min<size_t>(set.handleCapacity(), 65535), NodeWeights{});
    if (set.root() != WindowSet::kNone) weighNode(weights, set, set.root(), 0.0, ignorePositions, registry);
}

void DiffTree::build(WindowSetRef root, const std::vector<NodeWeights>& weights) {
    nodes.assign(1, Node{});
    addDiffNodes(*this, *root.set, root.handle, true, weights);
}

double DiffTree::deleteCost(int32_t i) const {
    const Node& n = nodes[size_t(i)];
    return removable(n.kind) ? n.cost : kDiffNever;
}

double DiffTree::relabelCost(const Node& a, const Node& b) {
    if (a.kind != b.kind) return kDiffNever;
    switch (a.kind) {
    case Kind::Tabs:
        return a.position > b.position ? a.position - b.position : b.position - a.position;
    case Kind::Layout:
        if (a.id != b.id) return kDiffNever;
        return a.split != 0 && b.split != 0 && a.split != b.split ? std::max(a.windowWeight, b.windowWeight)
                                                                  : 0.0;
    case Kind::Window:
        return a.id == b.id ? 0.0 : kDiffNever;
    default:
        return 0.0;
    }
}

double subtreeDistance(WindowSetRef a, WindowSetRef b, const std::vector<NodeWeights>& weightsA,
                       const std::vector<NodeWeights>& weightsB, std::vector<EditRecord>& script) {
    DiffTree ta, tb;
    ta.build(a, weightsA);
    tb.build(b, weightsB);
    const NodeCosts costs{ta, tb};
    ZhangShasha<NodeCosts> zs(costs);
    const double distance = zs.run();
    std::vector<ZhangShasha<NodeCosts>::Step> steps;
    zs.trace(ta.size(), tb.size(), steps);
    script.clear();
    for (const auto& s : steps) {
        EditRecord r;
        r.op = s.op;
        if (s.kind != 2) r.a = ta.nodes[size_t(s.x)].ref;
        if (s.kind != 1) r.b = tb.nodes[size_t(s.y)].ref;
        script.push_back(r);
    }
    return distance;
}

double subtreeDistanceOnly(WindowSetRef a, WindowSetRef b, const std::vector<NodeWeights>& weightsA,
                           const std::vector<NodeWeights>& weightsB) {
    DiffTree ta, tb;
    ta.build(a, weightsA);
    tb.build(b, weightsB);
    const NodeCosts costs{ta, tb};
    return ZhangShasha<NodeCosts>(costs).run();
}

void collectStrips(StripTree& strips, const WindowSet& set, const std::vector<NodeWeights>& weights) {
    auto& tree = strips.tree;
    tree.destroyWithPages();
    tree.root = tree.allocator.allocate();
    tree.syncNodeData();
    tree.data(tree.root) = StripEntry{};
    strips.set = &set;
    auto add = [&](uint16_t top, int32_t side) {
        const uint16_t h = tree.allocator.allocate();
        if (h == WindowSet::kNone) return;
        tree.syncNodeData();
        tree.data(h) = {weights[top].cost + weights[top].descendantCost, top, side};
        tree.appendChild(tree.root, h);
    };
    for (uint16_t g = set.dockContainerMainHandle; g != WindowSet::kNone && g != set.dockContainerHandle;
         g = set.parent(g)) {
        const uint16_t p = set.parent(g);
        const bool acrossY = p != WindowSet::kNone && set.node(p).axis == 1;
        if (set.nextSibling(g) != WindowSet::kNone) add(set.nextSibling(g), acrossY ? 3 : 1);
        if (set.prevSibling(g) != WindowSet::kNone) add(set.prevSibling(g), acrossY ? 2 : 0);
    }
}

namespace {

// A strip tree in postorder: its strips 1..k, then the root.
struct StripOrder {
    std::vector<uint16_t> handles{WindowSet::kNone};
    explicit StripOrder(const StripTree& strips) {
        const auto& tree = strips.tree;
        for (uint16_t c = tree.links(tree.root).firstChild; c != WindowSet::kNone;
             c = tree.links(c).nextSibling)
            handles.push_back(c);
        handles.push_back(tree.root);
    }
    int32_t size() const { return int32_t(handles.size()) - 1; }
};

struct StripCosts {
    const StripTree& a;
    const StripTree& b;
    const StripOrder& oa;
    const StripOrder& ob;
    const std::vector<NodeWeights>& wa;
    const std::vector<NodeWeights>& wb;
    mutable std::vector<std::pair<uint32_t, double>> memo;

    int32_t m() const { return oa.size(); }
    int32_t n() const { return ob.size(); }
    int32_t la(int32_t i) const { return i == oa.size() ? 1 : i; }
    int32_t lb(int32_t j) const { return j == ob.size() ? 1 : j; }
    const StripEntry& ea(int32_t i) const { return a.tree.nodeData[oa.handles[size_t(i)]]; }
    const StripEntry& eb(int32_t j) const { return b.tree.nodeData[ob.handles[size_t(j)]]; }
    double del(int32_t i) const { return i == oa.size() ? kDiffNever : ea(i).cost; }
    double ins(int32_t j) const { return j == ob.size() ? kDiffNever : eb(j).cost; }
    // A strip's costs depend on its whole subtree: no two are taken alike.
    int32_t leafA(int32_t i) const { return i; }
    int32_t leafB(int32_t j) const { return j; }
    double rel(int32_t i, int32_t j) const {
        const bool rootA = i == oa.size(), rootB = j == ob.size();
        if (rootA || rootB) return rootA && rootB ? 0.0 : kDiffNever;
        const StripEntry& x = ea(i);
        const StripEntry& y = eb(j);
        if (x.side != y.side) return kDiffNever;
        const uint32_t key = uint32_t(x.setHandle) * 65536u + y.setHandle;
        for (const auto& entry : memo)
            if (entry.first == key) return entry.second;
        const double d = subtreeDistanceOnly({a.set, x.setHandle}, {b.set, y.setHandle}, wa, wb);
        memo.emplace_back(key, d);
        return d;
    }
};

} // namespace

double stripDistance(const StripTree& first, const StripTree& second,
                     const std::vector<NodeWeights>& weightsA, const std::vector<NodeWeights>& weightsB,
                     std::vector<StripEditRecord>& script) {
    const StripOrder oa(first), ob(second);
    const StripCosts costs{first, second, oa, ob, weightsA, weightsB, {}};
    ZhangShasha<StripCosts> zs(costs);
    const double distance = zs.run();
    std::vector<ZhangShasha<StripCosts>::Step> steps;
    zs.trace(oa.size(), ob.size(), steps);
    script.clear();
    for (const auto& s : steps) {
        StripEditRecord r;
        r.op = s.op;
        if (s.kind != 2) r.a = oa.handles[size_t(s.x)];
        if (s.kind != 1) r.b = ob.handles[size_t(s.y)];
        script.push_back(r);
    }
    return distance;
}

} // namespace qv
