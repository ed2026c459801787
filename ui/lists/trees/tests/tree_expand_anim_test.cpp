// Subtrees opening and closing under the view's expand animations, stepped
// frame by frame on a manual animation clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/animation_manager.h"
#include "tree_engine_fixture.h"
#include "ui/core/widget_event.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

class TreeExpandAnimTest : public AnimatedTreeTest {
protected:
    TreeExpandAnimTest() { view->setExpandAnim(true); }
    // Six top-level items; item 2 has `kids` children.
    void build(int32_t kids) {
        src.fill(src.root(), 6);
        src.fill(src.root()->kids[2].get(), kids);
        attach();
    }
    void toggle(bool open) {
        QVVirtualTreeRow* r = rowOf(item({2}));
        ASSERT_NE(r, nullptr);
        r->setExpanded(open, true);
        settle();
    }
    QVTreeViewContainer* kids() {
        QVVirtualTreeRow* r = rowOf(item({2}));
        return r ? r->childContainer : nullptr;
    }
    int32_t kidsHeight() { return kids() ? kids()->getRect().height : -1; }
    float shownRows() {
        QVVirtualTreeRow* r = rowOf(item({2}));
        return view->treeState.cursor(r->node).data().data.animatedRows;
    }
    // Item 2 with five children opening top-first, stepped to 3.75 shown
    // rows; answers the viewport y of item 2's row.
    int32_t openTopFirstPartWay() {
        view->setExpandRevealMode(ExpandRevealMode::TopFirst);
        build(5);
        const int32_t y = viewportY(rowOf(item({2})));
        toggle(true);
        frame(0.0);
        frame(0.0625);
        return y;
    }
};

enum class Off { Property, FlatMode, FromBottom, InstantScope };

class TreeExpandAnimOffTest : public TreeExpandAnimTest, public ::testing::WithParamInterface<Off> {};

TEST_P(TreeExpandAnimOffTest, ExpansionChangesTheRowsAtOnce) {
    build(3);
    switch (GetParam()) {
    case Off::Property:
        view->setExpandAnim(false);
        break;
    case Off::FlatMode:
        view->tree = 0;
        break;
    case Off::FromBottom:
        view->setLayoutFromBottom(true);
        break;
    case Off::InstantScope:
        break;
    }
    {
        InstantAnimationScope instant(GetParam() == Off::InstantScope);
        EXPECT_FALSE(view->isExpandAnimationEnabled());
        // Flat mode shows no subtrees at all.
        if (GetParam() == Off::FlatMode) return;
        toggle(true);
    }
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(kidsHeight(), 60);
    EXPECT_NE(rowOf(item({2, 2})), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeExpandAnimOffTest,
                         ::testing::Values(Off::Property, Off::FlatMode, Off::FromBottom, Off::InstantScope));

TEST_F(TreeExpandAnimTest, OpeningRevealsTheRowsOverTheRunAndKeepsTheRowInPlace) {
    build(5);
    const int32_t y = viewportY(rowOf(item({2})));
    toggle(true);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    TreeExpandAnim* a = view->expandAnimations[0];
    EXPECT_EQ(kidsHeight(), 0);
    // 5 rows of 20 in a 200 high view: size factor 0.5 of the 0.25 s default.
    frame(0.0);
    EXPECT_DOUBLE_EQ(a->duration(), 0.125);
    frame(0.0625);
    // EaseOutQuad at half time is 0.75: 3.75 rows of 20 pixels.
    EXPECT_FLOAT_EQ(shownRows(), 3.75f);
    EXPECT_EQ(kidsHeight(), 75);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + 75);
    EXPECT_EQ(viewportY(rowOf(item({2}))), y);
    frame(0.07);
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(kidsHeight(), 100);
    EXPECT_FALSE(kids()->animating);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 120);
    EXPECT_EQ(shownRows(), ListviewTreeNodeState::kNoAnimation);
}

TEST_F(TreeExpandAnimTest, AnOpeningSubtreePaintsClippedToWhatItShows) {
    build(5);
    toggle(true);
    frame(0.0);
    frame(0.0625);
    ASSERT_EQ(kidsHeight(), 75);
    auto clips = [&] {
        RecordingList rec;
        PaintProps props;
        root()->paintRoot(rec.list, props);
        int32_t n = 0;
        for (const std::vector<float>& c : rec.floatsOf(kOpClipRect, 4))
            n += c[0] == -192.0f && c[3] == float(kidsHeight());
        return n;
    };
    EXPECT_EQ(clips(), 1);
    frame(0.1);
    ASSERT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(clips(), 0);
}

TEST_F(TreeExpandAnimTest, ADrawerShowsTheSubtreesEndCutAtTheTop) {
    view->setExpandRevealMode(ExpandRevealMode::Drawer);
    build(5);
    const int32_t y = viewportY(rowOf(item({2})));
    toggle(true);
    // 2.25 of the 5 rows still hidden.
    view->treeState.cursor(rowOf(item({2}))->node).data().data.animatedRows = 2.75f;
    view->requestAnimatedPass();
    settle();
    EXPECT_EQ(rowOf(item({2, 0})), nullptr);
    EXPECT_EQ(rowOf(item({2, 1})), nullptr);
    ASSERT_NE(rowOf(item({2, 2})), nullptr);
    EXPECT_EQ(kids()->firstIndex, 2);
    EXPECT_EQ(kids()->origin, -5);
    EXPECT_EQ(kidsHeight(), 55);
    EXPECT_EQ(viewportY(rowOf(item({2, 2}))), y + 20 - 5);
    EXPECT_EQ(viewportY(rowOf(item({2, 4}))), y + 20 - 5 + 40);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + 55);
    // The run ends with every row shown from the first.
    frame(0.0);
    frame(0.2);
    ASSERT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(kids()->origin, 0);
    EXPECT_EQ(viewportY(rowOf(item({2, 0}))), y + 20);
}

TEST_F(TreeExpandAnimTest, ATopFirstRunRealisesOnlyTheRowsItReveals) {
    const int32_t y = openTopFirstPartWay();
    // 3.75 of 5 rows: the fifth is not realised, the rows after the
    // subtree follow what shows.
    ASSERT_EQ(kidsHeight(), 75);
    EXPECT_NE(rowOf(item({2, 3})), nullptr);
    EXPECT_EQ(rowOf(item({2, 4})), nullptr);
    EXPECT_EQ(kids()->origin, 0);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + 75);
    EXPECT_EQ(viewportY(rowOf(item({5}))), y + 20 + 75 + 40);
    frame(0.1);
    EXPECT_NE(rowOf(item({2, 4})), nullptr);
}

TEST_F(TreeExpandAnimTest, RowsInsertedIntoTheShownPartShowAtOnce) {
    const int32_t y = openTopFirstPartWay();
    ASSERT_FLOAT_EQ(shownRows(), 3.75f);
    // Two rows before the fourth: the shown block keeps its rows.
    src.insert(item({2}), {{1, 2}});
    EXPECT_FLOAT_EQ(shownRows(), 5.75f);
    // Rows after the shown part change nothing.
    src.insert(item({2}), {{7, 1}});
    EXPECT_FLOAT_EQ(shownRows(), 5.75f);
    settle();
    EXPECT_EQ(viewportY(rowOf(item({2, 3}))), y + 20 + 60);
    // The run picks up the new count at its next step and ends after it.
    frame(0.01);
    frame(0.2);
    ASSERT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(viewportY(rowOf(item({2, 6}))), y + 20 + 120);
}

TEST_F(TreeExpandAnimTest, CollapsingHalfwayReversesTheSameRunForTheRemainingTime) {
    build(5);
    toggle(true);
    TreeExpandAnim* a = view->expandAnimations[0];
    frame(0.0);
    frame(0.0625);
    toggle(false);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    EXPECT_EQ(view->expandAnimations[0], a);
    EXPECT_FALSE(a->expanding);
    EXPECT_DOUBLE_EQ(a->startProgress, 0.75);
    EXPECT_DOUBLE_EQ(a->duration(), 0.75 * 0.125);
    // The closing block stays shown and takes no pointer input.
    EXPECT_TRUE(kids()->animating);
    EXPECT_TRUE(kids()->flags & QVWidget::kIgnoreDirectInput);
    EXPECT_FALSE(rowOf(item({2}))->expanded);
    frame(0.05);
    EXPECT_GT(kidsHeight(), 0);
    EXPECT_LT(kidsHeight(), 75);
    frame(0.05);
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_FALSE(view->treeState.isExpanded(item({2})));
    EXPECT_EQ(rowOf(item({2, 0})), nullptr);
    EXPECT_EQ(kids()->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(viewportY(rowOf(item({3}))), viewportY(rowOf(item({2}))) + 20);
}

// Without a cap a closing block shrinks at a steady pixel speed, whatever
// the heights of its rows: four rows of 10 pixels and one of 60, run on a
// linear easing in ten equal steps, lose 10 pixels a step.
class TreeExpandPixelTest : public TreeExpandAnimTest,
                            public ::testing::WithParamInterface<ExpandRevealMode> {};

TEST_P(TreeExpandPixelTest, AnUncappedBlockMovesAtASteadyPixelSpeed) {
    view->setExpandRevealMode(GetParam());
    view->setExpandAnimEasing(jx::Easing::Linear);
    view->setExpandAnimMaxHeight(0);
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 5);
    for (int32_t k = 0; k < 5; ++k) src.root()->kids[2]->kids[size_t(k)]->value = k == 4 ? 60 : 10;
    attach();
    rowOf(item({2}))->setExpanded(true, false);
    settle();
    ASSERT_EQ(kidsHeight(), 100);
    toggle(false);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    TreeExpandAnim* a = view->expandAnimations[0];
    frame(0.0);
    const double step = a->duration() / 10;
    ASSERT_GT(step, 0);
    for (int32_t i = 1; i < 10; ++i) {
        frame(step);
        ASSERT_EQ(view->expandAnimations.size(), 1u) << "step " << i;
        EXPECT_NEAR(kidsHeight(), 100 - 10 * i, 1) << "step " << i;
    }
    frame(2 * step);
    EXPECT_TRUE(view->expandAnimations.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeExpandPixelTest,
                         ::testing::Values(ExpandRevealMode::TopFirst, ExpandRevealMode::Drawer));

TEST_F(TreeExpandAnimTest, TallSubtreesMoveOnlyTheCappedRows) {
    view->setRect({0, 0, 300, 300});
    build(500);
    toggle(true);
    TreeExpandAnim* a = view->expandAnimations[0];
    // fit = floor(2 x 300 / 20) = 30.
    EXPECT_DOUBLE_EQ(a->rowCap, 30);
    EXPECT_DOUBLE_EQ(a->targetRows(), 30);
    frame(0.0);
    frame(0.125);
    EXPECT_FLOAT_EQ(shownRows(), 22.5f);
    frame(0.2);
    ASSERT_TRUE(view->expandAnimations.empty());
    EXPECT_FALSE(kids()->animating);
    EXPECT_NE(rowOf(item({2, 10})), nullptr);
    // Closing drops to the 30 capped rows at once and moves those. The
    // container is only realised down to the band below the viewport, so
    // its height is not the 600 px of all 30 rows; what is checked is what
    // the viewport shows: on every frame the row keeps its place, only the
    // capped rows are realised, every one of them that reaches into the
    // visible part of the container is there at its drawer place (the
    // subtree's last rows stay, its first ones slide out at the top), and
    // once the block is shorter than the view, item 3 follows its bottom.
    toggle(false);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    EXPECT_FLOAT_EQ(shownRows(), 30.0f);
    EXPECT_GE(60 + kidsHeight(), 300);
    EXPECT_LE(kidsHeight(), 600);
    frame(0.0);
    float before = 31;
    for (int32_t f = 0; !view->expandAnimations.empty(); ++f) {
        ASSERT_LT(f, 20);
        const float shown = shownRows();
        EXPECT_LT(shown, before) << f;
        before = shown;
        EXPECT_EQ(viewportY(rowOf(item({2}))), 40) << f;
        const int32_t bottom = 60 + kidsHeight();
        if (20 * shown < 240)
            EXPECT_NEAR(kidsHeight(), 20 * shown, 1) << f;
        else
            EXPECT_GE(bottom, 300) << f;
        for (int32_t j = 0; j < 500; ++j) {
            QVVirtualTreeRow* r = rowOf(item({2, j}));
            if (j >= 30) {
                EXPECT_EQ(r, nullptr) << f << " row " << j;
                continue;
            }
            const double y = 60 + 20 * (j - (30 - shown));
            if (y + 20 <= 60 || y >= std::min(bottom, 300)) continue;
            ASSERT_NE(r, nullptr) << f << " row " << j;
            EXPECT_NEAR(viewportY(r), y, 1) << f << " row " << j;
        }
        if (bottom < 300) {
            ASSERT_NE(rowOf(item({3})), nullptr) << f;
            EXPECT_EQ(viewportY(rowOf(item({3}))), bottom) << f;
        }
        frame(0.03);
    }
    EXPECT_EQ(kids()->getVisibility(), QVWidget::kGone);
    EXPECT_EQ(viewportY(rowOf(item({3}))), 60);
}

TEST_F(TreeExpandAnimTest, TheOpeningRowStaysPutAndTheScrollFollowsIt) {
    src.fill(src.root(), 60);
    src.fill(src.root()->kids[25].get(), 10);
    attach();
    scrollTo(400);
    QVVirtualTreeRow* r = rowOf(item({25}));
    ASSERT_NE(r, nullptr);
    const int32_t y = viewportY(r);
    ASSERT_EQ(y, 100);
    r->setExpanded(true, true);
    settle();
    EXPECT_EQ(view->engine.anchorItem.index(), item({25}));
    frame(0.0);
    for (int32_t i = 0; i < 4; ++i) {
        frame(0.03);
        EXPECT_EQ(viewportY(rowOf(item({25}))), y) << i;
        EXPECT_EQ(scroll().y, 400) << i;
    }
    // The user scrolls during the run: the kept row moves with the rows.
    scrollTo(420);
    EXPECT_EQ(viewportY(rowOf(item({25}))), y - 20);
    frame(0.2);
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_TRUE(view->engine.anchorItem.isEmpty());
    EXPECT_EQ(viewportY(rowOf(item({25}))), y - 20);
    EXPECT_EQ(viewportY(rowOf(item({25, 3}))), y - 20 + 80);
    EXPECT_EQ(scroll().y, 420);
}

TEST_F(TreeExpandAnimTest, ScrollingToARowOfAnOpeningSubtreeWaitsForTheRunsEnd) {
    src.fill(src.root(), 30);
    src.fill(src.root()->kids[5].get(), 20);
    attach();
    rowOf(item({5}))->setExpanded(true, true);
    frame(0.0);
    frame(0.05);
    view->scrollItemIntoView(item({5, 15}));
    settle();
    EXPECT_EQ(view->engine.pendingScrollItem.index(), item({5, 15}));
    EXPECT_EQ(scroll().y, 0);
    frame(0.3);
    ASSERT_TRUE(view->expandAnimations.empty());
    settle();
    EXPECT_TRUE(view->engine.pendingScrollItem.isEmpty());
    QVVirtualTreeRow* r = rowOf(item({5, 15}));
    ASSERT_NE(r, nullptr);
    // Brought in at the bottom edge: 21 rows above it in a 200 high view.
    EXPECT_EQ(viewportY(r), 180);
    EXPECT_EQ(scroll().y, 21 * 20 + 20 - 200);
}

struct SpanCase {
    ExpandRevealMode mode;
    double start, length;
};

void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << revealModeName(c.mode) << ", start " << c.start << ", length " << c.length;
}

class TreeExpandSpanTest : public TreeExpandAnimTest, public ::testing::WithParamInterface<SpanCase> {};

// The item at visible index 10 opens a 40 row subtree, 12.5 rows shown.
TEST_P(TreeExpandSpanTest, TheUnshownRowsFormOneCollapseSpan) {
    view->setExpandAnimMaxHeight(0);
    view->setExpandRevealMode(GetParam().mode);
    src.fill(src.root(), 20);
    src.fill(src.root()->kids[10].get(), 40);
    attach();
    scrollTo(100);
    rowOf(item({10}))->setExpanded(true, true);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    view->treeState.cursor(rowOf(item({10}))->node).data().data.animatedRows = 12.5f;
    view->averageRowHeight = 20;
    view->engine.spansDirty = 1;
    TreeRowEngine& e = view->engine;
    EXPECT_DOUBLE_EQ(e.estimatedRowPosition(item({11})), 51 - 27.5);
    ASSERT_EQ(e.collapseSpans.size(), 1u);
    EXPECT_DOUBLE_EQ(e.collapseSpans[0].start, GetParam().start);
    EXPECT_DOUBLE_EQ(e.collapseSpans[0].length, GetParam().length);
    EXPECT_DOUBLE_EQ(e.estimatedRowCount(), 60 - 27.5);
    EXPECT_DOUBLE_EQ(e.estimatedRowPosition(item({10, 0})), 11);
    EXPECT_DOUBLE_EQ(e.estimatedRowPosition(item({10, 39})),
                     GetParam().mode == ExpandRevealMode::TopFirst ? 23.5 : 22.5);
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeExpandSpanTest,
                         ::testing::Values(SpanCase{ExpandRevealMode::TopFirst, 23.5, 27.5},
                                           SpanCase{ExpandRevealMode::Drawer, 11, 27.5}));

TEST_F(TreeExpandAnimTest, MaxHeightZeroRemovesTheCap) {
    view->setRect({0, 0, 300, 300});
    view->setExpandAnimMaxHeight(0);
    build(500);
    toggle(true);
    EXPECT_DOUBLE_EQ(view->expandAnimations[0]->rowCap, 0);
    EXPECT_DOUBLE_EQ(view->expandAnimations[0]->targetRows(), 500);
}

TEST_F(TreeExpandAnimTest, AFullListEvictsAnOpeningRunForANewOne) {
    src.fill(src.root(), 17);
    for (int32_t i = 0; i < 17; ++i) src.fill(src.root()->kids[size_t(i)].get(), 2);
    view->setRect({0, 0, 300, 600});
    attach();
    for (int32_t i = 0; i < 17; ++i) {
        QVVirtualTreeRow* r = rowOf(item({i}));
        ASSERT_NE(r, nullptr) << i;
        r->setExpanded(true, true);
    }
    ASSERT_EQ(view->expandAnimations.size(), 16u);
    EXPECT_EQ(view->findExpandAnimation(item({0})), nullptr);
    EXPECT_NE(view->findExpandAnimation(item({16})), nullptr);
    // The evicted run was finished: its rows are all shown.
    settle();
    EXPECT_EQ(rowOf(item({0}))->childContainer->getRect().height, 40);
}

TEST_F(TreeExpandAnimTest, SixteenClosingAncestorsLeaveTheNextExpansionUnanimated) {
    // A chain of 17 items, each holding the next and a leaf; the last holds
    // two leaves. Every run of a full list closes an ancestor of the last
    // item, so none can give way: it opens at once.
    using Node = qv::testing::TestTreeSource::Node;
    std::vector<Node*> chain;
    Node* n = src.root();
    for (int32_t k = 0; k < 17; ++k) {
        src.fill(n, k == 0 ? 1 : 2);
        n = n->kids[0].get();
        chain.push_back(n);
    }
    src.fill(n, 2);
    view->setRect({0, 0, 300, 800});
    attach();
    auto rowAt = [&](int32_t k) { return rowOf(src.indexOf(chain[size_t(k)])); };
    view->setExpandAnim(false);
    for (int32_t k = 0; k < 16; ++k) {
        ASSERT_NE(rowAt(k), nullptr) << k;
        rowAt(k)->setExpanded(true, true);
        settle();
    }
    view->setExpandAnim(true);
    for (int32_t k = 15; k >= 0; --k) {
        ASSERT_NE(rowAt(k), nullptr) << k;
        rowAt(k)->setExpanded(false, true);
        settle();
    }
    ASSERT_EQ(view->expandAnimations.size(), 16u);
    QVVirtualTreeRow* last = rowAt(16);
    ASSERT_NE(last, nullptr);
    last->setExpanded(true, true);
    settle();
    EXPECT_EQ(view->expandAnimations.size(), 16u);
    const ItemIndex lastItem = src.indexOf(chain[16]);
    EXPECT_EQ(view->findExpandAnimation(lastItem), nullptr);
    EXPECT_TRUE(view->treeState.isExpanded(lastItem));
    EXPECT_EQ(view->treeState.subtreeRowCount(lastItem), 2);
    // Opening the ancestors again without animation cancels their runs and
    // shows the last item's rows whole, with nothing left to move.
    view->setExpandAnim(false);
    for (int32_t k = 0; k < 16; ++k) {
        ASSERT_NE(rowAt(k), nullptr) << k;
        rowAt(k)->setExpanded(true, true);
        settle();
    }
    EXPECT_TRUE(view->expandAnimations.empty());
    ASSERT_NE(rowAt(16), nullptr);
    ASSERT_NE(rowAt(16)->childContainer, nullptr);
    EXPECT_FALSE(rowAt(16)->childContainer->animating);
    EXPECT_EQ(rowAt(16)->childContainer->getRect().height, 40);
}

TEST_F(TreeExpandAnimTest, ExpandingWithoutAnimationCancelsTheRun) {
    build(5);
    toggle(true);
    frame(0.0);
    frame(0.03);
    view->setExpandAnim(false);
    toggle(false);
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(kids()->getVisibility(), QVWidget::kGone);
    EXPECT_FALSE(kids()->animating);
    frame(0.5);
}

// A closing run cancelled by an expansion without animation: the queued
// collapse does not undo the expansion, and the rows measure again at the
// next pass, the subtree wholly shown.
TEST_F(TreeExpandAnimTest, ExpandingAClosingSubtreeWithoutAnimationShowsItWhole) {
    build(5);
    rowOf(item({2}))->setExpanded(true, false);
    settle();
    const int32_t y = viewportY(rowOf(item({2})));
    toggle(false);
    frame(0.0);
    frame(0.03);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    ASSERT_LT(kidsHeight(), 100);
    view->setExpandAnim(false);
    rowOf(item({2}))->setExpanded(true, true);
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(view->engine.collapsedItems.size(), 1u);
    EXPECT_TRUE(view->engine.passPending());
    settle();
    EXPECT_TRUE(view->engine.collapsedItems.empty());
    EXPECT_TRUE(view->treeState.isExpanded(item({2})));
    EXPECT_EQ(kidsHeight(), 100);
    EXPECT_FALSE(kids()->animating);
    EXPECT_EQ(viewportY(rowOf(item({2, 4}))), y + 100);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 120);
    frame(0.5);
    EXPECT_TRUE(view->treeState.isExpanded(item({2})));
}

TEST_F(TreeExpandAnimTest, ChildrenArrivingDuringTheOpeningExtendTheRun) {
    build(5);
    toggle(true);
    frame(0.0);
    frame(0.03);
    float last = shownRows();
    EXPECT_GT(last, 0.0f);
    src.insert(item({2}), {{0, 3}});
    // The re-planned run goes on in the frame that notices the new rows.
    frame(0.01);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    EXPECT_GT(shownRows(), last);
    last = shownRows();
    for (int32_t i = 0; i < 20 && !view->expandAnimations.empty(); ++i) {
        frame(0.01);
        if (view->expandAnimations.empty()) break;
        EXPECT_GE(shownRows(), last) << i;
        last = shownRows();
    }
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(viewportY(rowOf(item({2, 6}))), viewportY(rowOf(item({2}))) + 20 + 6 * 20);
}

// A run's cached visible index follows every change of structure above
// its item: rows inserted or removed before it, an item above it opened.
TEST_F(TreeExpandAnimTest, ARunsVisibleIndexFollowsTheRowsAboveIt) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 5);
    src.fill(src.root()->kids[0].get(), 3);
    attach();
    view->setExpandAnimDuration(100);
    toggle(true);
    frame(0.0);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    TreeExpandAnim* a = view->expandAnimations[0];
    EXPECT_EQ(view->expandAnimationIndex(a), 2);
    src.insert(view->rootItem(), {{1, 2}});
    EXPECT_EQ(view->expandAnimationIndex(a), 4) << "at the notification, before the pass";
    settle();
    rowOf(item({0}))->setExpanded(true, false);
    EXPECT_EQ(view->expandAnimationIndex(a), 7);
    src.remove(view->rootItem(), {{1, 1}});
    EXPECT_EQ(view->expandAnimationIndex(a), 6);
    settle();
    EXPECT_EQ(view->expandAnimationIndex(a), 6);
}

TEST_F(TreeExpandAnimTest, RemovingEveryChildStopsTheRun) {
    build(5);
    toggle(true);
    frame(0.0);
    frame(0.03);
    src.remove(item({2}), {{0, 4}});
    settle();
    frame(0.01);
    EXPECT_TRUE(view->expandAnimations.empty());
    frame(0.5);
}

TEST_F(TreeExpandAnimTest, DestroyingTheViewMidRunLeavesNothingRunning) {
    build(5);
    toggle(true);
    frame(0.0);
    frame(0.03);
    EXPECT_EQ(manager.runningCount(), 1);
    view->setSource(nullptr);
    panel->deleteAllChildren();
    view = nullptr;
    EXPECT_EQ(manager.runningCount(), 0);
    animClock += 0.5;
    manager.update();
}

// A pinned header that is closed stays at the viewport y it was pinned at,
// with a collapse run (once the run ends) and without one (at once).
class TreePinnedCollapseTest : public TreeExpandAnimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TreePinnedCollapseTest, APinnedHeaderClosedEndsWhereItWasPinned) {
    const bool animated = GetParam();
    view->setExpandAnim(animated);
    src.fill(src.root(), 30);
    src.fill(src.root()->kids[3].get(), 30);
    view->setRect({0, 0, 300, 200});
    attach();
    rowOf(item({3}))->setExpanded(true, false);
    settle();
    // The viewport top lies 10 pixels into item 3's row: its header is
    // pinned at the top, 10 pixels down its row.
    {
        InstantAnimationScope instant;
        scrollTo(3 * 20 + 10);
    }
    QVVirtualTreeRow* header = rowOf(item({3}));
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->pinned);
    ASSERT_EQ(view->stickyRows.size(), 1u);
    const int32_t pinnedAt = view->stickyRows[0].y;
    ASSERT_NE(pinnedAt, header->pinnedOffset);
    view->collapseRow(header);
    settle();
    if (animated) {
        TreeExpandAnim* a = view->findExpandAnimation(item({3}));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->keepAnchor);
        for (int32_t i = 0; i < 40 && !view->expandAnimations.empty(); ++i) frame(0.02);
    }
    ASSERT_TRUE(view->expandAnimations.empty());
    header = rowOf(item({3}));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(header->pinned);
    EXPECT_EQ(viewportY(header), pinnedAt);
}

INSTANTIATE_TEST_SUITE_P(Runs, TreePinnedCollapseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Animated" : "AtOnce");
                         });

// A jump far down while a subtree closes places the row whose estimated
// position (the closing rows left out) lies at the scroll position.
TEST_F(TreeExpandAnimTest, AJumpWhileASubtreeClosesLandsOnTheEstimatedRow) {
    view->setExpandRevealMode(ExpandRevealMode::TopFirst);
    src.fill(src.root(), 100);
    src.fill(src.root()->kids[5].get(), 40);
    attach();
    rowOf(item({5}))->setExpanded(true, false);
    settle();
    rowOf(item({5}))->setExpanded(false, true);
    settle();
    frame(0.0);
    frame(0.05);
    ASSERT_NE(view->findExpandAnimation(item({5})), nullptr);
    ASSERT_DOUBLE_EQ(view->averageRowHeight, 20.0);
    scrollTo(1200);
    ASSERT_NE(view->findExpandAnimation(item({5})), nullptr);
    QVVirtualTreeRow* atTop = nullptr;
    for (QVVirtualTreeRow* r : TreeEngineTest::shownRows())
        if (viewportY(r) <= 0 && viewportY(r) + r->ownHeight() > 0) atTop = r;
    ASSERT_NE(atTop, nullptr);
    const double e = view->engine.estimatedRowPosition(atTop->item);
    EXPECT_LE(e, 60.0);
    EXPECT_GT(e + 1.0, 60.0);
}

// A pinned header whose subtree closes animated stays pinned while its
// children are still shown.
TEST_F(TreeExpandAnimTest, AHeaderClosingAnimatedStaysPinnedWhileItsChildrenShow) {
    src.fill(src.root(), 30);
    src.fill(src.root()->kids[3].get(), 30);
    attach();
    rowOf(item({3}))->setExpanded(true, false);
    settle();
    {
        InstantAnimationScope instant;
        scrollTo(3 * 20 + 100);
    }
    QVVirtualTreeRow* header = rowOf(item({3}));
    ASSERT_TRUE(header && header->pinned);
    header->setExpanded(false, true);
    settle();
    frame(0.0);
    frame(0.02);
    ASSERT_NE(view->findExpandAnimation(item({3})), nullptr);
    ASSERT_FALSE(header->expanded);
    ASSERT_TRUE(header->childContainer && header->childContainer->animating);
    EXPECT_TRUE(header->pinned);
    ASSERT_FALSE(view->stickyRows.empty());
    EXPECT_EQ(view->stickyRows[0].row.get(), header);
}

// PageDown from a row inside the last subtree while it closes: nothing
// follows the closing subtree, so the closing item becomes current.
TEST_F(TreeExpandAnimTest, PageDownIntoAClosingLastSubtreeLandsOnItsItem) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[5].get(), 5);
    attach();
    rowOf(item({5}))->setExpanded(true, false);
    settle();
    view->selectItem(item({0}), SelectReason::Click);
    rowOf(item({5}))->setExpanded(false, true);
    settle();
    frame(0.0);
    ASSERT_NE(view->findExpandAnimation(item({5})), nullptr);
    WidgetEvent e(kEventKeyDown);
    e.target = view;
    e.key = key::kPgDn;
    EXPECT_TRUE(view->onKey(e));
    EXPECT_EQ(view->currentItem(), item({5}));
}

// Items that open by default and are met inside an opening subtree wait
// for the run: a drawer opens them at once and its shown part takes their
// rows, a top-first run opens them animated.
class TreeDefaultOpenTest : public TreeExpandAnimTest,
                            public ::testing::WithParamInterface<ExpandRevealMode> {
protected:
    // Item 2 has 5 children; the fourth opens by default and has 3 of its own.
    void buildDefaultOpen() {
        view->setExpandRevealMode(GetParam());
        view->setRect({0, 0, 300, 400});
        src.fill(src.root(), 6);
        src.fill(src.root()->kids[2].get(), 5);
        src.root()->kids[2]->kids[3]->flags = 0x200;
        src.fill(src.root()->kids[2]->kids[3].get(), 3);
        attach();
    }
    bool queued(const ItemIndex& i) {
        for (const ItemRef& r : view->pendingExpansions)
            if (r.index() == i) return true;
        return false;
    }
};

TEST_P(TreeDefaultOpenTest, AnItemOpeningByDefaultWaitsForTheRunsStep) {
    buildDefaultOpen();
    const ItemIndex inner = item({2, 3});
    const bool drawer = GetParam() == ExpandRevealMode::Drawer;
    toggle(true);
    frame(0.0);
    // 2.69 of 5 rows show: a drawer reveals the inner item below its first
    // shown row. Step until the inner item's row is realised inside the running block.
    frame(0.04);
    for (int32_t i = 0; i < 20 && !rowOf(inner); ++i) frame(0.01);
    QVVirtualTreeRow* r = rowOf(inner);
    ASSERT_NE(r, nullptr);
    TreeExpandAnim* outer = view->findExpandAnimation(item({2}));
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(queued(inner));
    EXPECT_FALSE(r->expanded);
    EXPECT_TRUE(view->treeState.findNode(inner).isNull());
    const float before = shownRows();
    frame(0.005);
    EXPECT_FALSE(queued(inner));
    EXPECT_TRUE(view->treeState.isExpanded(inner));
    EXPECT_EQ(view->findExpandAnimation(inner) != nullptr, !drawer);
    if (drawer) {
        // The drawer's shown part took the three new rows in that step,
        // and the run, re-planned for them, went on by the step's time.
        EXPECT_GE(shownRows(), before + 3.0f);
        EXPECT_LT(shownRows(), view->treeState.subtreeRowCount(item({2})));
    }
    for (int32_t i = 0; i < 60 && !view->expandAnimations.empty(); ++i) frame(0.02);
    ASSERT_TRUE(view->expandAnimations.empty());
    EXPECT_EQ(kidsHeight(), 160);
    EXPECT_NE(rowOf(item({2, 3, 2})), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeDefaultOpenTest,
                         ::testing::Values(ExpandRevealMode::Drawer, ExpandRevealMode::TopFirst));

TEST_F(TreeExpandAnimTest, AQueuedItemWithoutARowOpensInTheStateAtTheNextPass) {
    src.fill(src.root(), 40);
    src.fill(src.root()->kids[39].get(), 2);
    attach();
    const ItemIndex far = item({39});
    ASSERT_EQ(rowOf(far), nullptr);
    view->queuePendingExpansion(far);
    view->queuePendingExpansion(far);
    ASSERT_EQ(view->pendingExpansions.size(), 1u);
    const int32_t generation = view->structureGeneration;
    view->noteStructureChange();
    settle();
    EXPECT_TRUE(view->pendingExpansions.empty());
    EXPECT_TRUE(view->treeState.isExpanded(far));
    EXPECT_EQ(view->structureGeneration, generation + 2);
}

TEST_F(TreeExpandAnimTest, ARunWhoseRowWasReleasedEndsAtThePassAndKeepsTheScroll) {
    src.fill(src.root(), 200);
    src.fill(src.root()->kids[2].get(), 5);
    attach();
    toggle(true);
    frame(0.0);
    frame(0.03);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    scrollTo(2000);
    ASSERT_EQ(rowOf(item({2})), nullptr);
    QVVirtualTreeRow* first = view->firstVisibleRow();
    ASSERT_NE(first, nullptr);
    const ItemIndex shown = first->item;
    const int32_t y = viewportY(first);
    view->requestAnimatedPass();
    settle();
    EXPECT_TRUE(view->expandAnimations.empty());
    EXPECT_TRUE(view->treeState.isExpanded(item({2})));
    EXPECT_EQ(view->treeState.cursor(view->treeState.findNode(item({2})).handle).data().data.animatedRows,
              ListviewTreeNodeState::kNoAnimation);
    QVVirtualTreeRow* again = rowOf(shown);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(viewportY(again), y);
}

// A run ended while its block lies wholly above the viewport: the block
// takes its final height at once and the rows on screen keep their place.
class TreeOffScreenEndTest : public TreeExpandAnimTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TreeOffScreenEndTest, TheFirstVisibleRowKeepsItsPlace) {
    const bool cancel = GetParam();
    src.fill(src.root(), 60);
    src.fill(src.root()->kids[5].get(), 10);
    view->setCacheExtents(600, 600);
    attach();
    rowOf(item({5}))->setExpanded(true, false);
    settle();
    scrollTo(600);
    QVVirtualTreeRow* r = rowOf(item({5}));
    ASSERT_NE(r, nullptr);
    r->setExpanded(true, true);
    ASSERT_TRUE(view->expandAnimations.empty());
    r->setExpanded(false, true);
    settle();
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    frame(0.0);
    frame(0.05);
    ASSERT_FALSE(view->expandAnimations.empty());
    // The closing block lies above the viewport.
    ASSERT_LT(viewportY(r) + r->getRect().height, 0);
    QVVirtualTreeRow* first = view->firstVisibleRow();
    ASSERT_NE(first, nullptr);
    const ItemIndex shown = first->item;
    const int32_t y = viewportY(first);
    if (cancel)
        r->setExpanded(true, false);
    else
        frame(0.3);
    ASSERT_TRUE(view->expandAnimations.empty());
    settle();
    QVVirtualTreeRow* again = rowOf(shown);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(viewportY(again), y);
}

INSTANTIATE_TEST_SUITE_P(Ends, TreeOffScreenEndTest, ::testing::Bool());

class TreePendingExpandTest : public TreeExpandAnimTest, public ::testing::WithParamInterface<double> {};

TEST_P(TreePendingExpandTest, ChildrenArrivingInsideTheWindowAnimateOpen) {
    src.fill(src.root(), 4);
    src.root()->kids[1]->flags = 0x100;
    attach();
    QVVirtualTreeRow* r = rowOf(item({1}));
    ASSERT_NE(r, nullptr);
    r->setExpanded(true, true);
    settle();
    EXPECT_TRUE(view->expandAnimations.empty());
    runUntil(clock.now + GetParam());
    src.insert(item({1}), {{0, 3}});
    settle();
    const bool inWindow = GetParam() < 0.3;
    EXPECT_EQ(view->findExpandAnimation(item({1})) != nullptr, inWindow);
    EXPECT_FALSE(view->pendingExpandItem.index().isValid());
}

INSTANTIATE_TEST_SUITE_P(Delays, TreePendingExpandTest, ::testing::Values(0.2, 0.4, 0.5));

} // namespace
} // namespace qv::test
