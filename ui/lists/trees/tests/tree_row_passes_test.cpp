// The row engine's passes: stick rules, thumb jumps, the first jump without
// an average, scrolling into view with margins and sticky headers, the
// exact height when everything fits, the silent trace, and an invariant
// against the tree state under random operations.
#include <gtest/gtest.h>

#include <random>

#include "tree_engine_fixture.h"

namespace qv::test {
namespace {

using TreePassesTest = TreeEngineTest;

// The anchor-top and scroll-into-view passes run as nested UI work: rows
// they bind see the context's nesting count raised.
TEST_F(TreeEngineTest, AnchorTopAndScrollIntoViewRaiseTheNestingCount) {
    src.fill(src.root(), 500);
    attach();
    const int32_t outside = ctx().nestingCount;
    view->boundAtNesting = -1;
    view->engine.anchorItemTop(item({300}), 0);
    EXPECT_EQ(view->boundAtNesting, outside + 1);
    view->boundAtNesting = -1;
    view->engine.scrollIntoView(item({30}), 0);
    EXPECT_EQ(view->boundAtNesting, outside + 1);
    EXPECT_EQ(ctx().nestingCount, outside);
}

TEST_F(TreePassesTest, StickToBottomKeepsAppendedItemsAtTheBottom) {
    src.fill(src.root(), 100);
    view->stickToBottom = 1;
    attach();
    scrollTo(scroll().yMax);
    src.insert(view->rootItem(), {{100, 5}});
    settle();
    EXPECT_EQ(scroll().y, scroll().yMax);
    QVVirtualTreeRow* last = rowOf(item({104}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(viewportY(last) + last->rect.height, 200);
}

TEST_F(TreePassesTest, InsertionAtTheTopFollowsStickToTopOrKeepsTheFirstRow) {
    for (bool stick : {true, false}) {
        SCOPED_TRACE(stick);
        src.resetAll(0);
        src.fill(src.root(), 100);
        view->stickToTop = stick;
        attach();
        QVVirtualTreeRow* first = shownRows().front();
        const ItemIndex oldFirst = first->item;
        src.insert(view->rootItem(), {{0, 3}});
        settle();
        if (stick) {
            EXPECT_EQ(scroll().y, 0);
            EXPECT_EQ(shownRows().front()->item, item({0}));
        } else {
            QVVirtualTreeRow* kept = rowOf(item({3}));
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(viewportY(kept), 0);
            EXPECT_EQ(scroll().y, 60);
        }
        (void)oldFirst;
        view->setSource(nullptr);
    }
}

TEST_F(TreePassesTest, ThumbDragFarJumpsToTheEstimateAndASmallDragScrollsTheRows) {
    src.fill(src.root(), 1000);
    attach();
    const int64_t target = scroll().yMax * 9 / 10;
    scrollTo(target);
    const std::vector<QVVirtualTreeRow*> rows = shownRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.front()->item.row, int32_t(target / 20), 1);
    QVVirtualTreeRow* second = rows[1];
    const int32_t y = viewportY(second);
    scrollTo(scroll().y + 5);
    EXPECT_EQ(rowOf(second->item), second);
    EXPECT_EQ(viewportY(second), y - 5);
}

TEST_F(TreePassesTest, FirstJumpFromTheBottomAssumesTwentyPixelRows) {
    src.fill(src.root(), 1000);
    view->layoutFromBottom = 1;
    view->setSource(&src);
    view->engine.applyChanges();
    EXPECT_EQ(view->averageRowHeight, 0);
    view->engine.jumpToEstimate(false);
    QVVirtualTreeRow* last = rowOf(item({999}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(viewportY(last) + last->rect.height, 200);
}

TEST_F(TreePassesTest, ScrollingAnItemOfACollapsedBranchIntoViewExpandsTheBranch) {
    src.fill(src.root(), 50);
    src.fill(src.root()->kids[40].get(), 5);
    src.fill(src.root()->kids[40]->kids[2].get(), 5);
    attach();
    const ItemIndex deep = item({40, 2, 3});
    view->scrollItemIntoView(deep);
    settle();
    EXPECT_TRUE(view->treeState.isExpanded(item({40})));
    EXPECT_TRUE(view->treeState.isExpanded(item({40, 2})));
    QVVirtualTreeRow* r = rowOf(deep);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->parked);
    EXPECT_GE(viewportY(r), 0);
    EXPECT_LE(viewportY(r) + r->rect.height, 200);
    // In a flat view a nested item does not scroll.
    view->setTree(false);
    settle();
    const int64_t y = scroll().y;
    view->scrollItemIntoView(deep);
    settle();
    EXPECT_EQ(scroll().y, y);
}

TEST_F(TreePassesTest, MarginsAreLimitedToHalfTheViewport) {
    src.fill(src.root(), 100);
    view->setRect({0, 0, 300, 60});
    attach();
    EXPECT_EQ(view->engine.estimatedScrollTarget(item({50}), 40), 970);
    EXPECT_EQ(view->engine.estimatedScrollTarget(item({50}), 10), 1000 + 20 + 10 - 60);
}

TEST_F(TreePassesTest, StickyAncestorsAddToTheTopMarginOfAScrollTarget) {
    src.fill(src.root(), 1);
    qv::testing::TestTreeSource::Node* n = src.root()->kids[0].get();
    for (int32_t level = 0; level < 3; ++level) {
        src.fill(n, 30);
        n = n->kids[0].get();
    }
    view->setRect({0, 0, 300, 400});
    attach();
    view->treeState.setExpanded(item({0}), true);
    view->treeState.setExpanded(item({0, 0}), true);
    view->treeState.setExpanded(item({0, 0, 0}), true);
    view->noteStructureChange();
    settle();
    scrollTo(400);
    ASSERT_EQ(view->stickyRows.size(), 3u);
    EXPECT_EQ(view->stickyHeight, 60);
    // Pinned headers paint over the rows scrolling under them.
    for (const StickyRowEntry& e : view->stickyRows) {
        auto* pinnedRow = jx::typedObjectCast<QVVirtualTreeRow>(e.row.get());
        ASSERT_NE(pinnedRow, nullptr);
        EXPECT_EQ(pinnedRow->lastChild(), &pinnedRow->innerRow);
    }
    // Rows are 20 high: three ancestors add 60 to the margin.
    QVVirtualTreeRow* under = nullptr;
    for (QVVirtualTreeRow* r : shownRows())
        if (!r->pinned && viewportY(r) >= 0 && viewportY(r) < 40) under = r;
    ASSERT_NE(under, nullptr);
    const int64_t Y = scroll().y;
    const int32_t top = viewportY(under);
    ASSERT_LT(top, 60);
    EXPECT_EQ(view->engine.rowScrollTarget(under, 5), Y + top - 65);
    QVVirtualTreeRow* below = rowOf(src.nextSibling(under->item));
    below = rowOf(src.nextSibling(src.nextSibling(below->item)));
    EXPECT_GE(viewportY(below), 60);
    EXPECT_EQ(view->engine.rowScrollTarget(below, 5), Y);
}

TEST_F(TreePassesTest, EverythingFittingGivesTheExactHeightAndAnEmptyRange) {
    src.fill(src.root(), 5);
    src.root()->kids[2]->value = 33;
    attach();
    EXPECT_EQ(view->contentHeight, 4 * 20 + 33);
    EXPECT_EQ(scroll().yMax, 0);
    EXPECT_EQ(scroll().y, 0);
}

TEST_F(TreePassesTest, ADescendantsVerticalScrollDeltaIsAppliedAtTheNextPass) {
    src.fill(src.root(), 100);
    attach();
    scrollTo(200);
    QVVirtualTreeRow* row = rowOf(item({12}));
    ASSERT_NE(row, nullptr);
    const int32_t before = viewportY(row);
    QVWidget* cell = row->innerRow.lastChild();
    EXPECT_EQ(QVWidget::applyScrollDelta(cell, 0, 30), (WidgetPoint{0, 0}));
    EXPECT_EQ(scroll().y, 200) << "applied at the next pass, not at once";
    settle();
    EXPECT_EQ(scroll().y, 230);
    EXPECT_EQ(viewportY(rowOf(item({12}))), before - 30);
    // A horizontal part is refused; at the bottom with stick-to-bottom nothing moves.
    EXPECT_FALSE(view->acceptScrollDelta(cell, 4, 10));
    EXPECT_EQ(view->pendingScrollDelta, 0);
    view->setStickToBottom(true);
    scrollTo(scroll().yMax);
    const int64_t bottom = scroll().y;
    EXPECT_TRUE(view->acceptScrollDelta(rowOf(item({99}))->innerRow.lastChild(), 0, -40));
    settle();
    EXPECT_EQ(scroll().y, bottom);
}

TEST_F(TreePassesTest, TraceOffStaysSilent) {
    src.fill(src.root(), 500);
    attach();
    for (int64_t y : {300, 5000, 100, 9000, 0}) scrollTo(y);
    EXPECT_EQ(view->engine.trace.churn, 0u);
    EXPECT_EQ(view->engine.trace.churnTotal, 0u);
    EXPECT_EQ(view->engine.trace.rowsCreated, 0u);
    EXPECT_TRUE(view->engine.trace.createdItems.empty());
}

// ---- the invariant ----

class TreeInvariantTest : public TreeEngineTest {
protected:
    void check(const char* step) {
        SCOPED_TRACE(step);
        settle();
        checkContainer(&view->rowContainer);
        std::vector<QVVirtualTreeRow*> rows = shownRows();
        for (QVVirtualTreeRow* r : rows) {
            const ListviewTreeState::RowLocation loc =
                view->treeState.itemAtRow(view->treeState.rowOfItem(r->item));
            EXPECT_EQ(loc.item, r->item);
        }
        for (size_t i = 1; i < rows.size(); ++i) {
            const int32_t prevBottom = viewportY(rows[i - 1]) + rows[i - 1]->ownHeight();
            EXPECT_LE(prevBottom, viewportY(rows[i]));
            EXPECT_EQ(view->treeState.rowOfItem(rows[i]->item),
                      view->treeState.rowOfItem(rows[i - 1]->item) + 1);
        }
        if (view->contentHeight > view->engine.viewportHeight() && !rows.empty()) {
            EXPECT_LE(viewportY(rows.front()), 0);
            EXPECT_GE(viewportY(rows.back()) + rows.back()->ownHeight(), view->engine.viewportHeight());
        }
    }
    void checkContainer(QVTreeViewContainer* c) {
        int32_t prev = -1, y = INT32_MIN;
        for (QVWidget* w = c->firstChild(); w; w = w->nextSibling()) {
            auto* r = jx::typedObjectCast<QVVirtualTreeRow>(w);
            ASSERT_NE(r, nullptr);
            EXPECT_GT(r->item.row, prev);
            EXPECT_GE(r->rect.y, y);
            prev = r->item.row;
            y = r->rect.y + r->rect.height;
            if (r->childContainer && r->showsChildren()) checkContainer(r->childContainer);
        }
    }
};

class TreeInvariantSeeds : public TreeInvariantTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TreeInvariantSeeds, RealisedRowsFollowTheTreeStateUnderRandomOperations) {
    std::mt19937 rng(GetParam());
    src.fill(src.root(), 60);
    for (int32_t i = 0; i < 60; i += 3) src.fill(src.root()->kids[size_t(i)].get(), 4 + i % 5);
    for (auto& k : src.root()->kids) k->value = 15 + int32_t(k->id % 4) * 5;
    attach();
    auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(std::max(n, 1))); };
    for (int32_t step = 0; step < 250; ++step) {
        const int32_t count = int32_t(src.root()->kids.size());
        switch (pick(8)) {
        case 0:
            insertRandomTopLevelRows(pick);
            break;
        case 1:
            removeRandomTopLevelRows(pick);
            break;
        case 2:
            if (count > 0) src.notifyChanged(view->rootItem(), {{pick(count), pick(count)}});
            break;
        case 3:
            if (pick(10) == 0) src.resetAll(40 + pick(30));
            break;
        case 4:
        case 5:
            if (count > 0) {
                const ItemIndex it = item({pick(count)});
                if (src.hasChildren(it)) {
                    QVVirtualTreeRow* r = rowOf(it);
                    const bool open = !view->treeState.isExpanded(it);
                    if (r)
                        r->setExpanded(open, false);
                    else
                        view->treeState.setExpanded(it, open), view->noteStructureChange();
                } else if (pick(2) == 0) {
                    src.fill(src.nodeOf(it), 0);
                    src.insert(it, {{0, 1 + pick(4)}});
                }
            }
            break;
        case 6:
            scrollTo(pick(int32_t(std::max<int64_t>(scroll().yMax, 1)) + 1));
            break;
        default:
            view->setRect({0, 0, 300, 120 + pick(200)});
            break;
        }
        check(std::to_string(step).c_str());
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, TreeInvariantSeeds,
                         ::testing::Values(12345u, 7u, 99u, 2026u, 31337u, 4u, 555u, 8080u, 2u, 19u, 21u,
                                           32u));
// Every seed of a deterministic range; 16 and 40 caught an expanded row
// filled upward that stayed parked while its own part reached into view.
INSTANTIATE_TEST_SUITE_P(SeedRange, TreeInvariantSeeds, ::testing::Range(1u, 241u));

} // namespace
} // namespace qv::test
