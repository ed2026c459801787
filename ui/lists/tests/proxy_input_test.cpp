// The proxy following its input, and random runs checked against a proxy
// tree recomputed from scratch and a mirror built from its notifications.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>

#include "ui/lists/proxy_source.h"
#include "ui/lists/tests/proxy_fixture.h"

namespace qv {
namespace {

using testing::NumberedStringSource;
using testing::proxyTexts;
using testing::RecordingViewer;
using Strings = std::vector<std::string>;

// Members are destroyed in reverse order: the viewer goes first, then the proxy, then the input
// the proxy reads from. The viewer is attached before any input is set, so it also logs the set-up
// calls; the tests clear the log before the step they check.
struct InputFixture : ::testing::Test {
    NumberedStringSource input;
    ProxySourceFilterSort proxy;
    RecordingViewer viewer;
    void SetUp() override { viewer.setSource(&proxy); }
    Strings top() { return proxyTexts(proxy, proxy.rootIndex()); }
    // Takes an input row, not a proxy row; the two differ once a filter or a sort is active.
    StringItem* item(int row) { return input.rootItem().childAt(row); }
};

// With the filter ab the proxy starts as ab, ab x, ab y. Each edit shows one outcome of the
// retest: input row 1 stops matching and leaves proxy row 1; input row 2 starts matching and
// enters at proxy row 1, between its input neighbours; input row 0 matches before and after, so it
// is only reported as changed.
TEST_F(InputFixture, ChangedRowsAreRetested) {
    for (const char* t : {"ab", "ab x", "cd", "ab y"}) input.add(&input.rootItem(), t);
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("ab"));
    viewer.log.clear();
    input.setText(item(1), "xy");
    EXPECT_EQ(viewer.log, (Strings{"remove root 1:1"}));
    viewer.log.clear();
    input.setText(item(2), "ab1");
    EXPECT_EQ(viewer.log, (Strings{"insert root 1:1"}));
    EXPECT_EQ(top(), (Strings{"ab", "ab1", "ab y"}));
    viewer.log.clear();
    input.setText(item(0), "abz");
    EXPECT_EQ(viewer.log, (Strings{"changed root 0:0"}));
}

// Going from b to c keeps the row before d, so a plain change is enough. Going from c to e passes
// d but not f: the reorder names one parent, and the change follows it because it is given in the
// new rows, here row 1.
TEST_F(InputFixture, KeyChangesReorderOnlyPastANeighbour) {
    for (const char* t : {"b", "d", "f"}) input.add(&input.rootItem(), t);
    proxy.setInput(&input);
    proxy.sort(1, 0);
    viewer.log.clear();
    input.setText(item(0), "c");
    EXPECT_EQ(viewer.log, (Strings{"changed root 0:0"})) << "still before d";
    viewer.log.clear();
    input.setText(item(0), "e");
    EXPECT_EQ(viewer.log, (Strings{"reorder 1", "changed root 1:1"}));
    EXPECT_EQ(top(), (Strings{"d", "e", "f"}));
}

TEST_F(InputFixture, ChangesUnderHiddenAndUnaskedParents) {
    StringItem* hidden = input.add(&input.rootItem(), "zz");
    input.add(hidden, "a in hidden");
    StringItem* shown = input.add(&input.rootItem(), "a folder");
    input.add(shown, "a1");
    input.add(shown, "b2");
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("a"));
    // Taken before anything asks for the folder's children. The count must end exactly one higher:
    // the edit under the folder builds its rows, while the edit under the hidden parent builds
    // none.
    const size_t maps = proxy.rowMapCount();
    viewer.log.clear();
    input.setText(hidden->childAt(0), "a again");
    EXPECT_TRUE(viewer.log.empty());
    input.setText(shown->childAt(0), "a11");
    // The folder is input row 1, yet the log names parent 0, because zz above it is filtered out.
    EXPECT_EQ(viewer.log, (Strings{"changed 0 0:0"})) << "the folder's rows were built and reported";
    EXPECT_EQ(proxy.rowMapCount(), maps + 1);
}

TEST_F(InputFixture, InsertionsAndRemovalsInProxyRows) {
    for (const char* t : {"a", "b", "ab"}) input.add(&input.rootItem(), t);
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("a"));
    viewer.log.clear();
    const ItemIndex root = input.rootIndex();
    const ItemIndex first = input.childAt(0, root);
    // Three rows enter as one batch: the pair is position 0 and count 3. The children list is
    // edited directly, so the parent pointer is set by hand and both notifications are sent from
    // here, around the edit.
    input.beginInsert(root, ItemRangeList{{0, 3}});
    int32_t at = 0;
    for (const char* t : {"c", "a1", "d"}) {
        auto* it = new StringItem(jx::ImmutableString(t));
        it->parent = &input.rootItem();
        input.rootItem().children->insertAt(it, at++);
    }
    input.endInsert();
    // Of c, a1 and d only a1 matches, so the proxy reports one row at position 0.
    EXPECT_EQ(viewer.log, (Strings{"insert root 0:1"}));
    EXPECT_EQ(top(), (Strings{"a1", "a", "ab"}));
    // The item a was input row 0 and three rows went in above it, so its proxy row must now map to
    // input row 3.
    EXPECT_EQ(proxy.mapRowToSource(proxy.childAt(1, proxy.rootIndex())).row, first.row + 3);

    // The proxy's removal arrives while the input still has the rows.
    struct Watch : ItemSourceViewer {
        NumberedStringSource* in = nullptr;
        // Stays -1 if no removal is reported, which the check for 6 would catch.
        int countAtRemove = -1;
        void onSourceDeleted() override {}
        void beforeSourceChange() override {}
        void afterSourceChange() override {}
        void beginReset() override {}
        void endReset() override {}
        void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
        void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
        void endInsert(const ItemIndex&, const ItemRangeList&) override {}
        void beginRemove(const ItemIndex&, const ItemRangeList&) override {
            countAtRemove = in->childCount(in->rootIndex());
        }
        void endRemove(const ItemIndex&, const ItemRangeList&) override {}
        void beginReorder(std::span<const ItemRef>) override {}
        void endReorder(std::span<const ItemRef>) override {}
    } watch;
    watch.in = &input;
    watch.setSource(&proxy);
    viewer.log.clear();
    input.removeItem(input.childAt(1, root), false); // a1
    // Three original rows plus three inserted ones: a1 is still counted when the proxy announces
    // its removal.
    EXPECT_EQ(watch.countAtRemove, 6);
    EXPECT_EQ(viewer.log, (Strings{"remove root 0:0"}));
    for (ItemIndex p = proxy.firstChild(proxy.rootIndex()); p.isValid(); p = proxy.nextSibling(p)) {
        const ItemIndex x = proxy.mapRowToSource(p);
        EXPECT_EQ(input.getItemString(x, 0).sv(), proxy.getItemString(p, 0).sv());
        // Looking the mapped row up again must give the same index, so a mapping that kept its row
        // from before the removal would fail here.
        EXPECT_EQ(input.childAt(x.row, root), x);
    }
}

// Marks the rows an input removal takes as matching from inside the
// removal: they must not come back.
struct ChangeDuringRemoval : ItemSourceViewer {
    NumberedStringSource* in = nullptr;
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override {}
    void endReset() override {}
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    void endInsert(const ItemIndex&, const ItemRangeList&) override {}
    void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override {
        // The text goes straight into the item, then the notification is sent by hand with the
        // removal's own parent and ranges, so the change names exactly the rows that are about to
        // go. Only the first of them gets the matching text.
        in->rootItem().childAt(ranges[0].first)->setText(jx::ImmutableString("match"));
        in->notifyChanged(parent, ranges);
    }
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    void endReorder(std::span<const ItemRef>) override {}
};

TEST_F(InputFixture, AChangeInsideARemovalDoesNotBringRowsBack) {
    for (const char* t : {"match", "other", "match too"}) input.add(&input.rootItem(), t);
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("match"));
    ChangeDuringRemoval meddler;
    meddler.in = &input;
    // The proxy has already handled the start of the removal when this viewer reports the change,
    // so it has to know that input row 1 is leaving and must not insert it for matching the filter
    // now.
    meddler.setSource(&input); // told after the proxy
    viewer.log.clear();
    input.removeItem(input.childAt(1, input.rootIndex()), false);
    EXPECT_TRUE(viewer.log.empty()) << "the hidden row stays out";
    EXPECT_EQ(top(), (Strings{"match", "match too"}));
    meddler.setSource(nullptr);
}

TEST_F(InputFixture, ReordersOfHiddenParentsAndOfTheWholeTree) {
    StringItem* hidden = input.add(&input.rootItem(), "zz");
    input.add(hidden, "b");
    input.add(hidden, "a");
    for (const char* t : {"ac", "ab", "aa"}) input.add(&input.rootItem(), t);
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("a"));
    // The proxy shows ac, ab, aa, so this reference starts at proxy row 2. Sorting the input moves
    // aa to row 0, and the reference has to move with it although the test never touches it again.
    const ItemRef held(proxy.childAt(2, proxy.rootIndex()));
    ASSERT_EQ(proxy.getItemString(held.index(), 0).sv(), "aa");
    viewer.log.clear();
    input.sortItemChildren(hidden, 1, 0);
    EXPECT_TRUE(viewer.log.empty());
    input.sortByColumn(1, 0);
    // An empty parent list stands for the whole tree, so a viewer can't rely on finding the
    // affected parents in it.
    EXPECT_EQ(viewer.log, (Strings{"reorder 0"}));
    EXPECT_EQ(top(), (Strings{"aa", "ab", "ac"}));
    EXPECT_EQ(held.index().row, 0);
    EXPECT_EQ(proxy.getItemString(held.index(), 0).sv(), "aa") << "the reference follows its item";
}

// The text of input row 1 is set without a notification, so the proxy still hides that row. The
// range 1 to 40 is cut to row 1, which is retested and enters; 7 to 9 lies wholly past the two
// rows and leaves nothing to do.
TEST_F(InputFixture, RangesPastTheTableAreCut) {
    for (const char* t : {"a", "b"}) input.add(&input.rootItem(), t);
    proxy.setInput(&input);
    proxy.setFilterText(jx::ImmutableString("a"));
    input.rootItem().childAt(1)->setText(jx::ImmutableString("ab"));
    viewer.log.clear();
    input.notifyChanged(input.rootIndex(), ItemRangeList{{1, 40}});
    EXPECT_EQ(viewer.log, (Strings{"insert root 1:1"}));
    viewer.log.clear();
    input.notifyChanged(input.rootIndex(), ItemRangeList{{7, 9}});
    EXPECT_TRUE(viewer.log.empty());
}

// ---- random runs ----

// The proxy tree recomputed from scratch: input item keys per level.
struct Expected {
    // The kids stand in proxy order, each with the address of its input item as key, and each node
    // owns its subtree.
    std::vector<std::pair<uint64_t, std::unique_ptr<Expected>>> kids;
};

// The initial values must equal the proxy's own defaults, since the random run compares the two
// before every setting has been sent. Order 2 is descending. Column -1 keeps input order, 0 sorts
// by text and 1 by number. With keep set, a parent stays visible when there is a match somewhere
// below it.
struct Options {
    std::string filter;
    bool keep = false;
    int32_t order = 1, column = -1;
};

// Finds the filter anywhere in the text, ignoring case for A to Z only; an empty filter matches
// everything.
bool matches(const std::string& text, const std::string& f) {
    if (f.empty()) return true;
    auto low = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return s;
    };
    return low(text).find(low(f)) != std::string::npos;
}

// True for an item that matches itself or has a match at any depth: with the filter ab, an item c
// qualifies through a grandchild cab.
bool qualifies(const StringItem* it, const Options& o) {
    if (matches(std::string(it->text.sv()), o.filter)) return true;
    for (int i = 0; i < it->childCount(); ++i)
        if (qualifies(it->childAt(i), o)) return true;
    return false;
}

// Works out one level, then recurses only into the rows that stay. A hidden row takes its whole
// subtree with it, so without keep a match under a parent that doesn't match is not expected.
void expect(const StringItem* parent, const Options& o, Expected& out) {
    std::vector<int> rows;
    for (int i = 0; i < parent->childCount(); ++i) {
        const StringItem* c = parent->childAt(i);
        const bool show =
            o.filter.empty() || (o.keep ? qualifies(c, o) : matches(std::string(c->text.sv()), o.filter));
        if (show) rows.push_back(i);
    }
    // One half of the pair is constant, so the same comparison serves the text and the number
    // column.
    auto key = [&](int r) {
        const StringItem* c = parent->childAt(r);
        return o.column == 1 ? std::make_pair(std::string(), double(c->userValue))
                             : std::make_pair(std::string(c->text.sv()), 0.0);
    };
    // Ties are settled by input row, and descending order reverses the ties as well. Values 3, 1,
    // 3 in rows 0 to 2 give the rows 1, 0, 2 ascending and 2, 0, 1 descending.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        if (o.column < 0) return o.order == 2 ? b < a : a < b;
        if (o.order == 2) return key(b) < key(a) || (!(key(a) < key(b)) && b < a);
        return key(a) < key(b) || (!(key(b) < key(a)) && a < b);
    });
    for (int r : rows) {
        auto e = std::make_unique<Expected>();
        expect(parent->childAt(r), o, *e);
        out.kids.emplace_back(uint64_t(uintptr_t(parent->childAt(r))), std::move(e));
    }
}

// The proxy's tree as the proxy answers it now.
void actual(ProxySourceFilterSort& proxy, const ItemIndex& parent, Expected& out) {
    for (ItemIndex i = proxy.firstChild(parent); i.isValid(); i = proxy.nextSibling(i)) {
        auto e = std::make_unique<Expected>();
        actual(proxy, i, *e);
        // Mapped back to the input so that both trees carry comparable keys; this relies on the
        // input using an item's address as its key.
        out.kids.emplace_back(proxy.mapRowToSource(i).itemKey, std::move(e));
    }
}

// Writes the tree as nested brackets with keys cut to their last five digits to keep failures
// readable. A key 140012345 with one child 140000678 gives (12345(678())). Mirror::shapeOf must
// use the same format, as the strings are compared directly.
std::string shape(const Expected& e) {
    std::string s = "(";
    for (const auto& [key, kid] : e.kids) s += std::to_string(key % 100000) + shape(*kid);
    return s + ")";
}

// A tree built only from the proxy's notifications; each node holds a
// reference to its proxy item and the input item it stood for.
class Mirror : public ItemSourceViewer {
public:
    struct Node {
        ItemRef ref;
        uint64_t inputKey = 0;
        std::vector<std::unique_ptr<Node>> kids;
    };
    // Its reference and key stay unset; find recognises the root by the index it is asked for.
    Node root;
    ProxySourceFilterSort* proxy = nullptr;

    // The kids are cleared first because fillFrom only appends.
    void rebuild() {
        root.kids.clear();
        fillFrom(root, proxy->rootIndex());
    }
    void onSourceDeleted() override {}
    void beforeSourceChange() override {}
    void afterSourceChange() override {}
    void beginReset() override {}
    void endReset() override { rebuild(); }
    // Nothing to do: nodes store keys and no texts, and a row that moves or disappears through a
    // change is announced by its own notification.
    void itemsChanged(const ItemIndex&, const ItemRangeList&) override {}
    void beginInsert(const ItemIndex&, const ItemRangeList&) override {}
    // Done in the end half, since the proxy is asked for the new rows here and must already answer
    // with them in place.
    void endInsert(const ItemIndex& parent, const ItemRangeList& entries) override {
        Node* n = find(root, parent);
        if (!n) return;
        // Positions count the rows as they were before the insertion, so s adds what earlier
        // entries have put in. Entries 1:2 and 3:1 fill rows 1 and 2, then row 3 + 2 = 5.
        int32_t s = 0;
        for (const auto& [position, count] : entries.pairs()) {
            for (int32_t k = 0; k < count; ++k) {
                auto kid = std::make_unique<Node>();
                const ItemIndex p = proxy->childAt(position + s + k, parent);
                kid->ref = p;
                kid->inputKey = proxy->mapRowToSource(p).itemKey;
                // A new row is taken over with its whole subtree; a separate insertion for its
                // children would make them appear twice.
                fillFrom(*kid, p);
                n->kids.insert(n->kids.begin() + position + s + k, std::move(kid));
            }
            s += count;
        }
    }
    void beginRemove(const ItemIndex& parent, const ItemRangeList& ranges) override {
        Node* n = find(root, parent);
        if (!n) return;
        // Ranges include their last row, hence the + 1. Erasing from the last range to the first
        // keeps the row numbers of the remaining ranges valid.
        for (size_t r = ranges.size(); r-- > 0;)
            n->kids.erase(n->kids.begin() + ranges[r].first, n->kids.begin() + ranges[r].second + 1);
    }
    void endRemove(const ItemIndex&, const ItemRangeList&) override {}
    void beginReorder(std::span<const ItemRef>) override {}
    // The list of parents is ignored and the whole mirror is put in order, which covers an empty
    // list too.
    void endReorder(std::span<const ItemRef>) override { reorderFromRefs(root); }

    std::string shapeOf(const Node& n) const {
        std::string s = "(";
        for (const auto& k : n.kids) s += std::to_string(k->inputKey % 100000) + shapeOf(*k);
        return s + ")";
    }
    // Every reference still names the input item it was made for.
    bool refsFollow(const Node& n) const {
        for (const auto& k : n.kids) {
            const ItemIndex x = proxy->mapRowToSource(k->ref.index());
            if (x.itemKey != k->inputKey || !refsFollow(*k)) return false;
        }
        return true;
    }

private:
    void fillFrom(Node& n, const ItemIndex& parent) {
        for (ItemIndex i = proxy->firstChild(parent); i.isValid(); i = proxy->nextSibling(i)) {
            auto kid = std::make_unique<Node>();
            kid->ref = i;
            kid->inputKey = proxy->mapRowToSource(i).itemKey;
            fillFrom(*kid, i);
            n.kids.push_back(std::move(kid));
        }
    }
    // Compares the current index of each reference, so a lookup still works after rows have
    // shifted, as long as the proxy keeps its references up to date. On null the callers drop the
    // notification, and a row lost that way shows up in the next shape comparison.
    Node* find(Node& n, const ItemIndex& parent) {
        if (parent.isRoot()) return &root;
        for (auto& k : n.kids) {
            if (k->ref.index() == parent) return k.get();
            if (Node* f = find(*k, parent)) return f;
        }
        return nullptr;
    }
    // After a reorder the references hold the new rows: order by them.
    void reorderFromRefs(Node& n) {
        // Uses no row numbers of its own: the order comes entirely from the references, so a
        // reference the proxy failed to update leaves its node in the wrong place.
        std::stable_sort(n.kids.begin(), n.kids.end(), [](const auto& a, const auto& b) {
            return a->ref.index().row < b->ref.index().row;
        });
        for (auto& k : n.kids) reorderFromRefs(*k);
    }
};

// Counts the items below the given one at all depths, without the item itself.
int countItems(const StringItem* it) {
    int n = it->childCount();
    for (int i = 0; i < it->childCount(); ++i) n += countItems(it->childAt(i));
    return n;
}

void allItems(StringItem* it, std::vector<StringItem*>& out) {
    for (int i = 0; i < it->childCount(); ++i) {
        out.push_back(it->childAt(i));
        allItems(it->childAt(i), out);
    }
}

// Each step makes one random edit or setting change, then compares the proxy and the mirror with a
// freshly computed tree. The proxy is checked first, so a failure of the mirror alone means the
// answers are right but the notifications don't lead to them. Fixed seeds make a failing seed and
// step repeatable.
TEST(ProxyConsistency, RandomRunsAgainstARecomputedTreeAndAMirror) {
    const char* texts[] = {"a", "b", "ab", "ba", "abc", "c", "ca", "bb", "cab"};
    const char* filters[] = {"", "a", "ab", "b", "c", "ca", "x"};
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        NumberedStringSource input;
        for (int i = 0; i < 8; ++i) {
            StringItem* t = input.add(&input.rootItem(), texts[rng() % 9], rng() % 5);
            for (int j = 0, n = int(rng() % 4); j < n; ++j) {
                StringItem* m = input.add(t, texts[rng() % 9], rng() % 5);
                for (int k = 0, nn = int(rng() % 3); k < nn; ++k) input.add(m, texts[rng() % 9], rng() % 5);
            }
        }
        ProxySourceFilterSort proxy;
        Mirror mirror;
        mirror.proxy = &proxy;
        // Attached before the input is set: nothing here calls rebuild directly, so the first fill
        // has to come from what setInput announces. Being declared after the proxy, the mirror
        // drops its references before the proxy is destroyed.
        mirror.setSource(&proxy);
        proxy.setInput(&input);
        Options o;
        for (int step = 0; step < 200; ++step) {
            // Gathered anew in each step, because the step before may have removed items.
            std::vector<StringItem*> all;
            allItems(&input.rootItem(), all);
            StringItem* any = all.empty() ? nullptr : all[rng() % all.size()];
            // A branch whose extra condition fails passes the step on to a later one. At 500 items
            // ops 0 and 1 remove an item instead, which bounds the tree. With an empty tree ops 2
            // to 5 end in sorting the root's children. Op 7 clears the input one time in four and
            // otherwise sets a filter.
            const int op = int(rng() % 12);
            if (op < 2 && countItems(&input.rootItem()) < 500) {
                StringItem* parent = rng() % 3 == 0 || !any ? &input.rootItem() : any;
                const int n = parent->childCount();
                auto* it = new StringItem(jx::ImmutableString(texts[rng() % 9]));
                it->userValue = rng() % 5;
                if (n > 0 && rng() % 2)
                    input.insertItemBefore(input.childAt(int32_t(rng() % n), input.indexOfItem(parent)), it,
                                           false);
                else
                    input.appendItem(input.indexOfItem(parent), it, false);
            } else if (op < 3 && any) {
                input.removeItem(input.indexOfItem(any), false);
            } else if (op < 5 && any) {
                input.setText(any, texts[rng() % 9]);
            } else if (op < 6 && any) {
                input.setValue(any, rng() % 5);
            } else if (op < 7) {
                StringItem* parent = rng() % 2 || !any ? &input.rootItem() : any;
                input.sortItemChildren(parent, 1 + int(rng() % 2), int(rng() % 2));
            } else if (op < 8 && rng() % 4 == 0) {
                input.clearItems();
                for (int i = 0; i < 3; ++i) input.add(&input.rootItem(), texts[rng() % 9], rng() % 5);
            } else if (op < 10) {
                // The option and the proxy must be changed together here and in the two branches
                // below, or the expected tree would be built from other settings than the proxy's.
                // The filter x occurs in none of the texts and so covers the empty result.
                o.filter = filters[rng() % 7];
                proxy.setFilterText(jx::ImmutableString(o.filter.c_str()));
            } else if (op < 11) {
                o.keep = !o.keep;
                proxy.setFilterMode(o.keep);
            } else {
                o.order = 1 + int(rng() % 2);
                o.column = int(rng() % 3) - 1;
                proxy.sort(o.order, o.column);
            }
            Expected want, got;
            expect(&input.rootItem(), o, want);
            actual(proxy, proxy.rootIndex(), got);
            ASSERT_EQ(shape(got), shape(want)) << "step " << step << " op " << op;
            ASSERT_EQ(mirror.shapeOf(mirror.root), shape(want)) << "mirror, step " << step << " op " << op;
            // The shapes compare stored keys, so they can agree while a reference points
            // elsewhere; each reference is therefore mapped back to its input item too.
            ASSERT_TRUE(mirror.refsFollow(mirror.root)) << "step " << step;
        }
    }
}

} // namespace
} // namespace qv
