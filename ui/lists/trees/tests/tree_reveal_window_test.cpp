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

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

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

// ---- the animated window ----

// 50 children of 20 in a 200 high view: the cap lets 20 rows move. With
// 4.25 of them shown the drawer shows indices 18 to 22, the first cut by
// round(0.75 x 20); nothing past the twentieth child is realised.
TEST_F(TreeRevealWindowTest, ACappedDrawerRealisesOnlyTheEndOfItsMovingRows) {
    build(50);
    open(Mode::Drawer);
    ASSERT_EQ(view->expandAnimations[0]->rowCap, 20.0);
    const int32_t y = viewportY(rowOf(item({2})));
    showRows(4.25f);
    const AnimatedWindow w = engine().animatedWindow(kids());
    EXPECT_EQ(w.firstAllowed, 18);
    EXPECT_EQ(w.lastAllowed, 22);
    EXPECT_EQ(kids()->firstIndex, 15);
    EXPECT_EQ(kids()->lastIndex, 19);
    EXPECT_EQ(kids()->revealLimit, 85);
    EXPECT_EQ(kids()->origin, -15);
    EXPECT_EQ(viewportY(rowOf(item({2, 15}))), y + 20 - 15);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + 85);
}

// Filled upward from its end, a container whose top-first run shows two of
// its six children starts at the window's last child: the rows the run
// has not revealed yet are not realised (and those realised are given
// back).
TEST_F(TreeRevealWindowTest, AnUpwardFillStartsAtTheWindowsLastRow) {
    build(6);
    open(Mode::TopFirst);
    showRows(2.0f);
    const AnimatedWindow w = engine().animatedWindow(kids());
    ASSERT_TRUE(w.hasLast());
    EXPECT_EQ(w.lastAllowed, 4) << "children 0 and 1 at visible indices 3 and 4";
    engine().fillUpward({-400, 0}, kids(), nullptr, nullptr);
    std::vector<int32_t> rows;
    for (QVWidget* r = kids()->firstChild(); r; r = r->nextSibling())
        rows.push_back(static_cast<QVVirtualTreeRow*>(r)->item.row);
    EXPECT_EQ(rows, (std::vector<int32_t>{0, 1}));
}

// Child 0 of item 2 is open with three children, so the run covers seven
// rows: 3 (child 0), 4 to 6 (its children), 7 to 9 (children 1 to 3).
class TreeNestedWindowTest : public TreeRevealWindowTest {
protected:
    void buildNested() {
        build(4);
        src.fill(src.root()->kids[2]->kids[0].get(), 3);
        view->treeState.setExpanded(item({2, 0}), true);
        view->noteStructureChange();
        settle();
        ASSERT_EQ(view->treeState.subtreeRowCount(item({2})), 7);
    }
    QVTreeViewContainer* grandKids() { return rowOf(item({2, 0}))->childContainer; }
};

// 2.5 of 7 rows hidden: the window starts at index 5 inside child 0's
// children, which are limited by it too; child 0's own part is parked.
TEST_F(TreeNestedWindowTest, ADrawerLimitsTheContainersInsideIt) {
    buildNested();
    open(Mode::Drawer);
    const int32_t y = viewportY(rowOf(item({2})));
    showRows(4.5f);
    ASSERT_NE(grandKids(), nullptr);
    EXPECT_EQ(engine().animatedWindow(grandKids()).firstAllowed, 5);
    EXPECT_TRUE(rowOf(item({2, 0}))->parked);
    EXPECT_EQ(rowOf(item({2, 0, 0})), nullptr);
    EXPECT_EQ(grandKids()->firstIndex, 1);
    EXPECT_EQ(kids()->origin, -10);
    EXPECT_EQ(kids()->revealLimit, 90);
    EXPECT_EQ(viewportY(rowOf(item({2, 0, 1}))), y + 20 - 10);
    EXPECT_EQ(viewportY(rowOf(item({2, 1}))), y + 20 - 10 + 40);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + 90);
}

// 2.5 rows shown from the top: up to index 5, the second grandchild.
TEST_F(TreeNestedWindowTest, ATopFirstRunLimitsTheContainersInsideIt) {
    buildNested();
    open(Mode::TopFirst);
    const int32_t y = viewportY(rowOf(item({2})));
    showRows(2.5f);
    EXPECT_EQ(engine().animatedWindow(grandKids()).lastAllowed, 5);
    EXPECT_NE(rowOf(item({2, 0, 1})), nullptr);
    EXPECT_EQ(rowOf(item({2, 0, 2})), nullptr);
    EXPECT_EQ(rowOf(item({2, 1})), nullptr);
    EXPECT_EQ(kids()->revealLimit, 50);
    EXPECT_EQ(viewportY(rowOf(item({3}))), y + 20 + 50);
}

// A nested drawer opening inside a slow outer one: on every frame both
// containers are as tall as they reveal, so the outer rows around the
// nested block keep their height.
TEST_F(TreeRevealWindowTest, NestedRunsAreAsTallAsTheyRevealOnEveryFrame) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 4);
    src.fill(src.root()->kids[2]->kids[3].get(), 4);
    view->setExpandRevealMode(Mode::Drawer);
    attach();
    view->setExpandAnimDuration(1000);
    rowOf(item({2}))->setExpanded(true, true);
    settle();
    frame(0);
    frame(100);
    view->setExpandAnimDuration(0.1);
    rowOf(item({2, 3}))->setExpanded(true, true);
    settle();
    view->setExpandAnimDuration(1000);
    QVTreeViewContainer* outer = kids();
    QVTreeViewContainer* inner = rowOf(item({2, 3}))->childContainer;
    frame(0.01);
    const int32_t around = outer->getRect().height - inner->getRect().height;
    int32_t frames = 0;
    for (; frames < 12; ++frames) {
        frame(0.01);
        if (view->expandAnimations.size() != 2) break;
        const int32_t i = frames;
        EXPECT_EQ(outer->getRect().height, outer->revealLimit) << "frame " << i;
        EXPECT_EQ(inner->getRect().height, inner->revealLimit) << "frame " << i;
        EXPECT_EQ(outer->getRect().height - inner->getRect().height, around) << "frame " << i;
    }
    EXPECT_GE(frames, 3);
}

// ---- rows kept past the fill with extraBand ----

struct ExtraCase {
    int32_t extraBand;
    int32_t lastRow;
};

class TreeExtraBandTest : public TreeRevealWindowTest, public ::testing::WithParamInterface<ExtraCase> {};

// A downward fill of the band {0, 60} keeps rows to 60 + the pass extent;
// the rows after them stay while extraBand lasts, one row at least.
TEST_P(TreeExtraBandTest, KeepsRowsPastTheFillWhileTheExtraBandLasts) {
    src.fill(src.root(), 40);
    attach();
    ASSERT_NE(rowOf(item({9})), nullptr);
    const int32_t keepRows = (60 + engine().passExtentBelow + 19) / 20;
    engine().extraBand = GetParam().extraBand;
    engine().fillDownward({0, 60}, &view->rowContainer, rowOf(item({0})), true);
    engine().extraBand = 0;
    EXPECT_EQ(view->rowContainer.lastIndex, keepRows - 1 + GetParam().lastRow);
    for (int32_t k = 0; k <= view->rowContainer.lastIndex; ++k)
        EXPECT_EQ(rowOf(item({k}))->getRect().y, 20 * k);
}

INSTANTIATE_TEST_SUITE_P(Bands, TreeExtraBandTest,
                         ::testing::Values(ExtraCase{0, 0}, ExtraCase{1, 1}, ExtraCase{50, 3},
                                           ExtraCase{60, 3}));

} // namespace
} // namespace qv::test
