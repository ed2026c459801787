// Merging the live arrangement with a stored window set: kept, new and
// removed nodes, tidying, normalising, side strips and the removed-node
// passes.
#include "docking/window_set_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/text_id.h"
#include "docking/tests/dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_manager.h"
#include "docking/window_set_capture.h"

namespace qv::test {
namespace {

using Kind = WindowSetNode::Kind;

class MergeTest : public DockTest {
protected:
    MergeTest() {
        manager.setDesktop(root());
        manager.setMainDockContainer(container);
        for (const char* name : {"A", "B", "C", "D"})
            manager.registerWindowType(
                jx::ImmutableString(name), [] { return static_cast<QVWindow*>(new QVDockWindow); }, 0, 0);
    }
    QVDockWindow* open(const char* name) {
        return static_cast<QVDockWindow*>(manager.showWindowById(QVID(name)));
    }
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

    WindowManager manager;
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
        {"a dropped tab stays removed inside its group", "D(M(L(W{iA},T{d2}(W{iB},W{iC}))))",
         "D(M(L(W{iA},W{iB})))", "D(M(L(WA,T(WB,WC-))))"},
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
        {"a dropped tab group moves to its heaviest survivor and keeps its removed windows",
         "D(M(L(W{iA},T{d2}(W{iB},W{iC},W{iD}))))", "D(M(L(T{d2}(W{iA},W{iB}),W{iC})))",
         "D(M(L(T(WA,WB+),T(WB-,WC,WD-))))"},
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

} // namespace
} // namespace qv::test
