// Rows growing in and removed rows shrinking out as ghosts, stepped frame
// by frame on a manual animation clock.
#include <gtest/gtest.h>

#include <random>

#include "tree_engine_fixture.h"
#include "ui/text/tests/draw_record.h"

namespace qv::test {
namespace {

class TreeRowAnimTest : public AnimatedTreeTest {
protected:
    TreeRowAnimTest() {
        view->setInsertAnim(true);
        view->setRemoveAnim(true);
        // One second of base duration, linear: a 1 to 5 row block (size
        // factor 0.5 in a 200 high view) runs for 0.5 s.
        view->setRowAnimDuration(1.0);
        view->setRowAnimEasing(jx::Easing::Linear);
    }
    void build(int32_t topLevel) {
        src.fill(src.root(), topLevel);
        attach();
    }
    int32_t height(const ItemIndex& i) {
        QVVirtualTreeRow* r = rowOf(i);
        return r ? r->getRect().height : -1;
    }
    TreeRowAnim* only() { return view->rowAnimations.size() == 1 ? view->rowAnimations[0] : nullptr; }
    // Ten fresh top-level rows, then `count` inserted at `at`: their run.
    TreeRowAnim* growFreshBlock(int32_t at, int32_t count) {
        src.resetAll(10);
        settle();
        src.insert(view->rootItem(), {{at, count}});
        settle();
        return only();
    }
};

TEST_F(TreeRowAnimTest, InsertedRowsGrowOneAfterAnother) {
    build(10);
    src.insert(view->rootItem(), {{3, 3}});
    settle();
    TreeRowAnim* a = only();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->isGhost);
    EXPECT_DOUBLE_EQ(a->rowCount, 3);
    EXPECT_EQ(height(item({3})), 0);
    frame(0.0);
    EXPECT_DOUBLE_EQ(a->duration(), 0.5);
    // A quarter of a second: 1.5 of the 3 rows.
    frame(0.25);
    EXPECT_EQ(height(item({3})), 20);
    EXPECT_EQ(height(item({4})), 10);
    EXPECT_EQ(height(item({5})), 0);
    EXPECT_EQ(viewportY(rowOf(item({6}))), viewportY(rowOf(item({2}))) + 20 + 30);
    frame(0.3);
    EXPECT_TRUE(view->rowAnimations.empty());
    for (int32_t i : {3, 4, 5}) {
        QVVirtualTreeRow* r = rowOf(item({i}));
        ASSERT_NE(r, nullptr) << i;
        EXPECT_EQ(r->getRect().height, 20) << i;
        EXPECT_EQ(r->heightOverride, -1) << i;
        EXPECT_FALSE(r->insertEffect) << i;
    }
    EXPECT_EQ(viewportY(rowOf(item({6}))), viewportY(rowOf(item({2}))) + 80);
}

float scaleOf(QVWidget* w) {
    const RenderTransform* t = w->getRenderTransform();
    return t ? t->scale : 1.0f;
}

struct EffectCase {
    RowAnimEffect effect;
    float opacity;
    float scale;
    int32_t contentY;
};

// Printed as raw bytes, the case would show (and read) the padding after
// its effect.
void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << "effect " << int(c.effect) << ", opacity " << c.opacity << ", scale " << c.scale << ", content y "
        << c.contentY;
}

class TreeRowEffectTest : public TreeRowAnimTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(TreeRowEffectTest, AHalfGrownRowTakesTheEffectsLook) {
    view->setRowAnimEffect(GetParam().effect);
    build(10);
    src.insert(view->rootItem(), {{3, 1}});
    settle();
    frame(0.0);
    frame(0.25);
    QVVirtualTreeRow* r = rowOf(item({3}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getRect().height, 10);
    EXPECT_EQ(view->insertEffectOfRow(r), GetParam().effect);
    EXPECT_FLOAT_EQ(r->opacity, GetParam().opacity);
    EXPECT_FLOAT_EQ(scaleOf(r), GetParam().scale);
    EXPECT_EQ(r->innerRow.getRect().y, GetParam().contentY);
    frame(0.3);
    EXPECT_EQ(r->innerRow.getRect().y, 0);
    EXPECT_FLOAT_EQ(r->opacity, 1.0f);
    EXPECT_FLOAT_EQ(scaleOf(r), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Effects, TreeRowEffectTest,
                         ::testing::Values(EffectCase{RowAnimEffect::Collapse, 1.0f, 1.0f, 0},
                                           EffectCase{RowAnimEffect::CollapseFade, 0.5f, 1.0f, 0},
                                           EffectCase{RowAnimEffect::SlideFade, 0.5f, 1.0f, -10},
                                           EffectCase{RowAnimEffect::ZoomFade, 0.5f, 0.8f, 0}));

TEST_F(TreeRowAnimTest, RemovedRowsHangUnderTheRowAboveAndTheLaterOneShrinksFirst) {
    build(10);
    QVVirtualTreeRow* host = rowOf(item({2}));
    WidgetSafePtrT<QVVirtualTreeRow> g3(rowOf(item({3}))), g4(rowOf(item({4})));
    const int32_t hostY = viewportY(host);
    src.remove(view->rootItem(), {{3, 4}});
    settle();
    TreeRowAnim* a = only();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isGhost);
    EXPECT_EQ(a->side, 1);
    EXPECT_EQ(a->host.get(), host);
    ASSERT_EQ(a->ghosts.size(), 2u);
    EXPECT_EQ(a->ghosts[0].row, g3.get());
    EXPECT_EQ(a->ghosts[1].row, g4.get());
    EXPECT_TRUE(host->ghostHost);
    EXPECT_EQ(host->getRect().height, 60);
    // The ghosts take no input.
    EXPECT_TRUE(g3->flags & QVWidget::kIgnoreDirectInput);
    frame(0.0);
    frame(0.125);
    EXPECT_EQ(g3->getRect().height, 20);
    EXPECT_EQ(g4->getRect().height, 10);
    EXPECT_EQ(viewportY(host), hostY);
    EXPECT_EQ(viewportY(rowOf(item({3}))), hostY + 50);
    frame(0.25);
    EXPECT_EQ(g3->getRect().height, 10);
    EXPECT_EQ(g4->getRect().height, 0);
    frame(0.2);
    EXPECT_TRUE(view->rowAnimations.empty());
    EXPECT_FALSE(host->ghostHost);
    EXPECT_EQ(host->getRect().height, 20);
    EXPECT_EQ(viewportY(rowOf(item({3}))), hostY + 20);
    settle();
    EXPECT_FALSE(g3);
    EXPECT_FALSE(g4);
}

TEST_F(TreeRowAnimTest, AHostAndAShrunkGhostClipWhatTheyPaintToTheirHeight) {
    build(10);
    src.remove(view->rootItem(), {{3, 4}});
    settle();
    frame(0.0);
    frame(0.125);
    RecordingList rec;
    PaintProps props;
    root()->paintRoot(rec.list, props);
    // Sideways the clip reaches 2 x 96 pixels past each edge.
    int32_t hostClips = 0, ghostClips = 0;
    for (const std::vector<float>& c : rec.floatsOf(kOpClipRect, 4)) {
        if (c[0] != -192.0f || c[2] != 300.0f + 384.0f) continue;
        hostClips += c[3] == 50.0f;
        ghostClips += c[3] == 10.0f;
    }
    EXPECT_EQ(hostClips, 1);
    EXPECT_EQ(ghostClips, 1);
}

TEST_F(TreeRowAnimTest, GhostsHangAboveTheRowBelowWhenTheRowAboveIsExpanded) {
    src.fill(src.root(), 10);
    src.fill(src.root()->kids[2].get(), 2);
    attach();
    rowOf(item({2}))->setExpanded(true, false);
    settle();
    QVVirtualTreeRow* below = rowOf(item({5}));
    const int32_t y = viewportY(below);
    src.remove(view->rootItem(), {{3, 4}});
    settle();
    TreeRowAnim* a = only();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->side, 0);
    EXPECT_EQ(a->host.get(), below);
    EXPECT_EQ(a->firstItem.index(), item({3}));
    EXPECT_EQ(below->item, item({3}));
    // The ghosts keep their place above the host's own row.
    EXPECT_EQ(viewportY(below), y - 40);
    EXPECT_EQ(below->innerRow.getRect().y, 40);
    frame(0.0);
    frame(0.6);
    EXPECT_TRUE(view->rowAnimations.empty());
    EXPECT_EQ(below->innerRow.getRect().y, 0);
}

// Anchoring the top of a row whose ghosts hang above it puts its own part,
// not the ghosts, at the given height.
TEST_F(TreeRowAnimTest, AnchorTopPlacesAGhostHostsOwnPartAtTheHeight) {
    src.fill(src.root(), 60);
    src.fill(src.root()->kids[2].get(), 2);
    attach();
    rowOf(item({2}))->setExpanded(true, false);
    settle();
    QVVirtualTreeRow* host = rowOf(item({5}));
    src.remove(view->rootItem(), {{3, 4}});
    settle();
    TreeRowAnim* a = only();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->host.get(), host);
    ASSERT_EQ(host->innerRow.getRect().y, 40);
    view->engine.anchorItemTop(host->item, 100);
    ASSERT_EQ(rowOf(item({3})), host);
    EXPECT_EQ(viewportY(host) + host->innerRow.getRect().y, 100);
}

TEST_F(TreeRowAnimTest, GhostsAddTheirShownRowsToTheEstimate) {
    build(10);
    src.remove(view->rootItem(), {{3, 4}});
    settle();
    frame(0.0);
    frame(0.125);
    // 1.5 of the 2 ghost rows still show, after the host (index 2).
    ASSERT_NE(only(), nullptr);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowPosition(item({2})), 2.0);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowPosition(item({3})), 4.5);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowCount(), 9.5);
    EXPECT_DOUBLE_EQ(view->engine.estimatedSpan(rowOf(item({2})), rowOf(item({3}))), 3.5);
}

TEST_F(TreeRowAnimTest, AGrowingBlockHidesItsUnshownRowsFromTheEstimate) {
    build(10);
    src.insert(view->rootItem(), {{3, 4}});
    settle();
    frame(0.0);
    frame(0.25);
    // 2 of 4 rows shown: rows 5 and 6 are left out.
    ASSERT_NE(only(), nullptr);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowPosition(item({7})), 5.0);
    EXPECT_DOUBLE_EQ(view->engine.estimatedRowCount(), 12.0);
}

// While a row animation runs, a change keeps the first row that was on
// screen before it (or the next of those after it that survives) where
// the user saw it; the removed rows shrink out above it as ghosts.
TEST_F(TreeRowAnimTest, AChangeWhileRowsAnimateKeepsTheRowsOnScreenWhereTheyWere) {
    const struct {
        const char* what;
        bool insert;
        int32_t first, last; // the range changed, and the row watched
        int32_t watched;
    } cases[] = {
        {"the first rows shown removed", false, 15, 16, 17},
        {"rows across the top edge removed", false, 14, 16, 17},
        {"rows above the view removed", false, 5, 8, 15},
        {"rows inserted above the view", true, 5, 3, 15},
    };
    build(60);
    for (const auto& c : cases) {
        src.resetAll(60);
        settle();
        scrollTo(310);
        src.insert(view->rootItem(), {{22, 1}});
        settle();
        ASSERT_FALSE(view->rowAnimations.empty()) << c.what;
        const ItemRef watched(item({c.watched}));
        ASSERT_NE(rowOf(watched.index()), nullptr) << c.what;
        const int32_t before = viewportY(rowOf(watched.index()));
        if (c.insert)
            src.insert(view->rootItem(), {{c.first, c.last}});
        else
            src.remove(view->rootItem(), {{c.first, c.last}});
        settle();
        QVVirtualTreeRow* row = rowOf(watched.index());
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(viewportY(row), before) << c.what;
        view->stopAllRowAnimations();
        settle();
    }
}

TEST_F(TreeRowAnimTest, RowsOffScreenChangeAtOnce) {
    view->setCacheExtent(100);
    build(30);
    ASSERT_NE(rowOf(item({13})), nullptr);
    // Rows 12 and 13 lie wholly below the 200 pixels shown.
    src.remove(view->rootItem(), {{12, 13}});
    settle();
    EXPECT_TRUE(view->rowAnimations.empty());
    // An insertion next to a row below the visible area.
    src.insert(view->rootItem(), {{13, 2}});
    settle();
    EXPECT_TRUE(view->rowAnimations.empty());
    EXPECT_EQ(height(item({13})), 20);
}

TEST_F(TreeRowAnimTest, AFullAnimationListChangesRowsAtOnce) {
    build(30);
    for (int32_t i = 0; i < QVTreeView::kMaxAnimations; ++i)
        ASSERT_TRUE(view->startInsertAnimation(item({20}), item({20}), 1));
    EXPECT_FALSE(view->startInsertAnimation(item({20}), item({20}), 1));
    EXPECT_EQ(view->createRemoveAnimation(rowOf(item({1})), true), nullptr);
    const size_t before = view->rowAnimations.size();
    src.insert(view->rootItem(), {{3, 1}});
    settle();
    EXPECT_EQ(view->rowAnimations.size(), before);
    EXPECT_EQ(height(item({3})), 20);
}

TEST_F(TreeRowAnimTest, NothingAnimatesWhenOff) {
    build(10);
    view->setInsertAnim(false);
    view->setRemoveAnim(false);
    src.insert(view->rootItem(), {{3, 1}});
    src.remove(view->rootItem(), {{6, 6}});
    settle();
    EXPECT_TRUE(view->rowAnimations.empty());
    view->setInsertAnim(true);
    InstantAnimationScope instant;
    EXPECT_FALSE(view->isRowAnimationEnabled(true));
}

TEST_F(TreeRowAnimTest, CollapsingTheParentStopsItsGrowingRows) {
    src.fill(src.root(), 6);
    src.fill(src.root()->kids[2].get(), 3);
    attach();
    rowOf(item({2}))->setExpanded(true, false);
    settle();
    src.insert(item({2}), {{1, 2}});
    settle();
    ASSERT_NE(only(), nullptr);
    frame(0.0);
    frame(0.1);
    rowOf(item({2}))->setExpanded(false, false);
    EXPECT_TRUE(view->rowAnimations.empty());
    settle();
    EXPECT_EQ(viewportY(rowOf(item({3}))), viewportY(rowOf(item({2}))) + 20);
}

// An animated collapse stops the ghosts that shrink inside the closing
// block; a ghost outside it goes on.
TEST_F(TreeRowAnimTest, AnAnimatedCollapseStopsTheGhostsInsideItsBlock) {
    src.fill(src.root(), 8);
    src.fill(src.root()->kids[2].get(), 5);
    attach();
    rowOf(item({2}))->setExpanded(true, false);
    settle();
    src.remove(item({2}), {{2, 2}});
    src.remove(view->rootItem(), {{3, 3}});
    settle();
    ASSERT_EQ(view->rowAnimations.size(), 2u);
    frame(0.0);
    frame(0.05);
    ASSERT_EQ(view->rowAnimations.size(), 2u);
    view->setExpandAnim(true);
    rowOf(item({2}))->setExpanded(false, true);
    ASSERT_EQ(view->expandAnimations.size(), 1u);
    ASSERT_EQ(view->rowAnimations.size(), 1u);
    QVVirtualTreeRow* host = view->rowAnimations[0]->host.get();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->ownerContainer(), &view->rowContainer) << "the top-level ghost remains";
    for (int32_t i = 0; i < 40 && !view->expandAnimations.empty(); ++i) frame(0.02);
    EXPECT_TRUE(view->expandAnimations.empty());
}

// Rows inserted into a growing block join it. Where the block has still to
// show them it reveals them in turn; among the rows it has already shown
// they count as shown for the block and grow in on their own.
TEST_F(TreeRowAnimTest, RowsInsertedIntoAGrowingBlockJoinIt) {
    const struct {
        int32_t at;
        double rowCount, extent;
        bool ownRun;
    } cases[] = {{4, 5, 3.4, true}, {6, 5, 2.4, false}};
    build(10);
    for (const auto& c : cases) {
        TreeRowAnim* a = growFreshBlock(3, 4);
        ASSERT_NE(a, nullptr) << c.at;
        frame(0.0);
        frame(0.3); // 2.4 of the 4 rows shown
        src.insert(view->rootItem(), {{c.at, 1}});
        EXPECT_DOUBLE_EQ(a->rowCount, c.rowCount) << c.at;
        EXPECT_DOUBLE_EQ(a->extent, c.extent) << c.at;
        EXPECT_DOUBLE_EQ(a->resumeProgress, 0.6) << c.at;
        settle();
        ASSERT_EQ(view->rowAnimations.size(), c.ownRun ? 2u : 1u) << c.at;
        EXPECT_EQ(view->rowAnimations[0], a) << c.at;
        EXPECT_EQ(height(item({c.at})), 0) << c.at;
        if (c.ownRun) {
            TreeRowAnim* b = view->rowAnimations[1];
            EXPECT_EQ(b->firstItem.index(), item({c.at}));
            EXPECT_DOUBLE_EQ(b->rowCount, 1);
            EXPECT_EQ(height(item({3})), 20) << "the block's shown rows stay";
        }
        for (int32_t i = 0; i < 60 && !view->rowAnimations.empty(); ++i) frame(0.02);
        EXPECT_TRUE(view->rowAnimations.empty()) << c.at;
        for (int32_t i = 3; i <= 7; ++i) EXPECT_EQ(height(item({i})), 20) << c.at << " " << i;
    }
}

// Removing every row of a growing block stops it at the next pass.
TEST_F(TreeRowAnimTest, AGrowingBlockThatLosesAllItsRowsStops) {
    build(10);
    src.insert(view->rootItem(), {{3, 2}});
    settle();
    ASSERT_NE(only(), nullptr);
    frame(0.0);
    frame(0.3);
    view->setRemoveAnim(false);
    src.remove(view->rootItem(), {{3, 4}});
    settle();
    frame(0.01);
    EXPECT_TRUE(view->rowAnimations.empty());
    EXPECT_EQ(viewportY(rowOf(item({3}))), viewportY(rowOf(item({2}))) + 20);
}

// Removing the first or the last rows of a growing block leaves the rows
// between: the block goes on from them to the end of its run.
TEST_F(TreeRowAnimTest, AGrowingBlockThatLosesAnEndGoesOnWithTheRest) {
    const struct { int32_t first, last; } cases[] = {{3, 3}, {5, 5}, {2, 3}, {5, 6}};
    view->setRemoveAnim(false);
    build(10);
    for (const auto& c : cases) {
        TreeRowAnim* a = growFreshBlock(3, 3);
        ASSERT_NE(a, nullptr);
        const ItemRef keep(item({4}));
        frame(0.0);
        frame(0.1);
        src.remove(view->rootItem(), {{c.first, c.last}});
        settle();
        frame(0.01);
        ASSERT_EQ(only(), a) << "removed " << c.first << ".." << c.last;
        EXPECT_DOUBLE_EQ(a->rowCount, 2);
        EXPECT_TRUE(a->firstItem.index().isValid());
        EXPECT_TRUE(a->lastItem.index().isValid());
        EXPECT_TRUE(a->firstItem.index() == keep.index() || a->lastItem.index() == keep.index()) << c.first;
        frame(1.0);
        EXPECT_TRUE(view->rowAnimations.empty());
        EXPECT_EQ(height(keep.index()), 20);
    }
}

TEST_F(TreeRowAnimTest, AReleasedHostStopsItsGhosts) {
    build(200);
    src.remove(view->rootItem(), {{3, 3}});
    settle();
    ASSERT_NE(only(), nullptr);
    frame(0.0);
    // Far away: the host row is released into the pool.
    scrollTo(3000);
    EXPECT_TRUE(view->rowAnimations.empty());
    frame(0.1);
    scrollTo(0);
    EXPECT_EQ(viewportY(rowOf(item({3}))), viewportY(rowOf(item({2}))) + 20);
}

TEST_F(TreeRowAnimTest, AResetStopsEveryRowAnimation) {
    build(10);
    src.insert(view->rootItem(), {{3, 1}});
    src.remove(view->rootItem(), {{7, 7}});
    settle();
    ASSERT_EQ(view->rowAnimations.size(), 2u);
    view->resetView();
    EXPECT_TRUE(view->rowAnimations.empty());
    EXPECT_EQ(manager.runningCount(), 0);
    settle();
    EXPECT_EQ(height(item({3})), 20);
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Expanding through the tree state while an animation manager is current
// changes the rows at the next pass like any other expansion.
enum class ExpandWay { RowSetExpanded, StateAndNote };

class TreeExpandWayTest : public AnimatedTreeTest, public ::testing::WithParamInterface<ExpandWay> {};

TEST_P(TreeExpandWayTest, TheScrollRangeCoversTheOpenedRows) {
    view->setExpandAnim(true);
    src.fill(src.root(), 5);
    src.fill(src.root()->kids[1].get(), 40);
    attach();
    EXPECT_EQ(scroll().yMax, 0);
    if (GetParam() == ExpandWay::RowSetExpanded) {
        rowOf(item({1}))->setExpanded(true, false);
    } else {
        view->treeState.setExpanded(item({1}), true);
        view->noteStructureChange();
    }
    settle();
    scrollTo(300);
    // 45 rows of 20 in a 200 high view.
    EXPECT_EQ(scroll().yMax, 700);
    EXPECT_EQ(scroll().y, 300);
    EXPECT_EQ(viewportY(rowOf(item({1, 14}))), 20 * 16 - 300);
}

INSTANTIATE_TEST_SUITE_P(Ways, TreeExpandWayTest,
                         ::testing::Values(ExpandWay::RowSetExpanded, ExpandWay::StateAndNote));

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Random changes with every animation on, the clock stepped between them:
// outside opening and closing subtrees the realised rows stay in display
// order, stacked without overlap, each showing the item at its index.
class TreeAnimatedInvariantSeeds : public AnimatedTreeTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    static bool insideAnimating(QVVirtualTreeRow* r) {
        for (QVTreeViewContainer* c = r->ownerContainer(); c && !c->topLevel;) {
            if (c->animating) return true;
            QVVirtualTreeRow* owner = jx::typedObjectCast<QVVirtualTreeRow>(c->parent);
            c = owner ? owner->ownerContainer() : nullptr;
        }
        return false;
    }
    void check() {
        std::vector<QVVirtualTreeRow*> rows;
        for (QVVirtualTreeRow* r : shownRows())
            if (!insideAnimating(r)) rows.push_back(r);
        for (QVVirtualTreeRow* r : rows) {
            ASSERT_TRUE(r->item.isValid());
            EXPECT_EQ(view->treeState.itemAtRow(view->treeState.rowOfItem(r->item)).item, r->item);
        }
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_LE(viewportY(rows[i - 1]) + rows[i - 1]->ownHeight(), viewportY(rows[i]));
        for (const TreeRowAnim* a : view->rowAnimations) {
            EXPECT_GE(a->extent, 0);
            for (const TreeRowAnim::Ghost& g : a->ghosts) EXPECT_EQ(g.row->parent, a->host.get());
        }
    }
};

TEST_P(TreeAnimatedInvariantSeeds, RowsStayOrderedWhileAnimationsRun) {
    std::mt19937 rng(GetParam());
    view->setExpandAnim(true);
    view->setInsertAnim(true);
    view->setRemoveAnim(true);
    view->setRowAnimEffect(RowAnimEffect(GetParam() % 4));
    src.fill(src.root(), 40);
    for (int32_t i = 0; i < 40; i += 3) src.fill(src.root()->kids[size_t(i)].get(), 3 + i % 5);
    attach();
    auto pick = [&](int32_t n) { return int32_t(rng() % uint32_t(std::max(n, 1))); };
    for (int32_t step = 0; step < 150; ++step) {
        const int32_t count = int32_t(src.root()->kids.size());
        switch (pick(6)) {
        case 0:
            insertRandomTopLevelRows(pick);
            break;
        case 1:
            removeRandomTopLevelRows(pick);
            break;
        case 2:
            if (count > 0) {
                const ItemIndex it = item({pick(count)});
                if (QVVirtualTreeRow* r = rowOf(it); r && src.hasChildren(it))
                    r->setExpanded(!r->expanded, true);
            }
            break;
        case 3:
            scrollTo(pick(int32_t(std::max<int64_t>(scroll().yMax, 1)) + 1));
            break;
        default:
            break;
        }
        frame(0.01 * pick(8));
        check();
        if (HasFailure()) {
            ADD_FAILURE() << "step " << step;
            break;
        }
    }
    view->stopAllRowAnimations();
    view->stopAllExpandAnimations(false);
    settle();
    EXPECT_TRUE(view->rowAnimations.empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, TreeAnimatedInvariantSeeds, ::testing::Range(1u, 61u));

} // namespace
} // namespace qv::test
