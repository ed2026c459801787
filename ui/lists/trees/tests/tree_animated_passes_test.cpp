// The row engine's passes while subtrees open and close and while rows
// grow in or shrink out: where the first and last items are held, how the
// scroll position follows, and how rows settle between frames. The clock
// is stepped until the state a case checks is reached.
#include <gtest/gtest.h>

#include "tree_engine_fixture.h"

namespace qv::test {
namespace {

class TreeAnimatedPassTest : public AnimatedTreeTest {
protected:
    TreeAnimatedPassTest() { view->setExpandAnim(true); }
    // Steps the clock until no expand animation runs (at most `limit`
    // frames), checking after every frame.
    template <class Check> void runExpansions(Check&& check, int32_t limit = 500) {
        for (int32_t i = 0; i < limit && !view->expandAnimations.empty(); ++i) {
            frame(0.01);
            check();
            if (HasFailure()) return;
        }
        EXPECT_TRUE(view->expandAnimations.empty());
    }
    int64_t Y() { return view->engine.clampedY(); }
};

// Rows 0 to 4 are twice as tall as the rest, so the estimate that places
// the scroll position while a subtree opens (average x rows above the
// opening row) is short of the pixels above it: the first item is held at
// the top of the content anyway, where scrolling up reaches it.
TEST_F(TreeAnimatedPassTest, TheFirstItemStaysAtTheContentTopWhileASubtreeOpens) {
    src.fill(src.root(), 100);
    for (int32_t i = 0; i < 5; ++i) src.root()->kids[size_t(i)]->value = 40;
    src.fill(src.root()->kids[8].get(), 5);
    view->setCacheExtents(200, 400);
    attach();
    scrollTo(160);
    ASSERT_EQ(Y(), 160);
    ASSERT_NE(rowOf(item({0})), nullptr);
    ASSERT_EQ(viewportY(rowOf(item({0}))), -160);
    rowOf(item({8}))->setExpanded(true, true);
    settle();
    ASSERT_FALSE(view->expandAnimations.empty());
    bool belowTop = false;
    runExpansions([&] {
        QVVirtualTreeRow* first = rowOf(item({0}));
        if (!first || view->expandAnimations.empty()) return;
        EXPECT_GE(viewportY(first), -Y()) << "scroll " << Y();
        belowTop |= Y() > 0;
    });
    // The case needs a scroll position below the top while the run lasts.
    EXPECT_TRUE(belowTop);
}

// A subtree that starts opening as a drawer shows none of its rows yet;
// the rows below it stay realised down to the viewport's bottom edge.
TEST_F(TreeAnimatedPassTest, TheRowsBelowADrawerThatStartsOpeningStay) {
    src.fill(src.root(), 100);
    src.fill(src.root()->kids[34].get(), 5);
    attach();
    scrollTo(600);
    ASSERT_EQ(view->getExpandRevealMode(), ExpandRevealMode::Drawer);
    QVVirtualTreeRow* opening = rowOf(item({34}));
    opening->setExpanded(true, true);
    settle();
    ASSERT_FALSE(view->expandAnimations.empty());
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QVVirtualTreeRow* next = rowOf(item({35}));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(viewportY(next), viewportY(opening) + opening->getRect().height);
        const std::vector<QVVirtualTreeRow*> rows = shownRows();
        EXPECT_GE(viewportY(rows.back()) + rows.back()->getRect().height, view->engine.viewportHeight());
        frame(0.01);
    }
}

// The settle step run by hand while a subtree opens in the middle of the
// rows: a gap at either edge is filled from the rows there, and the rows
// stay where they are on screen.
TEST_F(TreeAnimatedPassTest, TheSettleStepFillsTheEdgesWhileASubtreeOpens) {
    src.fill(src.root(), 100);
    src.fill(src.root()->kids[34].get(), 5);
    attach();
    scrollTo(600);
    rowOf(item({34}))->setExpanded(true, true);
    settle();
    frame(0.01);
    ASSERT_FALSE(view->expandAnimations.empty());
    TreeRowEngine& e = view->engine;
    const int32_t vh = e.viewportHeight();
    struct Edge {
        int32_t shift;
        const char* name;
    };
    for (const Edge edge : {Edge{-150, "gap below"}, Edge{150, "gap above"}}) {
        SCOPED_TRACE(edge.name);
        e.layoutOffset() += edge.shift;
        const int32_t offset = e.layoutOffset();
        {
            RowPassContext context(e);
            e.fillAndTrim(0);
        }
        EXPECT_EQ(e.layoutOffset(), offset);
        const std::vector<QVVirtualTreeRow*> rows = shownRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_LE(viewportY(rows.front()), 0);
        EXPECT_GE(viewportY(rows.back()) + rows.back()->getRect().height, vh);
    }
}

// The last item opens at the bottom of the rows: the subtree that grows
// fills the gap below by itself, so the settle step leaves the rows alone.
TEST_F(TreeAnimatedPassTest, TheSettleStepLeavesTheGapBelowAnOpeningLastItem) {
    src.fill(src.root(), 60);
    src.fill(src.root()->kids[59].get(), 8);
    attach();
    scrollTo(scroll().yMax);
    rowOf(item({59}))->setExpanded(true, true);
    settle();
    frame(0.01);
    ASSERT_FALSE(view->expandAnimations.empty());
    TreeRowEngine& e = view->engine;
    e.layoutOffset() -= 40;
    const int32_t offset = e.layoutOffset();
    {
        RowPassContext context(e);
        e.fillAndTrim(0);
    }
    EXPECT_EQ(e.layoutOffset(), offset);
}

// The last item opens at the bottom while the user scrolls further down:
// the scroll past the end is taken back each frame, so no gap opens below
// the rows while the subtree grows into view.
TEST_F(TreeAnimatedPassTest, ScrollingPastTheEndWhileTheLastItemOpensLeavesNoGap) {
    src.fill(src.root(), 30);
    src.fill(src.root()->kids[29].get(), 12);
    attach();
    scrollTo(scroll().yMax);
    QVVirtualTreeRow* opening = rowOf(item({29}));
    opening->setExpanded(true, true);
    settle();
    ASSERT_FALSE(view->expandAnimations.empty());
    TreeRowEngine& e = view->engine;
    runExpansions([&] {
        QVWidget* last = view->rowContainer.lastChild();
        ASSERT_NE(last, nullptr);
        EXPECT_GE(e.layoutOffset() + last->getRect().y + last->getRect().height, e.viewportHeight());
        view->scrollTo({0, int32_t(scroll().y + 15)}, true);
    });
}

// Rows that grow in or shrink out change height in place, frame by frame:
// the rows before them stay, the rows after them (shown ones included)
// move by what the block gained or lost.
class TreeRowAnimPassTest : public AnimatedTreeTest {
protected:
    TreeRowAnimPassTest() {
        view->setRemoveAnim(true);
        view->setInsertAnim(true);
        view->setRowAnimDuration(1.0);
        view->setRowAnimEasing(jx::Easing::Linear);
    }
};

TEST_F(TreeRowAnimPassTest, ARowRemovedAboveTheViewportShrinksOutInPlace) {
    src.fill(src.root(), 40);
    view->setCacheExtents(100, 400);
    attach();
    scrollTo(200);
    QVVirtualTreeRow* host = rowOf(item({6}));
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(viewportY(host), -80);
    src.remove(view->rootItem(), {{7, 7}});
    settle();
    ASSERT_EQ(view->rowAnimations.size(), 1u);
    ASSERT_EQ(view->rowAnimations[0]->host.get(), host);
    frame(0.0);
    for (int32_t i = 0; i < 40 && !view->rowAnimations.empty(); ++i) {
        SCOPED_TRACE(i);
        frame(0.05);
        EXPECT_EQ(viewportY(host), -80);
        QVVirtualTreeRow* next = rowOf(item({7}));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(viewportY(next), viewportY(host) + host->getRect().height);
        if (HasFailure()) return;
    }
    EXPECT_TRUE(view->rowAnimations.empty());
}

} // namespace
} // namespace qv::test
