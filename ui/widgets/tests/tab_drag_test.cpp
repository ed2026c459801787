// Dragging the tabs of a tab container through the input core: the
// threshold, reordering pages and tabs, detaching, the placeholder, lost
// releases, the strip's edge scrolling, the insertion marker and the
// preview window's paint proxy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"
#include "tab_test_support.h"
#include "ui/core/widget_context.h"
#include "ui/core/widget_event.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/tab_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Records its hooks; answers onTabDetach with `takes`.
class HookedContainer : public QVTabContainer {
public:
    // Does not call the base hook, so `takes` alone decides the outcome: false leaves the page
    // with the container and its tab returns to the strip, true hands the page over to the test.
    // Each page asked about is recorded either way.
    bool onTabDetach(QVWidget* page, WidgetPoint) override {
        asked.push_back(page);
        return takes;
    }
    void onTabDragMove(WidgetPoint) override { ++moves; }
    void onTabDragEnd() override { ++ends; }
    void onTabsReordered() override { ++reorders; }
    std::vector<QVWidget*> asked;
    bool takes = false;
    int moves = 0, ends = 0, reorders = 0;
};

// The base is a parameter so that the same helpers serve both the standard and the animated
// fixture. Because it is a dependent base, its members have to be reached through `this->`.
template <class Base> class TabDragFixture : public Base {
protected:
    // Pages handed over by onTabDetach no longer have a parent to delete them, so the fixture
    // does. This body runs before the base fixture is torn down.
    ~TabDragFixture() override {
        for (QVWidget* p : gone) delete p;
    }
    // Tabs 80 x 24 at the top of a 400 x 300 container, in the order of `titles`.
    HookedContainer* make(const std::string& titles, int32_t tabWidth = 80) {
        auto* c = this->template place<HookedContainer>(this->panel, {0, 0, 400, 300});
        c->setMovableTabs(true);
        for (char t : titles) c->addPage(new QVWidget, jx::ImmutableString(std::string(1, t).c_str()));
        LayoutParams lp;
        // Equal minimum, preferred and maximum pin each tab's size, which the pixel distances in
        // the tests rely on: with 80 wide tabs the centres lie 80 apart.
        lp.minWidth = lp.prefWidth = lp.maxWidth = tabWidth;
        lp.minHeight = lp.prefHeight = lp.maxHeight = 24;
        // The loop ends at the first index for which getTabButton returns null.
        for (int32_t i = 0; QVButton* b = c->getTabButton(i); ++i) b->setLayoutParams(lp);
        // Lay out now, because centreOf reads the rectangles this pass assigns.
        this->root()->layoutWindowTree();
        return c;
    }
    // Pressing at the centre makes the pointer's offset equal to that of the dragged tab's centre,
    // so a test can pick dx by comparing centres: tab 0 of 80 pixels is pressed 40 pixels from its
    // left edge.
    static WidgetPoint centreOf(QVTabContainer* c, int32_t i) {
        const jx::Rect r = c->getTabButton(i)->getRectInRoot();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Presses tab i at its centre and moves the pointer by (dx, dy) in steps of at most 40 pixels.
    void drag(QVTabContainer* c, int32_t i, int32_t dx, int32_t dy) {
        const WidgetPoint p = centreOf(c, i);
        this->press(p.x, p.y);
        // At least one move is sent however short the distance: (5, 5) gives 0 from the division
        // and so 1 step, while dx = 85 gives 2.
        const int32_t steps = std::max(1, std::max(std::abs(dx), std::abs(dy)) / 40);
        // Multiplying before dividing puts the last step exactly on the end point. For dx = 85 the
        // two moves go to +42 and +85.
        for (int32_t s = 1; s <= steps; ++s) this->move(p.x + dx * s / steps, p.y + dy * s / steps);
        at = {p.x + dx, p.y + dy};
    }
    // Releases where drag() ended. Later move() calls do not update `at`, so a test that moves on
    // by itself still releases at the earlier point.
    void drop() { this->release(at.x, at.y); }
    WidgetPoint at;
    std::vector<QVWidget*> gone;
};

using TabDragTest = TabDragFixture<StandardWidgetsTest>;
using AnimatedTabDragTest = TabDragFixture<AnimatedWidgetsTest>;

TEST_F(TabDragTest, MovesWithinTheThresholdOnlySelect) {
    HookedContainer* c = make("ABCD");
    drag(c, 2, 5, 5);
    EXPECT_EQ(c->getPressedTab(), c->getTabButton(2));
    EXPECT_FALSE(c->isTabDragging());
    EXPECT_EQ(c->getDragPlaceholder(), nullptr);
    EXPECT_EQ(c->getValue(), 2) << "the press selects as usual";
    drop();
    EXPECT_EQ(c->getPressedTab(), nullptr);
    EXPECT_EQ(tabTexts(c), "ABCD");
    EXPECT_EQ(c->reorders, 0);
    EXPECT_FALSE(c->willSwallowNextClick());
}

TEST_F(TabDragTest, DroppingOnItsOwnSlotMovesNothing) {
    HookedContainer* c = make("ABCD");
    // B's centre goes from 120 to 150, which is past the threshold but short of C's centre at 200,
    // so the target stays its own index.
    drag(c, 1, 30, 0);
    ASSERT_TRUE(c->isTabDragging());
    EXPECT_EQ(c->getDragSourceIndex(), 1);
    EXPECT_EQ(c->getDragTargetIndex(), 1);
    EXPECT_EQ(c->getPressedTab()->parent, c) << "the tab floats above the strip";
    EXPECT_FLOAT_EQ(c->getPressedTab()->opacity, 0.5f);
    ASSERT_NE(c->getPressedTab()->getRenderTransform(), nullptr);
    EXPECT_FLOAT_EQ(c->getPressedTab()->getRenderTransform()->translateX, 30.0f);
    // Keep the pointer, since getPressedTab() is null once the drag has ended.
    QVWidget* tab = c->getPressedTab();
    drop();
    EXPECT_EQ(tab->parent, &c->tabBar);
    EXPECT_FLOAT_EQ(tab->opacity, 1.0f);
    EXPECT_EQ(tabTexts(c), "ABCD");
    EXPECT_EQ(pageTexts(c), "ABCD");
    EXPECT_EQ(c->reorders, 0);
    // The end hook runs for a drop that changes nothing, unlike onTabsReordered.
    EXPECT_EQ(c->ends, 1);
    EXPECT_FALSE(c->willSwallowNextClick());
}

TEST_F(TabDragTest, DraggingReordersPagesAndTabs) {
    struct Case {
        // With centres at 40, 120, 200 and 280, dx = 85 takes tab 0 to 125 and tab 1 to 205, each
        // just beyond its right neighbour.
        int32_t tab, dx;
        // The target is counted with the dragged tab left out, which makes it the tab's final
        // index. A moved by 300 is at 340, past B, C and D, so it gets 3.
        int32_t target;
        const char* order;
    } cases[] = {
        {0, 85, 1, "BACD"},   // A's centre just past B's
        {3, -275, 0, "DABC"}, // D to the far left
        {0, 300, 3, "BCDA"},  // A past the last tab
        {1, 85, 2, "ACBD"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.order);
        HookedContainer* c = make("ABCD");
        QVWidget* page = c->getPage(k.tab);
        // Titles are single letters, so the position of this one in the expected order is also the
        // expected value after the drop.
        const std::string title(c->getPageTabText(page).sv());
        drag(c, k.tab, k.dx, 0);
        EXPECT_EQ(c->getDragTargetIndex(), k.target);
        drop();
        EXPECT_EQ(tabTexts(c), k.order);
        EXPECT_EQ(pageTexts(c), k.order) << "each page keeps its own tab";
        EXPECT_EQ(c->reorders, 1);
        EXPECT_EQ(c->getCurrentPage(), page) << "the pressed tab's page stays current";
        EXPECT_EQ(c->getValue(), int32_t(std::string(k.order).find(title)));
        EXPECT_EQ(c->getDragPlaceholder(), nullptr);
        EXPECT_FALSE(c->willSwallowNextClick()) << "the release's click was swallowed";
        // The next case places its container at the same rectangle, so this one must be gone
        // before the next press.
        c->removeAndDelete();
    }
}

TEST_F(TabDragTest, TheClickAfterADropIsSwallowedOnce) {
    HookedContainer* c = make("ABCD");
    drag(c, 0, 85, 0);
    // Ending the drag directly sends no release, so no click follows to use up the swallow flag
    // and it can be observed still set.
    c->endTabDrag(true);
    EXPECT_TRUE(c->willSwallowNextClick());
    WidgetEvent click(kEventClick);
    click.button = 1;
    // The dropped tab A now sits at index 1. The swallowed click is reported as handled, and it
    // clears the flag so that a later click works normally.
    EXPECT_TRUE(QVWidget::invokeEvent(c->getTabButton(1), click));
    EXPECT_FALSE(c->willSwallowNextClick());
    EXPECT_EQ(tabTexts(c), "BACD");
}

TEST_F(TabDragTest, LeavingTheStripWithoutDetachableTabsKeepsTheTab) {
    HookedContainer* c = make("ABCD");
    // 150 pixels down is far below the 24 pixel strip, but x does not change, so the target
    // remains the tab's own slot.
    drag(c, 1, 0, 150);
    ASSERT_TRUE(c->isTabDragging());
    EXPECT_FALSE(c->isTabDetached());
    EXPECT_EQ(c->getPressedTab()->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(c->getDragPreview(), nullptr);
    drop();
    EXPECT_TRUE(c->asked.empty());
    EXPECT_EQ(tabTexts(c), "ABCD");
}

TEST_F(TabDragTest, DetachedTabWithTheDefaultHookReturnsToItsTarget) {
    HookedContainer* c = make("ABCD");
    c->setDetachableTabs(true);
    // This sets the target to 1 before the tab leaves the strip; the drop at the end must still
    // use it.
    drag(c, 0, 85, 0);
    move(at.x, at.y + 60);
    ASSERT_TRUE(c->isTabDetached());
    QVWidget* tab = c->getPressedTab();
    EXPECT_EQ(tab->getVisibility(), QVWidget::kInvisible);
    QVBaseWindow* preview = c->getDragPreview();
    ASSERT_NE(preview, nullptr);
    DragPaintProxy* proxy = nullptr;
    // The proxy is looked up among the preview's direct children, and the search stops at the
    // first match.
    for (QVWidget* w = preview->firstChild(); w && !proxy; w = w->nextSibling())
        proxy = jx::typedObjectCast<DragPaintProxy>(w);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->target.get(), tab) << "the preview paints the tab";
    ASSERT_NE(preview->viewportId, QVBaseWindow::kNoViewport) << "the preview has a platform window";
    const std::string vp = " vp" + std::to_string(preview->viewportId);
    // Count from here, so that positions set while the preview was being opened do not matter.
    const int positions = backend.count("setPos" + vp);
    move(at.x + 20, at.y + 80);
    EXPECT_EQ(c->getDragPreview(), preview);
    EXPECT_EQ(backend.count("setPos" + vp), positions + 1) << "the preview follows the pointer";
    // Back over the strip the tab shows again and the preview closes.
    move(at.x + 20, at.y);
    EXPECT_FALSE(c->isTabDetached());
    EXPECT_EQ(tab->getVisibility(), QVWidget::kVisible);
    EXPECT_FLOAT_EQ(tab->opacity, 0.5f);
    EXPECT_EQ(c->getDragPreview(), nullptr);
    // Leaving the strip again has to open a preview anew, as the earlier one was closed on the way
    // back.
    move(at.x, at.y + 80);
    ASSERT_NE(c->getDragPreview(), nullptr);
    // The release is sent at `at`, which is level with the strip, yet the hook is still asked: the
    // state left by the last move decides.
    drop();
    EXPECT_EQ(c->asked.size(), 1u);
    EXPECT_EQ(c->getDragPreview(), nullptr) << "deleted at the end of the drag";
    EXPECT_EQ(tabTexts(c), "BACD") << "the default hook keeps the page: the tab lands at its target";
    EXPECT_EQ(tab->getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(c->getTabCount(), 4);
}

TEST_F(TabDragTest, DetachingPagesKeepsTheCurrentIndexRight) {
    struct Case {
        // Both are indices before the detach. In the third case page C stays current, but its
        // index drops from 2 to 1 because A went away in front of it.
        int32_t current, dragged;
        int32_t value;
        const char* left;
    } cases[] = {
        {1, 1, 1, "AC"}, // the current page: the one that took its index
        {2, 2, 1, "AB"}, // the current last page: the new last page
        {2, 0, 1, "BC"}, // a page before the current one
        {0, 2, 0, "AB"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.left);
        HookedContainer* c = make("ABC");
        c->setDetachableTabs(true);
        c->takes = true;
        drag(c, k.dragged, 0, 100);
        ASSERT_TRUE(c->isTabDetached());
        // The press selected the dragged tab; the current page changes under the drag.
        c->setValue(k.current);
        // Reading the value first means the detach has to correct an index already stored, not
        // merely compute a fresh one afterwards.
        ASSERT_EQ(c->getValue(), k.current) << "the index is cached now";
        // Fetch the page before the drop, as the same index may name another page afterwards.
        QVWidget* page = c->getPage(k.dragged);
        // Taken after setValue, so the change event of that selection is not counted as one from
        // the detach.
        const int changes = panel->countFrom(kEventChanged, c);
        drop();
        // The container has given the page up, so the fixture's destructor deletes it.
        gone.push_back(page);
        ASSERT_EQ(c->asked.size(), 1u);
        EXPECT_EQ(c->asked[0], page);
        EXPECT_EQ(page->parent, nullptr);
        EXPECT_EQ(tabTexts(c), k.left);
        EXPECT_EQ(pageTexts(c), k.left);
        EXPECT_EQ(c->getValue(), k.value);
        EXPECT_EQ(c->getCurrentPage(), c->getPage(k.value));
        // At least one change event is expected even in the last case, where both the value and
        // the current page stay the same.
        EXPECT_GT(panel->countFrom(kEventChanged, c), changes);
        EXPECT_EQ(c->getDragPreview(), nullptr);
        EXPECT_EQ(c->reorders, 0);
        c->removeAndDelete();
    }
}

TEST_F(TabDragTest, WithoutTheAnimationThePlaceholderGoesAtOnce) {
    HookedContainer* c = make("ABCD");
    c->setMovableTabsAnimation(false);
    drag(c, 0, 85, 0);
    // A safe pointer turns null when its widget is deleted, which is how the test can tell after
    // the drop; a raw pointer would dangle.
    WidgetSafePtrT<QVWidget> placeholder(c->getDragPlaceholder());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->parent, &c->tabBar) << "it keeps the tab's slot";
    drop();
    EXPECT_FALSE(placeholder) << "deleted on the drop";
    EXPECT_EQ(tabTexts(c), "BACD");
}

TEST_F(TabDragTest, ALostReleaseIsCaughtByTheLayoutPass) {
    HookedContainer* c = make("ABCD");
    drag(c, 0, 85, 0);
    ASSERT_TRUE(c->isTabDragging());
    // Clears the button in the pointer state without sending a release event, so the container can
    // only notice during a later layout pass. It then finishes the drag like a drop, at target 1.
    ctx().pointerState.setPressed(1, false);
    c->invalidateLayout(3, true);
    root()->layoutWindowTree();
    EXPECT_FALSE(c->isTabDragging());
    EXPECT_EQ(c->getPressedTab(), nullptr);
    EXPECT_EQ(tabTexts(c), "BACD");
    EXPECT_EQ(c->reorders, 1);
}

TEST_F(TabDragTest, SwitchingMovableTabsOffReturnsThePressedTab) {
    HookedContainer* c = make("ABCD");
    drag(c, 0, 85, 0);
    QVWidget* tab = c->getPressedTab();
    // Unlike a lost release, this cancels the drag: the target was already 1, yet the tab goes
    // back to its old slot and no reorder is reported.
    c->setMovableTabs(false);
    EXPECT_EQ(c->getPressedTab(), nullptr);
    EXPECT_EQ(tab->parent, &c->tabBar);
    EXPECT_EQ(tabTexts(c), "ABCD");
    EXPECT_EQ(c->reorders, 0);
    drop();
}

TEST_F(TabDragTest, TheStripScrollsNearItsEnds) {
    // Eight tabs of 100 pixels need 800 in a container 400 wide, so the strip has room to scroll.
    HookedContainer* c = make("ABCDEFGH", 100);
    c->setTabDistribution(QVBoxLayout::kDistributePreferred);
    root()->layoutWindowTree();
    ASSERT_GT(c->tabBar.getScrollLimit(), 0);
    const jx::Rect bar = c->tabBar.getRectInRoot();
    // The distance is chosen so that the pointer ends 10 pixels before the strip's right end. For
    // a strip from 0 to 400 and tab 1 centred at 150, dx is 240.
    drag(c, 1, bar.x + bar.width - 10 - centreOf(c, 1).x, 0);
    ASSERT_TRUE(c->isTabDragging());
    // The pointer rests here; each layout pass scrolls by another 8 pixels while it stays in the
    // end zone.
    for (int32_t expected : {8, 16}) {
        c->invalidateLayout(3, true);
        root()->layoutWindowTree();
        EXPECT_EQ(c->tabBar.getScrollOffset(), expected);
    }
    move(bar.x + bar.width / 2, at.y);
    c->invalidateLayout(3, true);
    root()->layoutWindowTree();
    EXPECT_EQ(c->tabBar.getScrollOffset(), 16) << "no scrolling outside the zones";
    // Near the left end the same step runs backwards, from 16 to 8.
    move(bar.x + 5, at.y);
    c->invalidateLayout(3, true);
    root()->layoutWindowTree();
    EXPECT_EQ(c->tabBar.getScrollOffset(), 8);
    release(bar.x + 5, at.y);
}

TEST_F(TabDragTest, TheMarkerStandsAtTheAnchorEdge) {
    ContextFixture draw;
    HookedContainer* c = make("ABCD");
    auto paint = [&](float scale) {
        DrawList list;
        // Every call paints into a new list, so the rectangles returned belong to that one call.
        list.listHandle = draw.context->allocateList(0);
        c->tabBar.scale = scale;
        PaintProps props;
        c->paintInsertionMarker(list, props);
        std::vector<jx::Rect> rects;
        for (const auto& [r, colour] : markerFills(draw.context, list)) rects.push_back(r);
        return rects;
    };
    EXPECT_TRUE(paint(1.0f).empty()) << "nothing without a drag";
    drag(c, 0, 85, 0);
    ASSERT_EQ(c->getDragTargetIndex(), 1);
    // Without the placeholder the strip reads B, C, D, so index 1 is C: the marker belongs between
    // B and C, where A would land.
    const jx::Rect anchor = c->getTabButtonSkipping(1, c->getDragPlaceholder())->getRect();
    const std::vector<jx::Rect> at96 = paint(1.0f);
    ASSERT_EQ(at96.size(), 1u);
    // Three pixels wide, starting one pixel before the edge, so the marker straddles the gap
    // between the two tabs.
    EXPECT_EQ(at96[0], (jx::Rect{anchor.x - 1, anchor.y, 3, anchor.height}));
    const std::vector<jx::Rect> at48 = paint(0.5f);
    ASSERT_EQ(at48.size(), 1u);
    EXPECT_EQ(at48[0].width, 2);
    EXPECT_EQ(at48[0].x, anchor.x - 1);
    // The lambda leaves its scale on the strip; restore it before the next pointer move.
    c->tabBar.scale = 1.0f;
    // Past the last tab the marker stands at its trailing edge.
    move(at.x + 300, at.y);
    ASSERT_EQ(c->getDragTargetIndex(), 3);
    // Target 3 has no tab to stand in front of among the remaining three, so the last one, D at
    // index 2, serves as the anchor with its right edge.
    const jx::Rect last = c->getTabButtonSkipping(2, c->getDragPlaceholder())->getRect();
    const std::vector<jx::Rect> trailing = paint(1.0f);
    ASSERT_EQ(trailing.size(), 1u);
    EXPECT_EQ(trailing[0].x, last.x + last.width - 1);
    drop();
}

TEST_F(TabDragTest, ThePaintProxyShowsAHiddenTargetForItsPaintOnly) {
    struct Counting : QVWidget {
        void onPaint(DrawList&, PaintProps&) override { ++painted; }
        int painted = 0;
    } target;
    target.setRect({30, 10, 80, 24});
    target.setVisibility(QVWidget::kInvisible);
    DragPaintProxy proxy;
    proxy.target = &target;
    DrawList list;
    PaintProps props;
    proxy.onPaint(list, props);
    // An invisible target is painted once all the same: the proxy makes it visible for the paint
    // and then restores the old state.
    EXPECT_EQ(target.painted, 1);
    EXPECT_EQ(target.getVisibility(), QVWidget::kInvisible);
    jx::ImmutableString name;
    // The proxy answers with the type name of the widget it stands for, not its own.
    EXPECT_EQ(proxy.getCssTypeName(name).sv(), "QVWidget");
}

TEST_F(AnimatedTabDragTest, ThePlaceholderCollapsesAndTheDroppedTabGrows) {
    HookedContainer* c = make("ABCD");
    // Added tabs start out growing in this fixture. Run that to the end first, or the centres
    // would be measured on narrower tabs.
    frames(1.0, 10);
    // The tabs have grown in; the next frame lays the strip out at its full size.
    root()->layoutWindowTree();
    drag(c, 0, 85, 0);
    WidgetSafePtrT<QVWidget> placeholder(c->getDragPlaceholder());
    ASSERT_TRUE(placeholder);
    frames(0.09, 3);
    EXPECT_TRUE(placeholder) << "still collapsing";
    frames(0.12, 3);
    // The end of the collapse only queues the placeholder for deletion, so the queue must be
    // processed before the safe pointer can turn null.
    WidgetAnimations::processDeferredDeletes();
    EXPECT_FALSE(placeholder) << "deleted when the collapse ends";
    drop();
    QVWidget* tab = c->getTabButton(1);
    // Checked before any further frame runs: the tab has been put back into the strip and its
    // growth is not yet complete.
    EXPECT_LT(c->tabBar.getChildAnimationProgress(tab), 1.0) << "the dropped tab grows in";
    frames(0.2, 4);
    EXPECT_DOUBLE_EQ(c->tabBar.getChildAnimationProgress(tab), 1.0);
    EXPECT_EQ(tabTexts(c), "BACD");
}

} // namespace
} // namespace qv::test
