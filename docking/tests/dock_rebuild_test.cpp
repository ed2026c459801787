// Taking the live docks apart into pools, and where windows of a set go.
#include "docking/dock_rebuild.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/text_id.h"
#include "docking/tests/managed_dock_fixture.h"
#include "docking/tests/window_set_fixture.h"
#include "docking/window_set_capture.h"
#include "docking/window_set_merge.h"
#include "docking/window_set_place.h"
#include "ui/core/widget_animation.h"

namespace qv::test {
namespace {

using RebuildTest = ManagedDockTest;

// The area ends at x 790 and y 590. A 200 by 100 rectangle at (700, 550) therefore moves to 790 -
// 200 = 590 and 590 - 100 = 490: it is shifted, not cut. Only a size beyond the area is reduced,
// as 2000 by 900 becomes 780 by 580.
TEST_F(RebuildTest, TargetRectanglesStayInsideThePlacementArea) {
    const jx::Rect area{10, 10, 780, 580};
    struct Case {
        const char* what;
        jx::Rect node, window, expected;
    };
    const Case cases[] = {
        {"inside, the node's rectangle", {100, 100, 200, 150}, {0, 0, 50, 50}, {100, 100, 200, 150}},
        {"an empty node takes the window's", {0, 0, 0, 0}, {300, 200, 120, 90}, {300, 200, 120, 90}},
        {"tiny grows to 30 by 30", {100, 100, 5, 5}, {}, {100, 100, 30, 30}},
        {"past the far edges moves back in", {700, 550, 200, 100}, {}, {590, 490, 200, 100}},
        {"before the near edges moves in", {-50, -20, 100, 100}, {}, {10, 10, 100, 100}},
        {"larger than the area is clipped to it", {0, 0, 2000, 900}, {}, {10, 10, 780, 580}},
    };
    for (const Case& c : cases) {
        WindowSetNode node;
        node.rect[0] = c.node.x;
        node.rect[1] = c.node.y;
        node.rect[2] = c.node.width;
        node.rect[3] = c.node.height;
        // The window's own rectangle counts only when the node's is empty; the other cases show
        // that it is otherwise ignored.
        QVWidget window;
        window.setRect(c.window);
        EXPECT_EQ(windowTargetRect(area, node, &window), c.expected) << c.what;
    }
}

TEST_F(RebuildTest, ThePlacementAreaIsTheContainersInsetAndAtLeast40) {
    container->setRect({0, 0, 800, 600});
    EXPECT_EQ(windowPlacementArea(manager), (jx::Rect{10, 10, 780, 580}));
    // The margins of 10 leave {110, 60, 30, 10} with its centre at (125, 65). Growing both sides
    // to 40 about that point gives (105, 45), so the area may reach outside a small container.
    container->setRect({100, 50, 50, 30});
    // 30 by 10 inside the margins, widened about their centre.
    EXPECT_EQ(windowPlacementArea(manager), (jx::Rect{105, 45, 40, 40}));
    // This manager has no dock container, so the desktop's content rectangle takes its place, with
    // the same margins.
    WindowManager floatingOnly;
    floatingOnly.setDesktop(root());
    const jx::Rect desk = root()->getContentRectInRoot();
    EXPECT_EQ(windowPlacementArea(floatingOnly),
              (jx::Rect{desk.x + 10, desk.y + 10, desk.width - 20, desk.height - 20}));
}

TEST_F(RebuildTest, DismantlingDetachesWindowsAndPoolsTheDockPieces) {
    auto [a, b, c] = dockThree();
    QVDockWindow* d = open("D");
    ASSERT_TRUE(d->dockBeside(c, kDockMiddle));
    frames(1.0, 4);
    WindowSet live;
    captureWindowSet(manager, live, false);
    // Safe pointers are collected before the dismantling because the nodes of `live` lose their
    // widgets in it, and later it must be known which pieces still exist.
    std::vector<WidgetSafePtrT<QVWidget>> pieces;
    for (uint16_t h = live.root(); h != WindowSet::kNone; h = live.nextPreorder(h)) {
        const auto kind = live.node(h).kind;
        if (kind == WindowSetNode::Kind::Layout || kind == WindowSetNode::Kind::Tabs)
            pieces.emplace_back(live.node(h).widget.get());
    }
    ASSERT_FALSE(pieces.empty());
    {
        // The rebuild lives in its own block so that its destructor has run when the surviving
        // pieces are counted.
        DockRebuild rebuild(manager);
        rebuild.dismantle(live);
        // Windows are detached, not pooled: they have no parent afterwards, and the test has to
        // delete them itself.
        for (QVDockWindow* w : {a, b, c, d}) EXPECT_EQ(w->parent, nullptr);
        EXPECT_EQ(container->parent, panel);
        EXPECT_EQ(rebuild.pooledTabContainers(), 1u);
        // One for each page of the group made of C and D.
        EXPECT_EQ(rebuild.pooledTabButtons(), 2u);
        EXPECT_GE(rebuild.pooledLayouts(), 1u);
        for (uint16_t h = live.root(); h != WindowSet::kNone; h = live.nextPreorder(h)) {
            const auto kind = live.node(h).kind;
            if (kind == WindowSetNode::Kind::Layout || kind == WindowSetNode::Kind::Tabs) {
                // The set must not lead to pooled pieces, which may be reused or deleted at any
                // time.
                EXPECT_FALSE(live.node(h).widget);
            }
        }
        // One tab container is taken; the pool then runs dry.
        EXPECT_NE(rebuild.takeTabContainer(), nullptr);
        // An empty pool answers null and creates nothing, so a caller has to be ready to make its
        // own.
        EXPECT_EQ(rebuild.takeTabContainer(), nullptr);
    }
    // The pieces nobody took went with the rebuild; the windows stay.
    size_t left = 0;
    for (auto& p : pieces) left += p ? 1 : 0;
    // The survivor is the tab container taken above: what is taken belongs to the taker and is not
    // deleted with the pools.
    EXPECT_EQ(left, 1u);
    // The pointers of deleted pieces are null by now, and deleting null does nothing, so the loop
    // frees just the one left.
    for (auto& p : pieces) delete p.get();
    for (QVDockWindow* w : {a, b, c, d}) delete w;
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Runs the whole round trip on live widgets. The steps depend on their order: the capture has to
// see the docks whole, and the merge needs the captured set after the docks have been taken apart.
class RebuildFlowTest : public ManagedDockTest {
protected:
    // Capture, dismantle, merge with `stored` (the live arrangement itself
    // when empty) and rebuild, as applying a set does.
    void applyOver(WindowSet* stored, uint16_t tabIndex = 0xFFFF) {
        WindowSet live, copy, result;
        captureWindowSet(manager, live, false);
        if (!stored) {
            window_set_ops::copyWindowSet(copy, live);
            for (uint16_t h = copy.root(); h != WindowSet::kNone; h = copy.nextPreorder(h)) {
                // Without its widget pointers the copy is like a set read from storage, and the
                // merge has to match the windows by other means.
                copy.node(h).widget = nullptr;
                // 0xFFFF means that the captured tab index is kept; another value is written to
                // every tab group of the copy.
                if (tabIndex != 0xFFFF && copy.node(h).kind == WindowSetNode::Kind::Tabs)
                    copy.node(h).tabIndex = tabIndex;
            }
            // `copy` is declared at the top of the method so that it is still alive when the merge
            // reads it through this pointer.
            stored = &copy;
        }
        // The same object has to do both halves, as it holds the pooled pieces between dismantle()
        // and rebuild().
        DockRebuild rebuild(manager);
        rebuild.dismantle(live);
        mergeAndPlace(manager, live, *stored, result);
        rebuild.rebuild(result);
        frames(1.0, 4);
    }
    // Starts at the parent, so a page that is itself a tab container is not its own answer. Null
    // for a null page or one outside any group.
    QVDockTabContainer* tabsOf(QVWidget* page) {
        for (QVWidget* p = page ? page->parent : nullptr; p; p = p->parent)
            if (auto* t = jx::typedObjectCast<QVDockTabContainer>(p)) return t;
        return nullptr;
    }
};

TEST_F(RebuildFlowTest, AnUnchangedArrangementIsRebuiltOnTheSameWindows) {
    const Panes panes = dockThree();
    QVDockWindow* f = open("D");
    f->setRect({300, 200, 150, 100});
    frames(1.0, 4);
    const std::string before = mainTree();
    applyOver(nullptr);
    EXPECT_EQ(mainTree(), before);
    for (QVDockWindow* w : {panes.a, panes.b, panes.c}) EXPECT_EQ(nearestDockContainer(w), container);
    EXPECT_EQ(f->parent, root());
    EXPECT_EQ(f->getRect(), (jx::Rect{300, 200, 150, 100}));
    // The window already has its target rectangle, so no movement may be started for it.
    EXPECT_EQ(WidgetAnimations::findAnimation(f, WidgetAnimationRect::staticTypeId()), nullptr);
}

TEST_F(RebuildFlowTest, ATabGroupReopensOnItsFirstTabWhateverItsStoredTab) {
    QVDockWindow* a = open("A");
    a->dockIntoContainer(container);
    a->setText(jx::ImmutableString("A"));
    QVDockWindow* b = open("B");
    b->setText(jx::ImmutableString("B"));
    ASSERT_TRUE(b->dockBeside(a, kDockMiddle));
    frames(1.0, 4);
    // 1 names B's tab, 0 names A's, and 7 lies beyond the two tabs; all three must give the same
    // result.
    for (const uint16_t index : {uint16_t(1), uint16_t(0), uint16_t(7)}) {
        // Looked up again after each round, since a rebuild may put the pages into another tab
        // container.
        QVDockTabContainer* tabs = tabsOf(a);
        ASSERT_NE(tabs, nullptr);
        // B is made current each time; otherwise A could be in front merely because nothing had
        // changed.
        tabs->setCurrentTabWidget(b, true);
        ASSERT_EQ(tabs->getCurrentPage(), b);
        applyOver(nullptr, index);
        tabs = tabsOf(a);
        ASSERT_NE(tabs, nullptr);
        QVButton* first = tabs->getFirstLiveTabButton();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tabs->getCurrentPage(), tabs->findPageForButton(first)) << index;
        EXPECT_EQ(tabs->getCurrentPage(), a) << index;
        EXPECT_EQ(tabs->getTabCount(), 2) << index;
    }
}

TEST_F(RebuildFlowTest, AWindowTheManagerCannotShowBecomesAPlaceholderInTheDocks) {
    QVDockWindow* a = open("A");
    a->setText(jx::ImmutableString("A"));
    a->dockIntoContainer(container);
    frames(1.0, 4);
    WindowSet stored;
    // The set names the unknown window twice: beside A within the docks, and once more outside
    // them as a floating window.
    SetBuilder(stored).build("D(M(L(W{iA},W{iUnknown}))),W{iUnknown}");
    applyOver(&stored);
    // tree() stops at the content layout and writes only "C", so what it holds is checked through
    // A's parent and sibling.
    EXPECT_EQ(mainTree(), "C");
    // The content layout plays the lone split layout of the set.
    EXPECT_EQ(a->parent, &container->contentLayout);
    // The placeholder follows A, as in the set, and carries the id of the window it stands for.
    auto* placeholder = jx::typedObjectCast<WindowManager::PlaceholderWindow>(a->nextSibling());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->id, QVID("Unknown"));
    // The floating entry leaves nothing behind: a placeholder is wanted only where it holds a
    // place in the docks.
    for (QVWidget* w = root()->firstChild(); w; w = w->nextSibling())
        EXPECT_EQ(jx::typedObjectCast<WindowManager::PlaceholderWindow>(w), nullptr);
}

TEST_F(RebuildFlowTest, ADroppedWindowInItsOwnPlatformWindowGoesAtOnce) {
    // The same floating window dropped by the set, once shown in a
    // platform window of its own and once on the desktop.
    for (const bool ownWindow : {true, false}) {
        QVDockWindow* f = open("D");
        f->setRect({300, 200, 150, 100});
        frames(1.0, 4);
        // The window is deleted in the course of the test, at a different time in each round, so
        // only the safe pointer may be asked about it.
        WidgetSafePtrT<QVWidget> dropped(f);
        WindowSet live, stored, result;
        captureWindowSet(manager, live, false);
        const uint16_t h = live.findKind(live.root(), WindowSetNode::Kind::Window);
        ASSERT_NE(h, WindowSet::kNone);
        // Writing the viewport into the captured node is enough to pose as a window with a
        // platform window of its own; no such window is opened.
        live.node(h).viewport = ownWindow ? 1 : 0;
        // This set names no windows at all, so the floating one is dropped.
        SetBuilder(stored).build("D(M)");
        {
            DockRebuild rebuild(manager);
            rebuild.dismantle(live);
            mergeAndPlace(manager, live, stored, result);
            rebuild.rebuild(result);
        }
        // Runs the deletions already due without advancing a frame. A window in its own platform
        // window must be gone here, while one on the desktop still has its fade ahead.
        WidgetAnimations::processDeferredDeletes();
        EXPECT_EQ(bool(dropped), !ownWindow) << ownWindow;
        frames(0.1, 2);
        if (!ownWindow) {
            // Caught in the middle of the fade: an opacity strictly between 0 and 1 shows that it
            // is neither untouched nor finished.
            ASSERT_TRUE(dropped);
            EXPECT_GT(dropped->opacity, 0.0f);
            EXPECT_LT(dropped->opacity, 1.0f);
        }
        frames(0.2, 4);
        EXPECT_FALSE(dropped) << ownWindow;
    }
}

} // namespace
} // namespace qv::test
