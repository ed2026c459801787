// Merging the live arrangement with a stored window set: kept, new and
// removed nodes, tidying, normalising, side strips and the removed-node
// passes.
#include "docking/window_set_merge.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/text_id.h"
#include "docking/tests/managed_dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_manager.h"
#include "docking/window_set_capture.h"

namespace qv::test {
namespace {

using Kind = WindowSetNode::Kind;

class MergeTest : public ManagedDockTest {
protected:
    // Kinds, window type names, flags (+ new, - removed), split axes of
    // layouts with several children, and * for a node on a widget.
    std::string shape(const WindowSet& s, uint16_t h) {
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
            const WindowSetNode& n = s.node(c);
            if (!out.empty()) out += ",";
            out += kLetters[int(n.kind) & 7];
            if (n.kind == Kind::Window) out += std::string(manager.windowTypeName(n.id).sv());
            if (n.kind == Kind::Layout && s.childCount(c) > 1 && n.axis) out += "y";
            if (n.applyFlags & WindowSetNode::kApplyNew) out += "+";
            if (n.applyFlags & WindowSetNode::kApplyRemoved) out += "-";
            if (n.widget) out += "*";
            if (s.firstChild(c) != WindowSet::kNone) out += "(" + shape(s, c) + ")";
        }
        return out;
    }
    std::string shape(const WindowSet& s) { return shape(s, s.root()); }
    // Merges two shape texts (see SetBuilder) and returns the result's shape.
    std::string merge(const std::string& current, const std::string& target) {
        WindowSet a, b;
        SetBuilder(a).build(current);
        SetBuilder(b).build(target);
        WindowSetMerge merge(a, b, manager.registry());
        merge.buildResult(result);
        return shape(result);
    }
    // The same, with a widget on every window node of the current set.
    std::string mergeOnWidgets(const std::string& current, const std::string& target,
                               WindowSetMerge::TwinWindows twins) {
        WindowSet a, b;
        SetBuilder(a).build(current);
        SetBuilder(b).build(target);
        std::vector<std::unique_ptr<QVWidget>> widgets;
        for (uint16_t h = a.root(); h != WindowSet::kNone; h = a.nextPreorder(h)) {
            if (a.node(h).kind != Kind::Window) continue;
            widgets.push_back(std::make_unique<QVWidget>());
            a.node(h).widget = widgets.back().get();
        }
        WindowSetMerge(a, b, manager.registry()).buildResult(result, twins);
        return shape(result);
    }
    std::string normalised(const std::string& text) {
        WindowSet s;
        SetBuilder(s).build(text);
        normaliseWindowSet(s);
        return shape(s);
    }

    // A and B docked side by side in the container.
    std::pair<QVDockWindow*, QVDockWindow*> dockedPair() {
        QVDockWindow* a = open("A");
        a->dockIntoContainer(container);
        QVDockWindow* b = open("B");
        EXPECT_TRUE(b->dockBeside(a, kDockRight));
        return {a, b};
    }

    WindowSet result;
};

TEST_F(MergeTest, ALiveArrangementMergedWithItsStoredCopyKeepsEveryNode) {
    auto [a, b] = dockedPair();
    QVDockWindow* c = open("C");
    ASSERT_TRUE(c->dockBeside(b, kDockBottom));
    frames(1.0, 4);
    WindowSet live, stored;
    captureWindowSet(manager, live, false);
    window_set_ops::copyWindowSet(stored, live);
    for (uint16_t h = stored.root(); h != WindowSet::kNone; h = stored.nextPreorder(h))
        stored.node(h).widget = nullptr;
    WindowSetMerge merge(live, stored, manager.registry());
    EXPECT_EQ(merge.buildResult(result), 0.0);
    int32_t windows = 0;
    for (uint16_t h = result.firstChild(result.dockContainerHandle); h != WindowSet::kNone;
         h = result.nextPreorder(h)) {
        const WindowSetNode& n = result.node(h);
        EXPECT_EQ(n.applyFlags & (WindowSetNode::kApplyNew | WindowSetNode::kApplyRemoved), 0)
            << shape(result);
        if (n.kind != Kind::Window) continue;
        ++windows;
        EXPECT_EQ(n.widget.get(), manager.registry().find(n.id) == WindowTypeRegistry::kNone ? nullptr
                                  : n.id == QVID("A").value                                  ? a
                                  : n.id == QVID("B").value                                  ? b
                                                                                             : c);
    }
    EXPECT_EQ(windows, 3);
}

TEST_F(MergeTest, AWindowInBothIsKeptWithItsSizesAndTakesTheTargetsProperties) {
    QVDockWindow* a = dockedPair().first;
    frames(1.0, 4);
    WindowSet live, stored;
    captureWindowSet(manager, live, false);
    SetBuilder(stored).build("D(M(L(W{iA,g7,s2.5,uopen},W{iB})))");
    WindowSetMerge merge(live, stored, manager.registry());
    merge.buildResult(result);
    EXPECT_EQ(shape(result), "D*(M*(L(WA*,WB*)))");
    const uint16_t h = result.findKind(result.root(), Kind::Window);
    const WindowSetNode& n = result.node(h);
    ASSERT_EQ(n.widget.get(), a);
    EXPECT_EQ(n.gravity, 7u);
    EXPECT_EQ(n.dragScale, 2.5);
    EXPECT_EQ(n.uiState.sv(), "open");
    const uint16_t lh = live.findKind(live.root(), Kind::Window);
    EXPECT_EQ(n.layoutState.extentX, live.node(lh).layoutState.extentX);
    EXPECT_EQ(n.layoutState.extentY, live.node(lh).layoutState.extentY);
}

struct MergeCase {
    const char* what;
    const char* current;
    const char* target;
    const char* result;
};

TEST_F(MergeTest, TreesMergeIntoKeptNewAndRemovedNodes) {
    const MergeCase cases[] = {
        {"a window only the live set has stays removed beside its neighbour", "D(M(L(W{iA},W{iB})))",
         "D(M(W{iA}))", "D(M(L(WA,WB-)))"},
        {"a window only the target has is new in the target's place", "D(M(W{iB}))", "D(M(L(W{iA},W{iB})))",
         "D(M(L(WA+,WB)))"},
        {"a dropped tab goes, and its group with it, when one window of it stays",
         "D(M(L(W{iA},T{d2}(W{iB},W{iC}))))", "D(M(L(W{iA},W{iB})))", "D(M(L(WA,WB,WC-)))"},
        {"a target without dock containers still gets both", "D(M(W{iA}))", "", "D(M(WA-))"},
        {"a floating window of the target is not in the docks", "D(M(W{iA}))", "W{iB}", "D(M(WA-))"},
        {"a strip only the target has is new in an outer wrapper", "D(M(W{iA}))", "D(L{a1}(W{iB},M(W{iA})))",
         "D(Ly(WB+,M(WA)))"},
        {"a strip only the live set has is removed", "D(L(M(W{iA}),W{iC}))", "D(M(W{iA}))",
         "D(L(M(WA),WC-))"},
    };
    for (const MergeCase& c : cases) EXPECT_EQ(merge(c.current, c.target), c.result) << c.what;
}

TEST_F(MergeTest, NormalisingGivesTheShapeTheMergeExpects) {
    const MergeCase cases[] = {
        {"an empty set gets its outer layout and containers", "", "", "D+(L(M+))"},
        {"split content goes into one layout", "D(M{a1}(W{iA},W{iB}))", "", "D(L(M(L(Ly(WA,WB)))))"},
        {"a lone window of the content is wrapped", "D(M(W{iA}))", "", "D(L(M(L(WA))))"},
        {"a chain of single layouts folds", "D(L(L(M(W{iA}))))", "", "D(L(M(L(WA))))"},
    };
    for (const MergeCase& c : cases) EXPECT_EQ(normalised(c.current), c.result) << c.what;
}

TEST_F(MergeTest, TidyingCollapsesPairsAndDissolvesEmptiedGroups) {
    WindowSet s;
    SetBuilder(s).build("D(M(L(W{iA},W{iA},T{d2}(W{iB}),T{d2},L{d1}(W{iC}))))");
    const uint16_t first = s.findKind(s.root(), Kind::Window);
    const uint16_t second = s.nextSibling(first);
    s.node(first).applyFlags = WindowSetNode::kApplyRemoved;
    s.node(second).applyFlags = WindowSetNode::kApplyNew;
    tidyWindowSet(s, s.root());
    EXPECT_EQ(shape(s), "D(M(L(WA,WB,L(WC))))");
}

TEST_F(MergeTest, RemovedNodesStayWhereTheirSurvivingContentWent) {
    const MergeCase cases[] = {
        {"a dropped tab group does not stay around the window that stays",
         "D(M(L(W{iA},T{d2}(W{iB},W{iC},W{iD}))))", "D(M(L(T{d2}(W{iA},W{iB}),W{iC})))",
         "D(M(L(T(WA,WB),WC,WD-)))"},
        {"a dropped split does not go in among the pages of a new tab group",
         "D(M(L(W{iA},L{a1}(W{iB},W{iC}))))", "D(M(L{d2}(W{iA},T{d2}(W{iB},W{iC}))))",
         "D(M(L(WA,T(WB+,WC),L-(WB-))))"},
        {"a dropped split keeps the window that stays and the old copy of the one that left",
         "D(M(L(W{iA},L{a1}(W{iB},W{iC}))))", "D(M(L(W{iA},W{iB},W{iC})))", "D(M(L(WA,WB+,Ly(WB-,WC))))"},
        {"a split that turns keeps the old row as removed copies while the column grows",
         "D(M(L(W{iA},W{iB},W{iC})))", "D(M(L{a1}(W{iA},W{iB},W{iC})))", "D(M(L(WA-,WB-,Ly(WA+,WB+,WC))))"},
        {"windows regrouped across two columns leave one removed copy of their old column",
         "D(M(L(L{a1}(W{iA},W{iB}),L{a1}(W{iC},W{iD}))))", "D(M(L{a1}(L(W{iA},W{iC}),L(W{iB},W{iD}))))",
         "D(M(L(Ly-(WA-,WB-),Ly(L(WA+,WC),L(WB+,WD)))))"},
    };
    for (const MergeCase& c : cases) EXPECT_EQ(merge(c.current, c.target), c.result) << c.what;
}

struct TwinCase {
    const char* what;
    const char* current;
    const char* target;
    const char* kept;
    const char* notKept;
};

TEST_F(MergeTest, WindowsThatChangeTheirPlaceKeepTheirWidgetsUnlessTwinsAreKept) {
    const TwinCase cases[] = {
        {"a split that turns", "D(M(L(W{iA},W{iB},W{iC})))", "D(M(L{a1}(W{iA},W{iB},W{iC})))",
         "D(M(L(WA-*,WB-*,Ly(WA+,WB+,WC*))))", "D(M(L(WA-,WB-,Ly(WA+*,WB+*,WC*))))"},
        {"a window that leaves a column for the top level", "D(M(L(W{iA},L{a1}(W{iB},W{iC}))))",
         "D(M(L(W{iA},W{iB},W{iC})))", "D(M(L(WA*,WB+,Ly(WB-*,WC*))))", "D(M(L(WA*,WB+*,Ly(WB-,WC*))))"},
        {"only as many as the live arrangement has", "D(M(L(W{iA},L{a1}(W{iB},W{iC}))))",
         "D(M(L(W{iA},T{d2}(W{iB},W{iB}),W{iC})))", "D(M(L(WA*,T+(WB+,WB+),Ly(WB-*,WC*))))",
         "D(M(L(WA*,T+(WB+*,WB+),Ly(WB-,WC*))))"},
    };
    for (const TwinCase& c : cases) {
        EXPECT_EQ(mergeOnWidgets(c.current, c.target, WindowSetMerge::TwinWindows::kKept), c.kept) << c.what;
        EXPECT_EQ(mergeOnWidgets(c.current, c.target, WindowSetMerge::TwinWindows::kNotKept), c.notKept)
            << c.what;
    }
}

// Dock content of windows of four types, two-page tab groups and split
// layouts, at most `budget` nodes.
std::string randomContent(std::mt19937& random, int& budget) {
    std::string out;
    const int count = 1 + int(random() % 3);
    for (int i = 0; i < count && budget > 0; ++i) {
        const char* type[] = {"A", "B", "C", "D"};
        out += out.empty() ? "" : ",";
        switch (random() % 5) {
        case 0:
        case 1:
            out += std::string("W{i") + type[random() % 4] + "}";
            budget -= 1;
            break;
        case 2:
            out += std::string("T{d2}(W{i") + type[random() % 4] + "},W{i" + type[random() % 4] + "})";
            budget -= 3;
            break;
        default:
            budget -= 1;
            out += "L{d2,a" + std::to_string(random() % 2) + "}(" + randomContent(random, budget) + ")";
        }
    }
    return out;
}

// Content with, now and then, a strip beside it.
std::string randomSet(std::mt19937& random) {
    int budget = 9;
    const std::string content = "M(" + randomContent(random, budget) + ")";
    switch (random() % 3) {
    case 0:
        return "D(" + content + ")";
    case 1:
        return "D(L{a1}(W{iD}," + content + "))";
    default:
        return "D(L(" + content + ",W{iC}))";
    }
}

std::map<uint32_t, int> liveWindowIds(const WindowSet& s, uint16_t h, bool underRemoved) {
    std::map<uint32_t, int> ids;
    for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
        const bool removed = underRemoved || (s.node(c).applyFlags & WindowSetNode::kApplyRemoved);
        if (s.node(c).kind == Kind::Window && !removed) ++ids[s.node(c).id];
        for (const auto& [id, n] : liveWindowIds(s, c, removed)) ids[id] += n;
    }
    return ids;
}

// Per type: live windows without a widget, removed ones with one; and the
// uses of each widget.
void countTwins(const WindowSet& s, uint16_t h, bool underRemoved, std::map<uint32_t, int>& waiting,
                std::map<uint32_t, int>& spare, std::map<QVWidget*, int>& uses) {
    for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
        const WindowSetNode& n = s.node(c);
        const bool removed = underRemoved || (n.applyFlags & WindowSetNode::kApplyRemoved);
        if (n.widget) ++uses[n.widget.get()];
        if (n.kind == Kind::Window && !removed && !n.widget) ++waiting[n.id];
        if (n.kind == Kind::Window && removed && n.widget) ++spare[n.id];
        countTwins(s, c, removed, waiting, spare, uses);
    }
}

TEST_F(MergeTest, RandomMergesShowEveryTargetWindowOnceAndNoWidgetTwice) {
    std::mt19937 random(4099);
    for (int round = 0; round < 300; ++round) {
        WindowSet live, stored;
        const std::string a = randomSet(random), b = randomSet(random);
        SetBuilder(live).build(a);
        SetBuilder(stored).build(b);
        // Every live node on a widget of its own.
        std::vector<WidgetSafePtrT<QVWidget>> widgets;
        for (uint16_t h = live.firstChild(live.root()); h != WindowSet::kNone; h = live.nextPreorder(h)) {
            widgets.emplace_back(new QVWidget);
            live.node(h).widget = widgets.back().get();
        }
        const std::map<uint32_t, int> wanted = liveWindowIds(stored, stored.root(), false);
        WindowSetMerge(live, stored, manager.registry()).buildResult(result);
        const std::string what = a + " + " + b + " -> " + shape(result);
        EXPECT_EQ(liveWindowIds(result, result.root(), false), wanted) << what;
        std::map<QVWidget*, int> uses;
        int32_t nodes = 0;
        for (uint16_t h = result.root(); h != WindowSet::kNone && nodes < 4096;
             h = result.nextPreorder(h), ++nodes) {
            const WindowSetNode& n = result.node(h);
            if (n.widget) {
                EXPECT_EQ(++uses[n.widget.get()], 1) << what;
            }
            const bool kept = !(n.applyFlags & (WindowSetNode::kApplyNew | WindowSetNode::kApplyRemoved));
            if (n.kind == Kind::Window && kept) {
                EXPECT_TRUE(n.widget) << what;
            }
        }
        EXPECT_LT(nodes, 4096) << what;
        // Without twins no live window waits for a widget that a removed
        // window of its type still holds, and no widget is used twice.
        WindowSet joined;
        WindowSetMerge(live, stored, manager.registry())
            .buildResult(joined, WindowSetMerge::TwinWindows::kNotKept);
        std::map<uint32_t, int> waiting, spare;
        std::map<QVWidget*, int> joinedUses;
        countTwins(joined, joined.root(), false, waiting, spare, joinedUses);
        for (const auto& [id, n] : waiting) EXPECT_EQ(spare[id], 0) << what << " / " << shape(joined);
        for (const auto& [w, n] : joinedUses) EXPECT_EQ(n, 1) << what << " / " << shape(joined);
        for (auto& w : widgets) delete w.get();
    }
}

} // namespace
} // namespace qv::test
