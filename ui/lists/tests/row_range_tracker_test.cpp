#include "ui/lists/row_range_tracker.h"

#include <gtest/gtest.h>

#include <random>

namespace qv {
namespace {

using Pairs = std::vector<ItemRangeList::Pair>;

ItemRangeList list(Pairs p) {
    ItemRangeList l;
    l.assign(std::move(p), false);
    return l;
}

TEST(RowRangeTracker, ChangedRangesMerge) {
    RowRangeTracker t;
    t.addChanged(list({{5, 5}}));
    t.addChanged(list({{6, 8}}));
    EXPECT_EQ(t.changed.pairs(), (Pairs{{5, 8}}));
    t.addChanged(list({{2, 2}}));
    EXPECT_EQ(t.changed.pairs(), (Pairs{{5, 8}, {2, 2}}));
    EXPECT_TRUE(t.changed.needsNormalize);
    t.changed.normalize();
    EXPECT_EQ(t.changed.pairs(), (Pairs{{2, 2}, {5, 8}}));
}

TEST(RowRangeTracker, ChangedRowsFollowInsertionsAndRemovals) {
    struct Case {
        bool insert;
        Pairs ranges;
        Pairs expect;
    };
    const Case cases[] = {
        {true, {{5, 2}}, {{7, 11}}},         {true, {{7, 2}}, {{5, 6}, {9, 11}}}, {true, {{10, 2}}, {{5, 9}}},
        {false, {{3, 6}}, {{3, 5}}},         {false, {{8, 12}}, {{5, 7}}},        {false, {{6, 7}}, {{5, 7}}},
        {false, {{1, 2}, {9, 9}}, {{3, 6}}},
    };
    for (const Case& c : cases) {
        RowRangeTracker t;
        t.addChanged(list({{5, 9}}));
        if (c.insert)
            t.addInserted(list(c.ranges));
        else
            t.addRemoved(list(c.ranges));
        EXPECT_EQ(t.changed.pairs(), c.expect) << c.ranges[0].first;
    }
    RowRangeTracker t;
    t.addChanged(list({{5, 6}}));
    t.addRemoved(list({{4, 8}}));
    EXPECT_TRUE(t.changed.empty());
}

TEST(RowRangeTracker, InsertionsAndRemovalsReconcile) {
    struct Case {
        Pairs inserts;
        Pairs removes;
        Pairs inserted, removed;
    };
    const Case cases[] = {
        {{{2, 3}, {4, 1}}, {}, {{2, 4}}, {}},     {{{2, 3}, {4, 1}, {1, 1}}, {}, {{1, 1}, {2, 4}}, {}},
        {{{2, 3}, {5, 1}}, {}, {{2, 4}}, {}},     {{{2, 3}}, {{3, 5}}, {{2, 1}}, {{2, 2}}},
        {{{2, 3}}, {{1, 3}}, {{1, 1}}, {{1, 1}}}, {{{2, 2}}, {{2, 3}}, {}, {}},
        {{}, {{2, 3}, {1, 2}}, {}, {{1, 4}}},
    };
    for (const Case& c : cases) {
        RowRangeTracker t;
        for (auto p : c.inserts) t.addInserted(list({p}));
        for (auto p : c.removes) t.addRemoved(list({p}));
        EXPECT_EQ(t.inserted.pairs(), c.inserted);
        EXPECT_EQ(t.removed.pairs(), c.removed);
    }
}

TEST(RowRangeTracker, ResetIgnoresEverythingUntilCleared) {
    RowRangeTracker t;
    t.addChanged(list({{1, 1}}));
    t.markReset();
    EXPECT_TRUE(t.resetPending);
    EXPECT_TRUE(t.changed.empty());
    t.addChanged(list({{1, 1}}));
    t.addInserted(list({{1, 1}}));
    t.addRemoved(list({{1, 1}}));
    t.markReset();
    EXPECT_TRUE(t.changed.empty() && t.inserted.empty() && t.removed.empty());
    t.clear();
    EXPECT_FALSE(t.resetPending);
    t.addChanged(list({{1, 1}}));
    EXPECT_EQ(t.changed.size(), 1u);
}

// Replays random notifications on an array of row ids: the tracker must
// turn the last applied rows into the current ones.
TEST(RowRangeTracker, ReplaysRandomNotifications) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<int> applied(int(rng() % 12));
        for (size_t i = 0; i < applied.size(); ++i) applied[i] = int(i);
        std::vector<int> current = applied;
        int nextId = 1000;
        std::vector<int> changedIds;
        RowRangeTracker t;
        const int steps = 1 + int(rng() % 20);
        for (int s = 0; s < steps; ++s) {
            const int n = int(current.size());
            const int op = int(rng() % 3);
            if (op == 0) {
                Pairs ins;
                for (int pos = int(rng() % (n + 1)); pos <= n && ins.size() < 3; pos += 1 + int(rng() % 4))
                    ins.push_back({pos, 1 + int(rng() % 3)});
                for (size_t k = ins.size(); k-- > 0;)
                    for (int c = 0; c < ins[k].second; ++c)
                        current.insert(current.begin() + ins[k].first, nextId++);
                t.addInserted(list(ins));
            } else if (op == 1 && n > 0) {
                Pairs rem;
                for (int r = int(rng() % n); r < n && rem.size() < 3; r += 2 + int(rng() % 3)) {
                    const int last = std::min(n - 1, r + int(rng() % 3));
                    rem.push_back({r, last});
                    r = last;
                }
                for (size_t k = rem.size(); k-- > 0;)
                    current.erase(current.begin() + rem[k].first, current.begin() + rem[k].second + 1);
                t.addRemoved(list(rem));
            } else if (n > 0) {
                const int a = int(rng() % n), b = std::min(n - 1, a + int(rng() % 3));
                for (int r = a; r <= b; ++r) changedIds.push_back(current[r]);
                t.addChanged(list({{a, b}}));
            }
        }
        // Remove (applied numbering), then insert (intermediate numbering).
        std::vector<int> rebuilt;
        const auto& removed = t.removed.pairs();
        for (int i = 0; i < int(applied.size()); ++i) {
            const bool gone = std::any_of(removed.begin(), removed.end(),
                                          [i](const auto& r) { return r.first <= i && i <= r.second; });
            if (!gone) rebuilt.push_back(applied[i]);
        }
        for (size_t k = t.inserted.size(); k-- > 0;)
            rebuilt.insert(rebuilt.begin() + t.inserted[k].first, t.inserted[k].second, -1);
        ASSERT_EQ(rebuilt.size(), current.size()) << "trial " << trial;
        for (size_t i = 0; i < current.size(); ++i)
            ASSERT_EQ(rebuilt[i] == -1, current[i] >= 1000) << "trial " << trial << " row " << i;
        for (size_t i = 0; i < current.size(); ++i)
            if (current[i] < 1000) {
                ASSERT_EQ(rebuilt[i], current[i]);
            }
        // Every changed row that still exists lies in `changed`.
        t.changed.normalize();
        for (int id : changedIds) {
            const auto at = std::find(current.begin(), current.end(), id);
            if (at == current.end()) continue;
            ASSERT_TRUE(t.changed.contains(int32_t(at - current.begin()))) << "trial " << trial;
        }
        // The lists keep their forms.
        for (size_t k = 1; k < removed.size(); ++k) ASSERT_GT(removed[k].first, removed[k - 1].second + 1);
        for (size_t k = 1; k < t.inserted.size(); ++k)
            ASSERT_GT(t.inserted[k].first, t.inserted[k - 1].first);
    }
}

} // namespace
} // namespace qv
