// Applying stored window sets onto the live docks, end to end on the real
// dock widgets: round trips between two arrangements, refused sets,
// re-entry and the layouts document's active arrangement.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/node_tree.h"
#include "base/text_id.h"
#include "docking/dock_rebuild.h"
#include "docking/tests/managed_dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_set_capture.h"

namespace qv::test {
namespace {

class ApplyTest : public ManagedDockTest {
protected:
    ApplyTest() {
        told.setCallback([this] { ++currentChanges; });
        manager.currentSetChanged.connect(told);
    }
    void store(const char* name, const std::string& shape) {
        auto set = std::make_unique<WindowSet>();
        set->setName(jx::ImmutableString(name));
        SetBuilder(*set).build(shape);
        manager.storeWindowSet(std::move(set));
    }
    // The live arrangement's kinds, window types, axes of splits and tab indexes.
    std::string live() {
        WindowSet s;
        captureWindowSet(manager, s, true);
        return kinds(s, s.root());
    }
    std::string kinds(const WindowSet& s, uint16_t h) {
        static const char kLetters[] = "RDMTCLWN";
        std::string out;
        for (uint16_t c = s.firstChild(h); c != WindowSet::kNone; c = s.nextSibling(c)) {
            const WindowSetNode& n = s.node(c);
            out += (out.empty() ? "" : ",") + std::string(1, kLetters[int(n.kind) & 7]);
            if (n.kind == WindowSetNode::Kind::Window) out += std::string(manager.windowTypeName(n.id).sv());
            if (n.kind == WindowSetNode::Kind::Tabs) out += std::to_string(n.tabIndex);
            if (s.childCount(c) > 1 && n.axis) out += "y";
            if (s.firstChild(c) != WindowSet::kNone) out += "(" + kinds(s, c) + ")";
        }
        return out;
    }

    jx::Slot<> told;
    int32_t currentChanges = 0;
};

TEST_F(ApplyTest, TwoArrangementsApplyBackAndForthOnTheSameWindows) {
    dockThree();
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("first"));
    const std::string first = live();
    // B floats, C goes, D comes below A.
    store("second", "W{iB,r200:150:240:180},D(M(L{a1,d2}(W{iA},W{iD})))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("second").value));
    frames(2.0, 20);
    EXPECT_EQ(live(), "WB,D(M(Ly(WA,WD)))");
    EXPECT_EQ(manager.currentSetId(), QVID("second").value);
    EXPECT_EQ(currentChanges, 1);
    ASSERT_TRUE(manager.applyWindowSetById(QVID("first").value));
    frames(2.0, 20);
    EXPECT_EQ(live(), first);
    EXPECT_EQ(currentChanges, 2);
}

TEST_F(ApplyTest, WithoutLayoutTimeDroppedWindowsStillFadeForAFifthOfASecond) {
    DockLayoutAnimationSettings& settings = dockLayoutAnimationSettings();
    const DockLayoutAnimationSettings saved = settings;
    settings.layoutAnimTimeScale = 0;
    const Panes panes = dockThree();
    QVDockWindow* floating = open("D");
    floating->setRect({300, 200, 150, 100});
    frames(1.0, 4);
    WidgetSafePtrT<QVWidget> dropped(floating), docked(panes.c);
    store("lean", "D(M(L{d2}(W{iA},W{iB})))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("lean").value));
    frames(0.01, 1);
    // The docked window contracted at once; the floating one fades.
    EXPECT_FALSE(docked);
    ASSERT_TRUE(dropped);
    frames(0.09, 3);
    ASSERT_TRUE(dropped);
    EXPECT_GT(dropped->opacity, 0.0f);
    EXPECT_LT(dropped->opacity, 1.0f);
    frames(0.2, 4);
    EXPECT_FALSE(dropped);
    settings = saved;
}

TEST_F(ApplyTest, AnInvalidStoredSetIsRefusedAndChangesNothing) {
    const Panes panes = dockThree();
    frames(1.0, 4);
    store("broken", "D(M(W{iA})),D(M(W{iB}))");
    store("fine", "D(M(W{iA}))");
    const std::string before = live();
    EXPECT_FALSE(manager.applyWindowSetById(QVID("broken").value));
    frames(1.0, 4);
    EXPECT_EQ(live(), before);
    EXPECT_EQ(manager.currentSetId(), QVID("fine").value);
    EXPECT_EQ(currentChanges, 0);
    EXPECT_NE(manager.findWindowSet(QVID("broken").value), nullptr);
    EXPECT_FALSE(manager.applyWindowSetById(QVID("missing").value));
    EXPECT_EQ(nearestDockContainer(panes.c), container);
}

TEST_F(ApplyTest, AnApplyAskedForDuringAnApplyIsRefused) {
    int32_t refused = 0;
    manager.registerWindowType(
        jx::ImmutableString("Nested"),
        [&] {
            refused += manager.applyWindowSetById(QVID("other").value) ? 0 : 1;
            return static_cast<QVWindow*>(new QVDockWindow);
        },
        0, 0);
    store("other", "D(M(W{iA}))");
    store("withNested", "D(M(W{iNested}))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("withNested").value));
    frames(2.0, 20);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(live(), "D(M(WNested))");
    EXPECT_EQ(manager.currentSetId(), QVID("withNested").value);
}

TEST_F(ApplyTest, LoadingADocumentBringsBackItsActiveArrangement) {
    dockThree();
    frames(1.0, 4);
    manager.saveCurrentWindowSetAs(jx::ImmutableString("kept"));
    const std::string saved = live();
    std::unique_ptr<QVNode> document(QVNode::create("document"));
    manager.saveLayouts(document.get());
    store("single", "D(M(W{iD}))");
    ASSERT_TRUE(manager.applyWindowSetById(QVID("single").value));
    frames(2.0, 20);
    ASSERT_EQ(live(), "D(M(WD))");
    ASSERT_TRUE(manager.loadLayouts(document.get(), true));
    frames(2.0, 20);
    EXPECT_EQ(live(), saved);
    EXPECT_EQ(manager.currentSetId(), QVID("kept").value);
    store("single", "D(M(W{iD}))");
    // An active arrangement that does not read (no dock container) is
    // not applied.
    ASSERT_TRUE(manager.applyWindowSetById(QVID("single").value));
    frames(2.0, 20);
    std::unique_ptr<QVNode> unreadable(QVNode::create("document"));
    ASSERT_TRUE(unreadable->readData("last_layout single\nlayouts\nwindow_layout active_layout\n"));
    ASSERT_TRUE(manager.loadLayouts(unreadable.get(), true));
    EXPECT_EQ(manager.currentSetId(), QVID("single").value);
    frames(2.0, 20);
    EXPECT_EQ(live(), "D(M(WD))");
}

} // namespace
} // namespace qv::test
