// Carrying floating windows over to a target set and placing windows
// within the instance limits.
#include "docking/window_set_place.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/text_id.h"
#include "docking/tests/managed_dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_manager.h"
#include "docking/window_set_capture.h"

namespace qv::test {
namespace {

using Kind = WindowSetNode::Kind;
using Placeholder = WindowManager::PlaceholderWindow;

class PlaceTest : public ManagedDockTest {
protected:
    PlaceTest() { type("One", 1); }
    ~PlaceTest() override { dropPlaceholders(); }
    // Deletes the placeholders no rebuild took in.
    void dropPlaceholders() {
        for (uint16_t h = result.root(); h != WindowSet::kNone; h = result.nextPreorder(h))
            if (QVWidget* w = result.node(h).widget.get(); w && !w->parent) delete w;
    }
    QVDockWindow* open(const char* name, jx::Rect r = {100, 100, 100, 100}) {
        QVDockWindow* w = ManagedDockTest::open(name);
        if (w) w->setRect(r);
        return w;
    }
    // The live floating windows merged with a target of floating windows.
    void applyFloating(const std::string& target) {
        WindowSet live, stored;
        captureWindowSet(manager, live, false);
        SetBuilder(stored).build(target);
        mergeAndPlace(manager, live, stored, result);
    }
    // The floating Window nodes of the result: their windows and flags.
    struct Floating {
        QVWidget* widget;
        uint8_t flags;
    };
    std::vector<Floating> floatingNodes() {
        std::vector<Floating> out;
        for (uint16_t c = result.firstChild(result.root()); c != WindowSet::kNone; c = result.nextSibling(c))
            if (result.node(c).kind == Kind::Window)
                out.push_back({result.node(c).widget.get(),
                               uint8_t(result.node(c).applyFlags &
                                       (WindowSetNode::kApplyNew | WindowSetNode::kApplyRemoved))});
        return out;
    }
    // A hand-made result: the shape text, then the flags and windows of
    // its Window and Layout nodes in preorder.
    std::vector<uint16_t> buildResult(const std::string& text) {
        SetBuilder(result).build(text);
        std::vector<uint16_t> nodes;
        for (uint16_t h = result.root(); h != WindowSet::kNone; h = result.nextPreorder(h))
            if (result.node(h).kind == Kind::Window || result.node(h).kind == Kind::Layout)
                nodes.push_back(h);
        return nodes;
    }

    WindowSet result;
};

TEST_F(PlaceTest, ATargetWindowTakesTheNearerOfTwoLiveWindowsOfItsType) {
    QVDockWindow* far = open("B", {50, 50, 100, 100});
    QVDockWindow* near = open("B", {500, 300, 100, 100});
    applyFloating("W{iB,r480:280:100:100}");
    const std::vector<Floating> f = floatingNodes();
    ASSERT_EQ(f.size(), 2u);
    // The one left over stands, removed, before the target's windows.
    EXPECT_EQ(f[0].widget, far);
    EXPECT_EQ(f[0].flags, WindowSetNode::kApplyRemoved);
    EXPECT_EQ(f[1].widget, near);
    EXPECT_EQ(f[1].flags, WindowSetNode::kApplyNew);
}

TEST_F(PlaceTest, AViewportWindowIsMatchedBeforeANearerPlainOne) {
    QVDockWindow* b = open("B", {100, 100, 100, 100});
    applyFloating("W{iB,r100:100:100:100},W{iB,v1,r600:400:100:100}");
    const std::vector<Floating> f = floatingNodes();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].widget, nullptr);
    EXPECT_EQ(f[1].widget, b);
}

TEST_F(PlaceTest, AWindowOfALimitedTypeMovesToItsLiveNodeAndLeavesAPlaceholder) {
    QVDockWindow* one = open("One", {40, 60, 120, 80});
    one->setGravity(5);
    const std::vector<uint16_t> n = buildResult("D(M(L(W{iOne},L(W{iOne}))))");
    result.node(n[2]).applyFlags = WindowSetNode::kApplyRemoved;
    result.node(n[3]).widget = one;
    placeWindows(manager, result);
    EXPECT_EQ(result.node(n[1]).widget.get(), one);
    auto* placeholder = jx::typedObjectCast<Placeholder>(result.node(n[3]).widget.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->id, QVID("One"));
    EXPECT_EQ(placeholder->getGravity(), 5u);
    EXPECT_EQ(placeholder->getRect(), one->getRect());
}

// Applying a set: a window of a limited type that goes from floating into
// the docks moves there, and a placeholder of its id, gravity and
// rectangle takes its old place (to close with its animation).
TEST_F(PlaceTest, ALimitedWindowThatMovesLeavesAPlaceholderWhenASetIsApplied) {
    QVDockWindow* one = open("One", {40, 60, 120, 80});
    one->setGravity(5);
    applyFloating("D(M(W{iOne}))");
    uint16_t docked = WindowSet::kNone, floating = WindowSet::kNone;
    for (uint16_t h = result.root(); h != WindowSet::kNone; h = result.nextPreorder(h)) {
        const WindowSetNode& n = result.node(h);
        if (n.kind != Kind::Window || n.id != QVID("One").value) continue;
        (result.parent(h) == result.root() ? floating : docked) = h;
    }
    ASSERT_NE(docked, WindowSet::kNone);
    ASSERT_NE(floating, WindowSet::kNone);
    EXPECT_EQ(result.node(docked).widget.get(), one) << "the same window, moved";
    EXPECT_TRUE(result.node(floating).applyFlags & WindowSetNode::kApplyRemoved);
    auto* placeholder = jx::typedObjectCast<Placeholder>(result.node(floating).widget.get());
    ASSERT_NE(placeholder, nullptr) << "the old place keeps a placeholder";
    EXPECT_EQ(placeholder->id, QVID("One"));
    EXPECT_EQ(placeholder->getGravity(), 5u);
    EXPECT_EQ(placeholder->getRect(), one->getRect());
}

TEST_F(PlaceTest, AFullPoolMovesASpareWindowOfTheTypeOrDeletesTheSmallest) {
    std::vector<QVDockWindow*> windows;
    for (int i = 0; i < WindowManager::kPoolSize; ++i) windows.push_back(open("C"));
    ASSERT_EQ(manager.usedInstances(), WindowManager::kPoolSize);
    // A spare window of the type fills the unfilled node.
    std::vector<uint16_t> n = buildResult("D(M(L(W{iC},L(W{iC}))))");
    result.node(n[2]).applyFlags = WindowSetNode::kApplyRemoved;
    result.node(n[3]).widget = windows[0];
    placeWindows(manager, result);
    EXPECT_EQ(result.node(n[1]).widget.get(), windows[0]);
    EXPECT_NE(jx::typedObjectCast<Placeholder>(result.node(n[3]).widget.get()), nullptr);
    // Without one, the smallest removed window goes.
    dropPlaceholders();
    result.clear();
    n = buildResult("D(M(L(W{iD},L(W{iC},W{iC}))))");
    result.node(n[2]).applyFlags = WindowSetNode::kApplyRemoved;
    windows[1]->setRect({0, 0, 50, 50});
    windows[2]->setRect({0, 0, 20, 20});
    result.node(n[3]).widget = windows[1];
    result.node(n[4]).widget = windows[2];
    WidgetSafePtrT<QVWidget> big(windows[1]), small(windows[2]);
    placeWindows(manager, result);
    frames(1.0, 4);
    EXPECT_TRUE(big);
    EXPECT_FALSE(small);
    EXPECT_EQ(result.node(n[1]).widget.get(), nullptr);
}

} // namespace
} // namespace qv::test
