// Animated scrolls of the tree view to an item: driven by the view's
// kinetic scroller towards the target the row engine computes, aimed again
// when the scroll range changes, left to the engine while expand
// animations run, stopped, and taken over by the user's input.
#include <gtest/gtest.h>

#include "tree_engine_fixture.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/widgets/kinetic_scroll_record.h"

namespace qv::test {
namespace {

class TreeScrollToItemTest : public AnimatedTreeTest {
protected:
    TreeScrollToItemTest() { ctx().kineticScrollPool = &pool; }
    ~TreeScrollToItemTest() override {
        pool.releaseAll();
        ctx().kineticScrollPool = nullptr;
    }
    // 200 rows of 20 px in a 200 px view, with a focus padding of 10.
    void build() {
        src.fill(src.root(), 200);
        view->setFocusScrollPadding(10);
        attach();
    }
    // One frame at 60 a second: the scroller steps, then the animations
    // and the layout.
    void frame60() {
        pool.update(1.0 / 60.0);
        frame(1.0 / 60.0);
    }
    // Frames until the view's scroller is gone (at most ten seconds).
    void runOut() {
        for (int32_t i = 0; i < 600 && scroller(); ++i) frame60();
        ASSERT_EQ(scroller(), nullptr) << "the scroll never ended";
    }
    KineticScroller* scroller() { return QVWidget::getScrollPoolEntry(view); }
    // The vertical position the view's scroller is heading for.
    double aimedY() {
        auto* k = dynamic_cast<KineticScrollRecord*>(scroller());
        return k ? k->axis(1).target : -1;
    }
    bool targets(const ItemIndex& i) { return view->scrollTargetItem.index() == i; }
    // The row's viewport top, or -9999 when it is not realised.
    int32_t topOf(const ItemIndex& i) {
        QVVirtualTreeRow* r = rowOf(i);
        return r ? viewportY(r) : -9999;
    }

    KineticScrollPool pool;
};

struct Direction {
    const char* name;
    int64_t start;
    int32_t target;
    int32_t rowTop; // where the row ends, padding included
};

TEST_F(TreeScrollToItemTest, AnItemBelowOrAboveIsReachedByAnAnimatedScroll) {
    const Direction cases[] = {{"below", 0, 120, 200 - 10 - 20}, {"above", 3000, 10, 10}};
    for (const Direction& c : cases) {
        SCOPED_TRACE(c.name);
        if (src.root()->kids.empty()) build();
        scrollTo(c.start);
        const ItemIndex wanted = item({c.target});
        view->animateScrollToItem(wanted);
        EXPECT_EQ(scroll().y, c.start) << "animated, not a jump";
        ASSERT_NE(scroller(), nullptr);
        EXPECT_TRUE(scroller()->aimsAtPosition());
        EXPECT_TRUE(targets(wanted));
        EXPECT_TRUE(view->scrollToItemRunning());
        const double end = aimedY();
        EXPECT_EQ(end, double(view->engine.scrollTargetFor(wanted, 10)));
        // Part way the position lies between the start and the end.
        for (int32_t i = 0; i < 4; ++i) frame60();
        EXPECT_GT(std::abs(scroll().y - c.start), 0);
        EXPECT_LT(std::abs(scroll().y - c.start), std::abs(int64_t(end) - c.start));
        ASSERT_NO_FATAL_FAILURE(runOut());
        EXPECT_EQ(scroll().y, int64_t(end));
        EXPECT_EQ(topOf(wanted), c.rowTop);
        EXPECT_FALSE(view->scrollToItemRunning());
        EXPECT_TRUE(view->scrollTargetItem.isEmpty()) << "released once the scroll ended";
    }
}

TEST_F(TreeScrollToItemTest, WhileScrollsAreInstantTheViewJumps) {
    build();
    InstantAnimationScope instant(true);
    view->animateScrollToItem(item({120}));
    EXPECT_EQ(scroller(), nullptr);
    EXPECT_EQ(topOf(item({120})), 200 - 10 - 20);
}

TEST_F(TreeScrollToItemTest, ARowMovedHalfwayIsAimedAtAgain) {
    build();
    const ItemIndex wanted = item({150});
    view->animateScrollToItem(wanted);
    const double first = aimedY();
    while (scroll().y < first / 2) frame60();
    const int64_t halfway = scroll().y;
    // Twenty rows arrive between the visible rows and the target, which
    // is now the 170th row.
    src.insert(view->rootItem(), {{120, 20}});
    settle();
    EXPECT_EQ(scroll().y, halfway) << "the rows shown keep their place";
    ASSERT_TRUE(view->scrollToItemRunning());
    EXPECT_EQ(view->scrollTargetItem.index().row, 170);
    EXPECT_EQ(aimedY(), first + 20 * 20);
    ASSERT_NO_FATAL_FAILURE(runOut());
    EXPECT_EQ(scroll().y, int64_t(first) + 20 * 20);
    EXPECT_EQ(topOf(item({170})), 200 - 10 - 20);
}

TEST_F(TreeScrollToItemTest, AStoppedScrollStaysWhereItWas) {
    build();
    view->animateScrollToItem(item({150}));
    for (int32_t i = 0; i < 5; ++i) frame60();
    const int64_t y = scroll().y;
    ASSERT_GT(y, 0);
    view->stopScrollToItem();
    EXPECT_EQ(scroller(), nullptr);
    EXPECT_TRUE(view->scrollTargetItem.isEmpty());
    for (int32_t i = 0; i < 30; ++i) frame60();
    EXPECT_EQ(scroll().y, y);
    // An immediate scroll ends a running one too.
    view->animateScrollToItem(item({190}));
    frame60();
    view->scrollItemIntoView(item({30}));
    EXPECT_EQ(scroller(), nullptr);
    EXPECT_TRUE(view->scrollTargetItem.isEmpty());
    settle();
    EXPECT_GE(topOf(item({30})), 0);
}

TEST_F(TreeScrollToItemTest, AnItemInsideAnOpeningSubtreeIsScrolledToAfterTheAnimation) {
    view->setExpandAnim(true);
    src.fill(src.root(), 60);
    src.fill(src.root()->kids[2].get(), 40);
    view->setFocusScrollPadding(10);
    attach();
    QVVirtualTreeRow* parent = rowOf(item({2}));
    ASSERT_NE(parent, nullptr);
    parent->setExpanded(true, true);
    settle();
    ASSERT_FALSE(view->expandAnimations.empty());
    const ItemIndex wanted = item({2, 30});
    view->animateScrollToItem(wanted);
    EXPECT_TRUE(view->engine.pendingScrollItem.index() == wanted) << "left to the engine";
    EXPECT_EQ(scroller(), nullptr);
    for (int32_t i = 0; i < 600 && !view->expandAnimations.empty(); ++i) frame60();
    ASSERT_TRUE(view->expandAnimations.empty());
    settle();
    EXPECT_TRUE(view->engine.pendingScrollItem.isEmpty());
    const int32_t top = topOf(wanted);
    EXPECT_GE(top, 10);
    EXPECT_LE(top, 200 - 10 - 20);
}

TEST_F(TreeScrollToItemTest, AScrollThatAnExpandAnimationMeetsWaitsForIt) {
    view->setExpandAnim(true);
    src.fill(src.root(), 200);
    src.fill(src.root()->kids[3].get(), 10);
    view->setFocusScrollPadding(10);
    attach();
    const ItemIndex wanted = item({150});
    view->animateScrollToItem(wanted);
    frame60();
    ASSERT_TRUE(view->scrollToItemRunning());
    QVVirtualTreeRow* opening = rowOf(item({3}));
    ASSERT_NE(opening, nullptr);
    opening->setExpanded(true, true);
    settle();
    ASSERT_FALSE(view->expandAnimations.empty());
    EXPECT_FALSE(view->scrollToItemRunning()) << "stopped at the new range";
    EXPECT_EQ(scroller(), nullptr);
    EXPECT_TRUE(view->engine.pendingScrollItem.index() == wanted);
    for (int32_t i = 0; i < 600 && !view->expandAnimations.empty(); ++i) frame60();
    settle();
    EXPECT_EQ(topOf(wanted), 200 - 10 - 20);
}

enum class TakeOver { Drag, Wheel, Press };

class TreeScrollTakeOverTest : public TreeScrollToItemTest, public ::testing::WithParamInterface<TakeOver> {};

// The user's drag, wheel or press ends the scroll to the item: the target
// is released and no new scroll range aims the scroller back at it.
TEST_P(TreeScrollTakeOverTest, TheUsersInputTakesTheScrollOver) {
    build();
    const ItemIndex wanted = item({150});
    view->animateScrollToItem(wanted);
    const double end = aimedY();
    for (int32_t i = 0; i < 5; ++i) frame60();
    switch (GetParam()) {
    case TakeOver::Drag:
        scroller()->beginDrag();
        scroller()->dragBy({0, 40}, 2);
        scroller()->fling(0.8);
        break;
    case TakeOver::Wheel:
        move(150, 100);
        core.postWheel(main, 150, 100, 0, -4, 0);
        core.drainInputQueue();
        break;
    case TakeOver::Press:
        press(150, 100);
        release(150, 100);
        break;
    }
    EXPECT_FALSE(view->scrollToItemRunning());
    EXPECT_TRUE(view->scrollTargetItem.isEmpty());
    for (int32_t i = 0; i < 600 && scroller(); ++i) {
        frame60();
        EXPECT_TRUE(view->scrollTargetItem.isEmpty());
    }
    EXPECT_LT(scroll().y, int64_t(end) - 20) << "not pulled back to the item";
}

std::string takeOverName(const ::testing::TestParamInfo<TakeOver>& info) {
    const char* names[] = {"Drag", "Wheel", "Press"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Input, TreeScrollTakeOverTest,
                         ::testing::Values(TakeOver::Drag, TakeOver::Wheel, TakeOver::Press), takeOverName);

TEST_F(TreeScrollToItemTest, WithoutARangeOrAScrollerNothingMoves) {
    src.fill(src.root(), 5);
    attach();
    view->animateScrollToItem(item({4}));
    EXPECT_EQ(scroller(), nullptr) << "everything fits";
    EXPECT_TRUE(view->scrollTargetItem.isEmpty());
    src.resetAll(200);
    settle();
    ctx().kineticScrollPool = nullptr;
    view->animateScrollToItem(item({150}));
    EXPECT_TRUE(view->scrollTargetItem.isEmpty());
    EXPECT_EQ(scroll().y, 0);
    ctx().kineticScrollPool = &pool;
}

} // namespace
} // namespace qv::test
