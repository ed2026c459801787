// Expand runs that end, are cancelled or run inside other runs: the rows
// around them keep their place on screen.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tree_engine_fixture.h"

namespace qv::test {
namespace {

class TreeExpandFinishTest : public AnimatedTreeTest {
protected:
    TreeExpandFinishTest() { view->setExpandAnim(true); }
    QVTreeViewContainer* kidsOf(const ItemIndex& i) {
        QVVirtualTreeRow* r = rowOf(i);
        return r ? r->childContainer : nullptr;
    }
    int32_t heightOf(const ItemIndex& i) {
        QVTreeViewContainer* c = kidsOf(i);
        return c && c->getVisibility() != QVWidget::kGone ? c->getRect().height : 0;
    }
    void toggle(const ItemIndex& i, bool open) {
        QVVirtualTreeRow* r = rowOf(i);
        ASSERT_NE(r, nullptr);
        r->setExpanded(open, true);
        settle();
    }
};

// An outer run that barely moves (a very long duration) holds a nested
// run in its shown window: the outer run shows the same rows outside the
// nested block on every frame, at the nested run's end (a capped opening
// shows the rest at once) and when the nested run is stopped halfway, and
// the part of the outer block outside the nested one keeps its height.
enum class Nested { Opens, OpensCapped, Closes, ClosesStopped };

struct NestedCase {
    ExpandRevealMode mode;
    Nested run;
};

void PrintTo(const NestedCase& c, std::ostream* os) {
    static const char* const kRuns[] = {"opens", "opens capped", "closes", "closes stopped"};
    *os << revealModeName(c.mode) << ", " << kRuns[int(c.run)];
}

class TreeNestedRunTest : public TreeExpandFinishTest, public ::testing::WithParamInterface<NestedCase> {
protected:
    // Rows shown outside the nested block: the nested run's shown rows,
    // or its whole subtree or nothing once it ended.
    double rowsAround(const ItemIndex& outer, const ItemIndex& inner) {
        const auto shown = [&](const ItemIndex& i) -> double {
            if (!view->findExpandAnimation(i))
                return view->treeState.isExpanded(i) ? view->treeState.subtreeRowCount(i) : 0;
            return std::max<double>(view->treeState.findNode(i).data().data.animatedRows, 0);
        };
        return shown(outer) - shown(inner);
    }
    // The outer block's height outside the nested one stays in pixels too,
    // as far as the view shows it: a capped nested opening runs past the
    // viewport, where the outer block is cut at the band's bottom, so once
    // the rows around would end below the view (the outer block starts at
    // y 60) the outer block only has to fill the view and not exceed them.
    void expectPixelsAround(int32_t outerPx, int32_t innerPx, int32_t pixels, int32_t step) {
        const int32_t viewBottom = view->getRect().height;
        if (GetParam().run == Nested::OpensCapped && 60 + innerPx + pixels > viewBottom) {
            EXPECT_GE(60 + outerPx, viewBottom) << "step " << step;
            EXPECT_LE(outerPx - innerPx, pixels + 1) << "step " << step;
        } else {
            EXPECT_NEAR(outerPx - innerPx, pixels, 1) << "step " << step;
        }
    }
};

TEST_P(TreeNestedRunTest, TheOuterRunKeepsTheRowsAroundTheNestedOne) {
    const NestedCase c = GetParam();
    const bool drawer = c.mode == ExpandRevealMode::Drawer;
    // Item 2 has four children; the nested item is the last (drawer, which
    // shows the end first) or the first (top-first) of them.
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 4);
    const int32_t k = drawer ? 3 : 0;
    src.fill(src.root()->kids[2]->kids[size_t(k)].get(), c.run == Nested::OpensCapped ? 30 : 4);
    view->setExpandRevealMode(c.mode);
    attach();
    const ItemIndex outer = item({2}), inner = item({2, k});
    const bool closing = c.run == Nested::Closes || c.run == Nested::ClosesStopped;
    if (closing) {
        rowOf(outer)->setExpanded(true, false);
        settle();
        rowOf(inner)->setExpanded(true, false);
        settle();
    }
    view->setExpandAnimDuration(1000);
    toggle(outer, !closing);
    frame(0);
    frame(100);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    ASSERT_NE(rowOf(inner), nullptr);
    view->setExpandAnimDuration(0.1);
    toggle(inner, !closing);
    view->setExpandAnimDuration(1000);
    ASSERT_EQ(view->expandAnimations.size(), 2u);
    frame(0.01);
    const double rows = rowsAround(outer, inner);
    const int32_t pixels = heightOf(outer) - heightOf(inner);
    for (int32_t i = 0; i < 12 && view->expandAnimations.size() == 2; ++i) {
        if (c.run == Nested::ClosesStopped && i == 3) {
            view->stopExpandAnimation(view->findExpandAnimation(inner), true);
            settle();
        } else {
            frame(0.01);
        }
        EXPECT_NEAR(rowsAround(outer, inner), rows, 0.01) << "step " << i;
        expectPixelsAround(heightOf(outer), heightOf(inner), pixels, i);
    }
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    EXPECT_EQ(view->treeState.isExpanded(inner), !closing);
    // The outer run goes on from there.
    frame(0.01);
    EXPECT_NEAR(rowsAround(outer, inner), rows, 0.01);
    expectPixelsAround(heightOf(outer), heightOf(inner), pixels, 12);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeNestedRunTest,
                         ::testing::Values(NestedCase{ExpandRevealMode::Drawer, Nested::Opens},
                                           NestedCase{ExpandRevealMode::TopFirst, Nested::Opens},
                                           NestedCase{ExpandRevealMode::Drawer, Nested::OpensCapped},
                                           NestedCase{ExpandRevealMode::TopFirst, Nested::OpensCapped},
                                           NestedCase{ExpandRevealMode::Drawer, Nested::Closes},
                                           NestedCase{ExpandRevealMode::TopFirst, Nested::Closes},
                                           NestedCase{ExpandRevealMode::Drawer, Nested::ClosesStopped},
                                           NestedCase{ExpandRevealMode::TopFirst, Nested::ClosesStopped}));

// A run whose block lies wholly above or below the viewport ends (or is
// cancelled) and the block takes its final size: the first visible row
// keeps its place on screen, also under a pinned sticky parent. Cases:
// opening or closing, finished or cancelled, above or below, sticky.
std::string offScreenCaseName(const ::testing::TestParamInfo<std::tuple<bool, bool, bool, bool>>& info) {
    const auto [opening, cancel, above, sticky] = info.param;
    return std::string(opening ? "Opening" : "Closing") + (cancel ? "Cancelled" : "Finished") +
           (above ? "Above" : "Below") + (sticky ? "Sticky" : "");
}

class TreeOffScreenRunTest : public TreeExpandFinishTest,
                             public ::testing::WithParamInterface<std::tuple<bool, bool, bool, bool>> {};

TEST_P(TreeOffScreenRunTest, TheFirstVisibleRowKeepsItsPlace) {
    const auto [opening, cancel, above, sticky] = GetParam();
    src.fill(src.root(), 60);
    view->setCacheExtents(600, 600);
    ItemIndex target;
    if (sticky) {
        // Item 3 (40 children) stays pinned at the top; the run is one of
        // its children's, near its top or far down.
        src.fill(src.root()->kids[3].get(), 40);
        src.fill(src.root()->kids[3]->kids[above ? 2 : 30].get(), 10);
        attach();
        rowOf(item({3}))->setExpanded(true, false);
        settle();
        target = item({3, above ? 2 : 30});
    } else {
        src.fill(src.root()->kids[above ? 5 : 12].get(), 10);
        attach();
        target = item({above ? 5 : 12});
    }
    if (!opening) {
        rowOf(target)->setExpanded(true, false);
        settle();
    }
    scrollTo(sticky ? (above ? 600 : 400) : (above ? 600 : 0));
    QVVirtualTreeRow* r = rowOf(target);
    ASSERT_NE(r, nullptr);
    r->setExpanded(opening, true);
    settle();
    frame(0.0);
    frame(0.05);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    r = rowOf(target);
    ASSERT_NE(r, nullptr);
    if (above)
        ASSERT_LE(viewportY(r) + r->getRect().height, 0);
    else
        ASSERT_GE(viewportY(r) + r->ownHeight(), view->engine.viewportHeight());
    if (sticky) {
        ASSERT_FALSE(view->stickyRows.empty());
    }
    QVVirtualTreeRow* first = view->firstVisibleRow();
    ASSERT_NE(first, nullptr);
    const ItemIndex shown = first->item;
    const int32_t y = viewportY(first);
    if (cancel)
        r->setExpanded(!opening, false);
    else
        frame(0.3);
    settle();
    ASSERT_TRUE(view->expandAnimations.empty());
    QVVirtualTreeRow* again = rowOf(shown);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(viewportY(again), y);
    EXPECT_EQ(view->treeState.isExpanded(target), cancel ? !opening : opening);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeOffScreenRunTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool(),
                                            ::testing::Bool()),
                         offScreenCaseName);

// The row of the animated item stays at its viewport y on every frame of
// the run and across its end, also when a capped run shows (or drops) the
// rest of the subtree at once. Cases: opening or closing, both reveal
// modes, capped or not.
std::string keptRowCaseName(const ::testing::TestParamInfo<std::tuple<bool, ExpandRevealMode, bool>>& info) {
    const auto [opening, mode, capped] = info.param;
    return std::string(opening ? "Opening" : "Closing") +
           (mode == ExpandRevealMode::Drawer ? "Drawer" : "TopFirst") + (capped ? "Capped" : "");
}

class TreeKeptRowTest : public TreeExpandFinishTest,
                        public ::testing::WithParamInterface<std::tuple<bool, ExpandRevealMode, bool>> {};

TEST_P(TreeKeptRowTest, TheItemsRowStaysAtItsViewportY) {
    const auto [opening, mode, capped] = GetParam();
    src.fill(src.root(), 60);
    src.fill(src.root()->kids[25].get(), capped ? 40 : 10);
    view->setExpandRevealMode(mode);
    attach();
    const ItemIndex target = item({25});
    scrollTo(420);
    if (!opening) {
        rowOf(target)->setExpanded(true, false);
        settle();
    }
    const int32_t y = viewportY(rowOf(target));
    ASSERT_EQ(y, 80);
    toggle(target, opening);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    if (capped) {
        ASSERT_GT(view->expandAnimations[0]->rowCap, 0);
    }
    frame(0.0);
    for (int32_t i = 0; i < 30 && !view->expandAnimations.empty(); ++i) {
        frame(0.02);
        ASSERT_NE(rowOf(target), nullptr);
        EXPECT_EQ(viewportY(rowOf(target)), y) << "step " << i;
    }
    ASSERT_TRUE(view->expandAnimations.empty());
    frame(0.02);
    ASSERT_NE(rowOf(target), nullptr);
    EXPECT_EQ(viewportY(rowOf(target)), y);
    EXPECT_EQ(scroll().y, 420);
    EXPECT_EQ(view->treeState.isExpanded(target), opening);
    if (opening) {
        ASSERT_NE(rowOf(item({25, 0})), nullptr);
        EXPECT_EQ(viewportY(rowOf(item({25, 0}))), y + 20);
    } else {
        EXPECT_EQ(heightOf(target), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeKeptRowTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(ExpandRevealMode::Drawer,
                                                              ExpandRevealMode::TopFirst),
                                            ::testing::Bool()),
                         keptRowCaseName);

// The shown window of a run over item 2 (visible index 2, ten children)
// showing four rows: the last four in drawer mode, the first four in
// top-first mode; a run without a state node counts every row after its
// own. The item's own row and rows before it are never inside.
struct WindowCase {
    ExpandRevealMode mode;
    bool node;
    int32_t index;
    bool inside;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << revealModeName(c.mode) << (c.node ? ", node" : ", no node") << ", row " << c.index
        << (c.inside ? " inside" : " outside");
}

class TreeShownWindowTest : public TreeExpandFinishTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(TreeShownWindowTest, TheWindowHoldsTheShownRows) {
    const WindowCase c = GetParam();
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 10);
    view->setExpandRevealMode(c.mode);
    attach();
    view->setExpandAnimDuration(1000);
    toggle(item({2}), true);
    frame(0.0);
    frame(0.01);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    TreeExpandAnim* a = view->expandAnimations[0];
    ListviewTreeNodeState& d = view->treeState.cursor(a->node).data().data;
    d.animatedRows = 4;
    const uint16_t node = a->node;
    if (!c.node) a->node = 0xFFFF;
    EXPECT_EQ(view->inShownWindow(a, c.index), c.inside) << "row " << c.index;
    a->node = node;
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeShownWindowTest,
                         ::testing::Values(WindowCase{ExpandRevealMode::Drawer, true, 2, false},
                                           WindowCase{ExpandRevealMode::Drawer, true, 8, false},
                                           WindowCase{ExpandRevealMode::Drawer, true, 9, true},
                                           WindowCase{ExpandRevealMode::Drawer, true, 12, true},
                                           WindowCase{ExpandRevealMode::TopFirst, true, 1, false},
                                           WindowCase{ExpandRevealMode::TopFirst, true, 3, true},
                                           WindowCase{ExpandRevealMode::TopFirst, true, 5, true},
                                           WindowCase{ExpandRevealMode::TopFirst, true, 6, false},
                                           WindowCase{ExpandRevealMode::Drawer, false, 2, false},
                                           WindowCase{ExpandRevealMode::Drawer, false, 3, true},
                                           WindowCase{ExpandRevealMode::TopFirst, false, 12, true},
                                           WindowCase{ExpandRevealMode::TopFirst, false, 1, false}));

} // namespace
} // namespace qv::test
