// Containers whose subtree opens or closes: which rows the fills realise,
// where the container puts them and how much of them it shows, checked
// against numbers worked by hand on a manual animation clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/animation_manager.h"
#include "tree_engine_fixture.h"

namespace qv::test {
namespace {

using Mode = ExpandRevealMode;

class TreeRevealWindowTest : public AnimatedTreeTest {
protected:
    TreeRevealWindowTest() {
        view->setExpandAnim(true);
        view->setCacheExtents(40, 200);
    }
    // Six top-level rows of 20; item 2 has `kids` children of `kidHeight`.
    void build(int32_t kids, int32_t kidHeight = 20) {
        src.fill(src.root(), 6);
        src.fill(src.root()->kids[2].get(), kids);
        for (auto& k : src.root()->kids[2]->kids) k->value = kidHeight;
        attach();
    }
    void open(Mode mode) {
        view->setExpandRevealMode(mode);
        rowOf(item({2}))->setExpanded(true, true);
        settle();
        frame(0.0);
    }
    // Puts the run at a shown row count and lays out.
    void showRows(float rows) {
        nodeState().animatedRows = rows;
        view->requestAnimatedPass();
        settle();
    }
    ListviewTreeNodeState& nodeState() { return view->treeState.cursor(rowOf(item({2}))->node).data().data; }
    QVTreeViewContainer* kids() { return rowOf(item({2}))->childContainer; }
    TreeRowEngine& engine() { return view->engine; }
};

// ---- the drawer overlap ----

struct OverlapCase {
    const char* name;
    Mode mode;
    bool running;
    bool withoutRows;
    bool animatedRowsCleared;
    int32_t expected;
};

class TreeDrawerOverlapTest : public TreeRevealWindowTest,
                              public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(TreeDrawerOverlapTest, IsTheFirstRowsHeightWhileADrawerRuns) {
    const OverlapCase& c = GetParam();
    build(6, 30);
    open(c.mode);
    if (c.running) {
        showRows(3.0f);
    } else {
        frame(1.0);
        ASSERT_TRUE(view->expandAnimations.empty());
    }
    view->averageRowHeight = 22.4;
    if (c.withoutRows) kids()->releaseAllRows();
    const float saved = nodeState().animatedRows;
    if (c.animatedRowsCleared) nodeState().animatedRows = ListviewTreeNodeState::kNoAnimation;
    EXPECT_EQ(engine().drawerOverlap(kids()), c.expected);
    EXPECT_EQ(engine().isDrawerAnimating(kids()),
              c.running && c.mode == Mode::Drawer && !c.animatedRowsCleared);
    nodeState().animatedRows = saved;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreeDrawerOverlapTest,
    ::testing::Values(OverlapCase{"Settled", Mode::Drawer, false, false, false, 0},
                      OverlapCase{"TopFirst", Mode::TopFirst, true, false, false, 0},
                      OverlapCase{"Drawer", Mode::Drawer, true, false, false, 30},
                      OverlapCase{"DrawerWithoutRows", Mode::Drawer, true, true, false, 22},
                      OverlapCase{"TopFirstNoCount", Mode::TopFirst, true, false, true, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The trim below a drawer keeps the row that starts within one row of
// the line; a top-first run gives it back.
class TreeDrawerTrimTest : public TreeRevealWindowTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(TreeDrawerTrimTest, TheTrimBelowADrawerKeepsOneMoreRow) {
    const Mode mode = GetParam();
    build(6);
    open(mode);
    showRows(4.0f);
    QVTreeViewContainer* c = kids();
    ASSERT_GE(c->childCount(), 2);
    QVWidget* last = c->lastChild();
    // Without the overlap the line falls on the last row's top.
    const int32_t limit = last->getRect().y + c->origin - engine().passExtentBelow;
    const bool trimmed = engine().trimBelow(limit, c, rowOf(item({2})));
    EXPECT_EQ(trimmed, mode == Mode::TopFirst);
    EXPECT_EQ(c->lastChild() == last, mode == Mode::Drawer);
}

INSTANTIATE_TEST_SUITE_P(Modes, TreeDrawerTrimTest, ::testing::Values(Mode::Drawer, Mode::TopFirst));

// Laid out from a row inside a drawer that shows its subtree from the
// third child, the owner row keeps its own part shown above that row.
TEST_F(TreeRevealWindowTest, ADrawersOwnerStaysShownAboveItsFirstShownRow) {
    build(8);
    open(Mode::Drawer);
    showRows(5.75f);
    QVVirtualTreeRow* inner = rowOf(item({2, 3}));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(kids()->firstIndex, 2);
    const int32_t y = viewportY(rowOf(item({2})));
    ASSERT_TRUE(engine().layoutKeeping(inner, 0));
    QVVirtualTreeRow* owner = rowOf(item({2}));
    EXPECT_FALSE(owner->parked);
    EXPECT_EQ(viewportY(owner), y);
    EXPECT_EQ(viewportY(rowOf(item({2, 2}))), y + 20 - 5);
    EXPECT_EQ(kids()->revealLimit, 115);
}

// ---- placing an animating container ----

struct PlaceCase {
    const char* name;
    Mode mode;
    std::vector<int32_t> kidHeights;
    float shown;
    bool overshoot;
    int32_t firstIndex; // of the realised children
    int32_t revealLimit;
    int32_t origin;
};

class TreePlaceAnimatedTest : public TreeRevealWindowTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TreePlaceAnimatedTest, OriginAndRevealLimitFollowTheRun) {
    const PlaceCase& c = GetParam();
    build(int32_t(c.kidHeights.size()));
    for (size_t k = 0; k < c.kidHeights.size(); ++k) src.root()->kids[2]->kids[k]->value = c.kidHeights[k];
    open(c.mode);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    view->expandAnimations[0]->overshoot = c.overshoot;
    const int32_t y = viewportY(rowOf(item({2})));
    showRows(c.shown);
    EXPECT_EQ(kids()->firstIndex, c.firstIndex);
    EXPECT_EQ(kids()->revealLimit, c.revealLimit);
    EXPECT_EQ(kids()->origin, c.origin);
    // The container is as tall as it reveals; the next row follows it.
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + std::max(c.revealLimit, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TreePlaceAnimatedTest,
    ::testing::Values(
        // 2.25 rows hidden: from the third child, cut by round(0.25 x 24).
        PlaceCase{"DrawerPartlyHidden", Mode::Drawer, {24, 24, 24, 24, 24}, 2.75f, false, 2, 66, -6},
        // Half a row past the end: every row, pushed down by half a row.
        PlaceCase{"DrawerOvershoot", Mode::Drawer, {24, 24, 24, 24, 24}, 5.5f, true, 0, 132, 12},
        // 3.5 of 5 rows through the profile of rows 0 to 3.
        PlaceCase{"TopFirst", Mode::TopFirst, {24, 24, 24, 24, 24}, 3.5f, false, 0, 84, 0},
        // The profile counts each row's own height: 40 + half of 20.
        PlaceCase{"TopFirstTallFirstRow", Mode::TopFirst, {40, 20, 20, 20}, 1.5f, false, 0, 50, 0},
        // Half a row past the end adds half the first row's height.
        PlaceCase{"TopFirstOvershoot", Mode::TopFirst, {24, 24, 24, 24, 24}, 5.5f, true, 0, 132, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeRevealWindowTest, AContainerWithoutRowsRevealsNothingAndKeepsItsOrigin) {
    build(5);
    open(Mode::Drawer);
    showRows(2.0f);
    kids()->releaseAllRows();
    kids()->origin = -7;
    EXPECT_EQ(engine().placeAnimatedContainer(kids(), 100, FillRecord{}), -7);
    EXPECT_EQ(kids()->revealLimit, 0);
}

} // namespace
} // namespace qv::test
