// Scroll containers: measuring and placing content and bars, limits and
// overscroll, the bars kept in step, wheel and key input, the class table
// and reader; and the end-to-end path through Core with the kinetic pool.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/draw_list.h"
#include "ui/core/touch_input.h"
#include "ui/properties/property_view.h"
#include "ui/widgets/grid_scroll_container.h"
#include "ui/widgets/kinetic_scroll_record.h"
#include "ui/widgets/ruler.h"
#include "ui/widgets/scroll_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

// Lays out scroll containers around content of known size and checks limits, bar visibility,
// wheel, key and drag scrolling, zooming, painting and loading from text. The scroll position is
// the shared state: content translation, bar values and edge fades are all checked against it.
// Layout is run by hand after option changes, and animated scrolling advances only when a test
// steps the pool, so each state between two steps can be inspected. The last fixture repeats the
// main paths on a panel built from resource text.
LayoutParams fixedSize(int32_t w, int32_t h) {
    return {kUnsetLength, w, kUnsetLength, kUnsetLength, h, kUnsetLength};
}

class ScrollContainerTest : public AnimatedWidgetsTest {
protected:
    // The instant mode is a static of the widget class, so its old value is saved here and put
    // back by the destructor; otherwise one test's setting would leak into the next. Off is the
    // starting point because the animation tests need scrolling to pass through the pool.
    ScrollContainerTest() {
        savedInstant_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = false;
        pool = std::make_unique<KineticScrollPool>();
        ctx().kineticScrollPool = pool.get();
        setThreadUIConfig(&ctx().config);
    }
    ~ScrollContainerTest() override {
        // The scrollers are released while the context still points to the pool; the pointer is
        // cleared before the pool itself is destroyed with the fixture's members.
        pool->releaseAll();
        ctx().kineticScrollPool = nullptr;
        setThreadUIConfig(nullptr);
        QVWidget::scrollInstantMode = savedInstant_;
    }
    // A container at (0, 0) with 10 px bars and a content of a fixed size.
    QVScrollContainer* container(int32_t w, int32_t h, int32_t cw, int32_t ch) {
        auto* sc = new QVScrollContainer;
        // Each bar gets only its thickness, the other length staying unset. With both bars shown
        // the view is therefore 10 px smaller than the container each way.
        sc->hBar.setLayoutParams(fixedSize(kUnsetLength, 10));
        sc->vBar.setLayoutParams(fixedSize(10, kUnsetLength));
        content = new QVWidget;
        content->setLayoutParams(fixedSize(cw, ch));
        // The content goes into the container's root, the part that is translated when scrolling,
        // and not beside the bars.
        sc->root.insertChild(content, 0, nullptr, 0);
        panel->insertChild(sc, 0, nullptr, 0);
        sc->setRect({0, 0, w, h});
        sc->runPendingLayout();
        return sc;
    }
    // 300 x 200 with no horizontal bar: a 200 px view beside the vertical one.
    QVScrollContainer* tall(int32_t cw, int32_t ch) {
        QVScrollContainer* sc = container(300, 200, cw, ch);
        // The container was already laid out with both bars, so the view becomes the full 200 px
        // high only after another layout pass.
        sc->setScrollAxisX(mode(ScrollbarMode::Off));
        sc->runPendingLayout();
        return sc;
    }
    // Only the bar mode is chosen; setting the result on an axis also puts its other options back
    // to their defaults.
    static ScrollAxisOptions mode(ScrollbarMode m) {
        ScrollAxisOptions o;
        o.scrollbar = m;
        return o;
    }
    void wheel(int32_t x, int32_t y, float dy, int32_t mods = 0) {
        core.postWheel(main, x, y, 0, dy, mods);
        core.drainInputQueue();
    }
    // One frame of the pool at 60 frames a second on the manual clock.
    void frame() {
        // The clock moves by the same amount as the pool's step, so that times read from the clock
        // and the step length agree.
        clock.now += 1.0 / 60.0;
        pool->update(1.0 / 60.0);
    }

    // The fixture owns the pool; the context holds only a plain pointer to it.
    std::unique_ptr<KineticScrollPool> pool;
    QVWidget* content = nullptr;
    bool savedInstant_ = false;
};

TEST_F(ScrollContainerTest, SmallContentIsStretchedOrAlignedAndCannotScroll) {
    QVScrollContainer* sc = container(200, 100, 50, 40);
    EXPECT_EQ(content->getRect(), (jx::Rect{0, 0, 190, 90})) << "grow fills the view beside the bars";
    EXPECT_EQ(sc->getScrollInfo().xMax, 0);
    EXPECT_EQ(sc->getScrollInfo().yMax, 0);

    const struct {
        AlignContent align;
        int32_t x;
    } cases[] = {{AlignContent::Start, 0}, {AlignContent::Center, 70}, {AlignContent::End, 140}};
    for (const auto& c : cases) {
        ScrollAxisOptions o;
        // Growing has to be off here: stretched content fills the view and leaves nothing to
        // align. Of the 190 px view, 50 px content leaves 140 free, so centred it starts at 70 and
        // at the end at 140.
        o.adaptContent = AdaptContent::None;
        o.align = c.align;
        sc->setScrollAxisOptions(o);
        sc->runPendingLayout();
        EXPECT_EQ(content->getRect().x, c.x) << int(c.align);
        EXPECT_EQ(content->getRect().width, 50);
    }
}

TEST_F(ScrollContainerTest, AutoBarsFollowTheOverflow) {
    QVScrollContainer* sc = container(200, 100, 201, 50);
    sc->setScrollAxisX(mode(ScrollbarMode::Auto));
    sc->setScrollAxisY(mode(ScrollbarMode::On));
    sc->runPendingLayout();
    EXPECT_EQ(sc->hBarBox.getVisibility(), QVWidget::kVisible) << "1 px wider than the full width";
    // 195 px is wider than the 190 px left beside the vertical bar, yet no horizontal bar appears,
    // because the choice is made against the full 200 px.
    content->setLayoutParams(fixedSize(195, 50));
    sc->runPendingLayout();
    EXPECT_EQ(sc->hBarBox.getVisibility(), QVWidget::kInvisible) << "fits the full width: no bar";
    EXPECT_EQ(sc->vBarBox.getVisibility(), QVWidget::kVisible);
}

// Runs a function from the manager's stop callback of a zero-length animation.
void runInStopCallback(AnimationManager& manager, std::function<void()> body, double& clock) {
    auto* a = new AnimationObject;
    a->setStopCallback([body](AnimationObject*, bool) { body(); });
    manager.startAnimation(a, 0, 0.0);
    // The clock moves on so that the update finds the animation over and calls the stop callback
    // from inside itself. The body thus runs while the manager's callback depth is above zero.
    clock += 1.0 / 60.0;
    manager.update();
}

// A layout inside an animation's callbacks keeps the bars as they are and
// lets a later bar request through; the layout-updated check waits until
// the callbacks are over.
TEST_F(ScrollContainerTest, AnimationCallbacksKeepTheBarsUntilTheyAreOver) {
    QVScrollContainer* sc = container(200, 100, 150, 50);
    sc->setScrollAxisX(mode(ScrollbarMode::Off));
    sc->setScrollAxisY(mode(ScrollbarMode::Auto));
    sc->runPendingLayout();
    ASSERT_EQ(sc->vBarBox.getVisibility(), QVWidget::kInvisible);
    int32_t depthSeen = 0;
    runInStopCallback(
        manager,
        [&] {
            // The depth is noted inside and checked afterwards, which proves that the body ran,
            // and ran within a callback. Without that the unchanged bar would prove nothing.
            depthSeen = manager.callbackDepth();
            content->setLayoutParams(fixedSize(150, 300));
            sc->invalidateLayout(3, false);
            sc->runPendingLayout();
            sc->onLayoutUpdated();
        },
        animationClock);
    EXPECT_GT(depthSeen, 0);
    EXPECT_EQ(sc->vBarBox.getVisibility(), QVWidget::kInvisible) << "kept while in the callback";
    // The new limits are taken over even though the bar is held back, so for now the axis can
    // scroll while its bar is hidden. That mismatch is what the later check looks for.
    EXPECT_GT(sc->getScrollInfo().yMax, 0);
    EXPECT_FALSE(sc->layoutPending) << "no bar check inside the callback";
    // Outside, the hidden bar of a scrollable axis asks for a layout once.
    sc->onLayoutUpdated();
    EXPECT_TRUE(sc->layoutPending);
    // The latch marks the request as made, which keeps a bar that stays hidden from asking for
    // layout after layout. The layout inside the next callback must release it, or the bar would
    // never appear.
    EXPECT_TRUE(sc->barRequestLatch);
    // That layout runs inside another callback: the bars stay, and the
    // request may be made again afterwards.
    runInStopCallback(
        manager, [&] { sc->runPendingLayout(); }, animationClock);
    EXPECT_EQ(sc->vBarBox.getVisibility(), QVWidget::kInvisible);
    sc->onLayoutUpdated();
    ASSERT_TRUE(sc->layoutPending) << "asked again after the callback's layout";
    sc->runPendingLayout();
    EXPECT_EQ(sc->vBarBox.getVisibility(), QVWidget::kVisible);
}

TEST_F(ScrollContainerTest, PaddingIsCountedOnceForOverflowingContent) {
    QVScrollContainer* sc = container(200, 100, 300, 50);
    sc->setScrollAxisY(mode(ScrollbarMode::Off));
    sc->setScrollAxisX(mode(ScrollbarMode::Off));
    sc->setPadding(10, 0, 10, 0);
    sc->invalidateLayout(3, false);
    sc->runPendingLayout();
    EXPECT_EQ(content->getRect().width, 300);
    EXPECT_EQ(content->getRect().x, 10);
    // 10 + 300 + 10 is 320, less the 200 px view leaves 120. Counting the padding twice would give
    // 140.
    EXPECT_EQ(sc->getScrollInfo().xMax, 120);
}

TEST_F(ScrollContainerTest, OverscrollIsKeptAndShrinksTheBarsVisiblePart) {
    QVScrollContainer* sc = container(200, 110, 190, 400);
    // The view is 110 less the 10 px horizontal bar, so 400 px of content leaves a range of 300.
    EXPECT_EQ(sc->getScrollInfo().yMax, 300);
    EXPECT_EQ(sc->vBar.getVisible(), 100);
    sc->scrollTo({0, 500}, true);
    EXPECT_EQ(sc->getScrollInfo().y, 300) << "clamped";
    // The second argument decides about clamping. Unclamped, the position keeps the 40 px beyond
    // the end; the bar shows them by shrinking its visible part from 100 to 60 while its value
    // stays at the maximum.
    sc->scrollTo({0, 340}, false);
    EXPECT_EQ(sc->getScrollInfo().y, 340) << "stored as an overscroll";
    EXPECT_EQ(sc->vBar.getVisible(), 60);
    EXPECT_EQ(sc->vBar.getValueDouble(), 300);
    EXPECT_EQ(content->getRect().y - sc->root.getChildTranslation().y, 340);
    // Changed events of the bar moving at its own value must not undo it.
    sc->updateScrollBars();
    EXPECT_EQ(sc->getScrollInfo().y, 340);
    // The user moving the bar does scroll.
    sc->vBar.setValue(120.0, false);
    EXPECT_EQ(sc->getScrollInfo().y, 120);
}

TEST_F(ScrollContainerTest, ResizeKeepsTheVerticalFraction) {
    QVScrollContainer* sc = container(200, 110, 190, 400);
    content->setLayoutParams({kUnsetLength, 190, kUnsetLength, kUnsetLength, 400, kUnsetLength});
    sc->scrollTo({0, 150}, true); // half of 0..300
    content->setLayoutParams(fixedSize(190, 700));
    // The view becomes 101 px high, so the range is 700 - 101 = 599 and half of it is 299.5. The
    // position is already up to date when setRect returns, with no layout run by hand.
    sc->setRect({0, 0, 200, 111});
    EXPECT_EQ(sc->getScrollInfo().yMax, 599);
    EXPECT_EQ(sc->getScrollInfo().y, 300) << "half of the new range, rounded";
}

TEST_F(ScrollContainerTest, WheelAndKeysScrollOnlyWhileTheyCan) {
    QVScrollContainer* sc = tall(290, 2000);
    // Instant mode makes each wheel step and key land at once, so no frames are needed between the
    // checks.
    QVWidget::scrollInstantMode = true;
    wheel(50, 50, 1);
    EXPECT_EQ(sc->getScrollInfo().y, 25) << "a notch is 1/8 of the 200 px view";
    sc->scrollTo({0, int32_t(sc->getScrollInfo().yMax)}, true);
    panel->events.clear();
    wheel(50, 50, 1);
    EXPECT_EQ(panel->count(kEventWheel), 1) << "at the limit the wheel goes on to the ancestors";

    sc->scrollTo({0, 0}, true);
    QVWidget::setFocusedWidget(content, 0);
    // The focus is put on the content, so the keys reach the container by way of a child.
    content->flags |= QVWidget::kFocusable;
    QVWidget::setFocusedWidget(content, 0);
    ctx().config.arrowKeysChangeFocus = 1;
    key(key::kDown, true);
    key(key::kDown, false);
    EXPECT_EQ(sc->getScrollInfo().y, 0) << "arrows change focus";
    key(key::kPgDn, true);
    key(key::kPgDn, false);
    // A page is the whole 200 px view.
    EXPECT_EQ(sc->getScrollInfo().y, 200);
    key(22, true);
    key(22, false);
    // 1800 is the end of the range: 2000 px of content less the 200 px view.
    EXPECT_EQ(sc->getScrollInfo().y, 1800);
    // With focus movement by arrows switched off, the same kind of key that did nothing above now
    // scrolls.
    ctx().config.arrowKeysChangeFocus = 0;
    key(key::kUp, true);
    EXPECT_EQ(sc->getScrollInfo().y, 1760) << "one line of 40";
}

TEST_F(ScrollContainerTest, FlipModesSwapTheWheelAxes) {
    // The content is exactly as high as the 190 px view above the horizontal bar, so only the
    // horizontal axis has anywhere to go.
    QVScrollContainer* sc = container(300, 200, 1000, 190);
    sc->setScrollAxisY(mode(ScrollbarMode::Off));
    sc->runPendingLayout();
    QVWidget::scrollInstantMode = true;
    sc->wheelMode = WheelScrolling::Flip;
    wheel(50, 50, 1);
    EXPECT_EQ(sc->getScrollInfo().x, 38) << "1/8 of the 300 px width";
    sc->wheelMode = WheelScrolling::FlipAuto;
    wheel(50, 50, 1); // the vertical axis cannot scroll: swapped
    // 300 / 8 is 37.5, rounded to 38 for each notch, so two notches give 76 and not 75.
    EXPECT_EQ(sc->getScrollInfo().x, 76);
    sc->wheelMode = WheelScrolling::On;
    panel->events.clear();
    wheel(50, 50, 1);
    // Without flipping, a vertical notch stays on the axis that cannot move, so the event passes
    // on to the panel.
    EXPECT_EQ(panel->count(kEventWheel), 1);
}

TEST_F(ScrollContainerTest, FullPoolScrollsAtOnce) {
    std::vector<std::unique_ptr<QVScrollContainer>> busy;
    for (int i = 0; i < 16; ++i) {
        busy.push_back(std::make_unique<QVScrollContainer>());
        // Sixteen other containers each take a scroller and hold it, which uses up the pool before
        // the tested container asks for one.
        ASSERT_NE(QVWidget::getKineticScroller(busy.back().get()), nullptr);
    }
    QVScrollContainer* sc = tall(290, 2000);
    wheel(50, 50, 1);
    EXPECT_EQ(sc->getScrollInfo().y, 25) << "no scroller to be had: at once";
    busy.clear();
}

TEST_F(ScrollContainerTest, WheelAnimatesThroughThePooledScroller) {
    QVScrollContainer* sc = tall(290, 2000);
    wheel(50, 50, 1);
    EXPECT_EQ(sc->getScrollInfo().y, 0) << "animated, not a jump";
    EXPECT_TRUE(pool->isAnyActive());
    // The frame limit makes a scroller that never settles fail the check below instead of looping
    // for ever.
    for (int i = 0; i < 60 && pool->activeCount(); ++i) frame();
    EXPECT_EQ(sc->getScrollInfo().y, 25);
    EXPECT_EQ(pool->activeCount(), 0) << "an idle scroller goes back to the pool";
    EXPECT_EQ(sc->vBar.getMaximum(), 1800);
    EXPECT_EQ(sc->vBar.getVisible(), 200);
}

TEST_F(ScrollContainerTest, DragScrollsAndAQuickReleaseFlings) {
    QVScrollContainer* sc = tall(290, 2000);
    clock.now = 1.0;
    press(50, 150);
    for (int i = 1; i <= 10; ++i) {
        // The moves are 10 px every 10 ms, a steady 1000 px a second, which leaves enough speed at
        // the release to start a fling. The clock must advance between moves, as speed is distance
        // over time.
        clock.now += 0.01;
        move(50, 150 - 10 * i);
    }
    const int64_t dragged = sc->getScrollInfo().y;
    // A little of the 100 px may be held back before the press counts as a pan, so a range is
    // checked and not one number.
    EXPECT_GT(dragged, 90);
    EXPECT_LE(dragged, 100);
    release(50, 50);
    KineticScroller* k = QVWidget::getScrollPoolEntry(sc);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->state(), KineticScroller::kFlinging);
    frame();
    frame();
    EXPECT_GT(sc->getScrollInfo().y, dragged);
    press(50, 150);
    EXPECT_EQ(QVWidget::getScrollPoolEntry(sc), nullptr) << "a press stops the fling";
    const int64_t stopped = sc->getScrollInfo().y;
    // A further frame shows that the press ended the motion and did not merely drop the pool
    // entry.
    frame();
    EXPECT_EQ(sc->getScrollInfo().y, stopped);
    release(50, 150);
}

// A touch-pad pan that begins over the vertical bar (outside the scroll
// target) drags the content of the bar's container, as one over the content
// does, instead of turning into wheel steps.
TEST_F(ScrollContainerTest, APanBegunOverTheBarDragsItsContainer) {
    QVScrollContainer* sc = tall(290, 2000);
    ASSERT_TRUE(sc->vBarBox.getVisibility() == QVWidget::kVisible);
    for (QVWidget* chrome :
         {static_cast<QVWidget*>(&sc->hBarBox), static_cast<QVWidget*>(&sc->vBarBox), &sc->corner})
        EXPECT_TRUE(chrome->flags & QVWidget::kScrollChrome);
    clock.now = 1.0;
    // x = 295 lies in the bar, which covers 290 to 300 of the container.
    core.postPanBegin(main, 295, 100, 0);
    core.postPanUpdate(main, 0, -30, 0);
    core.drainInputQueue();
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kDragging);
    EXPECT_EQ(ctx().touchDragState().gesture.target.get(), sc);
    // All 30 px arrive: unlike a drag with the pressed pointer, no starting threshold is taken off
    // the pan.
    EXPECT_EQ(sc->getScrollInfo().y, 30);
    core.postPanEnd(main);
    core.drainInputQueue();
    EXPECT_EQ(ctx().touchDragState().gesture.state, TouchGesture::kNone);
}

// A container that zooms from 1 to 4 and records where it was asked to.
class ZoomingContainer : public QVScrollContainer {
public:
    // Reports the factor last stored by zoomAt, so each step of an animated zoom goes on from the
    // one before.
    ZoomInfo getZoomInfo() override {
        ZoomInfo z;
        z.xMax = z.yMax = 4.0;
        z.xZoom = z.yZoom = zoom;
        return z;
    }
    // Takes only the horizontal factor and leaves the scroll position alone; the anchors are kept
    // for every call so that a whole animation can be checked.
    void zoomAt(double zx, double, WidgetPoint anchor, bool) override {
        zoom = zx;
        anchors.push_back(anchor);
    }
    double zoom = 1.0;
    std::vector<WidgetPoint> anchors;
};

TEST_F(ScrollContainerTest, CtrlWheelZoomsAtThePointerOverADeepTarget) {
    auto* sc = new ZoomingContainer;
    content = new QVWidget;
    content->setLayoutParams(fixedSize(400, 300));
    sc->root.insertChild(content, 0, nullptr, 0);
    auto* inner = new QVWidget;
    content->insertChild(inner, 0, nullptr, 0);
    panel->insertChild(sc, 0, nullptr, 0);
    sc->setRect({100, 50, 300, 200});
    sc->runPendingLayout();
    // Placed after the layout pass, so that its rectangle is the one given here. The pointer lies
    // inside it, at (30, 20) in its own coordinates, which differs from the (50, 30) expected in
    // the container's.
    inner->setRect({20, 10, 100, 100});
    // Over the inner widget, 50 x 30 into the container.
    wheel(150, 80, -1.0f, kModCtrl);
    for (int i = 0; i < 120 && pool->isAnyActive(); ++i) frame();
    // The loop below would pass on an empty list, so at least one zoom call is required first.
    ASSERT_FALSE(sc->anchors.empty());
    for (const WidgetPoint& a : sc->anchors) EXPECT_EQ(a, (WidgetPoint{50, 30}));
    EXPECT_GT(sc->zoom, 1.0);
}

TEST_F(ScrollContainerTest, PaintTranslatesContentAndFadesWhereContentIsHidden) {
    QVScrollContainer* sc = tall(290, 2000);
    sc->scrollTo({0, 100}, true);
    EXPECT_EQ(sc->root.getChildTranslation(), (WidgetPoint{0, -100}));
    EXPECT_EQ(content->getRectInRoot().y, -100) << "painted at minus the position";
    DrawList list;
    PaintProps props;
    sc->paintRoot(list, props);
    // The fade bands: top and bottom in the middle, none at the bottom end.
    jx::Rect bands[4];
    // Entry 2 is the top band and entry 3 the bottom one. At position 100 of 1800 content is
    // hidden both ways, so both have the full 8 px; at 1800 nothing is left below.
    QVBoxLayout::computeEdgeShadowRects(sc->getViewportRect(), sc->getScrollInfo(), 8, bands);
    EXPECT_EQ(bands[2].height, 8);
    EXPECT_EQ(bands[3].height, 8);
    sc->scrollTo({0, 1800}, true);
    QVBoxLayout::computeEdgeShadowRects(sc->getViewportRect(), sc->getScrollInfo(), 8, bands);
    EXPECT_EQ(bands[3].height, 0);
    // Painting again at the end runs the path where the bottom band is empty.
    sc->paintRoot(list, props);
}

TEST_F(ScrollContainerTest, ReaderTableAndRegistration) {
    auto* sc = jx::typedObjectCast<QVScrollContainer>(
        load("QVScrollContainer\n\tscroll-axis\n\t\tscrollbar off\n\tscroll-axis-y\n\t\tscrollbar auto\n"
             "\t\tadapt-content shrink grow\n\tscrollbar-fade-delay 100000\n\twheel-scroll nothing\n"
             "\tQVWidget\n\t\tid first\n\tQVWidget\n"));
    ASSERT_NE(sc, nullptr);
    // The general scroll-axis block sets both axes and the later scroll-axis-y block replaces
    // values for y alone. So x keeps off and its default grow, while y ends with auto and both
    // ways of adapting.
    EXPECT_EQ(sc->getScrollAxisX().scrollbar, ScrollbarMode::Off);
    EXPECT_EQ(sc->getScrollAxisY().scrollbar, ScrollbarMode::Auto);
    EXPECT_EQ(sc->getScrollAxisY().adaptContent, AdaptContent::All);
    EXPECT_EQ(sc->getScrollAxisX().adaptContent, AdaptContent::Grow);
    EXPECT_EQ(sc->fadeDelay, 100000);
    EXPECT_EQ(sc->wheelMode, WheelScrolling::On) << "an unknown name keeps the mode";
    EXPECT_EQ(sc->root.childCount(), 2) << "children land in the content root";
    EXPECT_EQ(sc->contentWidget()->id, QVID("first"));
    // The bar's own hiding of a full thumb follows the axis mode: off under auto, on once the bar
    // is permanently shown.
    EXPECT_FALSE(sc->vBar.getHideFullThumb());
    sc->setScrollAxisY(mode(ScrollbarMode::On));
    EXPECT_TRUE(sc->vBar.getHideFullThumb());
    EXPECT_EQ(QVScrollContainer().fadeDelay, -1);

    const WidgetFactoryEntry* e = processWidgetFactories().findFactory("QVScrollContainer");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->valueType, 0);
    EXPECT_EQ(e->properties, scrollContainerPropertyTable());
    const PropertyTable* table = scrollContainerPropertyTable();
    const char* const rows[][2] = {{"scroll-axis-x", "Scroll Axis X"},
                                   {"scroll-axis-y", "Scroll Axis Y"},
                                   {"scrollbar-fade-delay", "Scrollbar Fade Delay"},
                                   {"overflow-fadeout", "Paint Fadeout"},
                                   {"clip-always", "Always Clip"},
                                   {"wheel-scroll", "Wheel Scrolling"},
                                   {"resize-scroll", "Resize Autoscroll"},
                                   {"disable-overscroll", "Disable Overscroll"},
                                   {"scroll-predominant-axis", "Scroll Axis Lock"}};
    // The inherited rows come first in the table's own list, so the container's nine start after
    // the base widget's count.
    const uint32_t first = widgetPropertyTable()->ownProperties().size();
    ASSERT_EQ(table->ownProperties().size(), first + 9);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(table->ownProperties().at(first + i)->key().sv(), rows[i][0]);
        EXPECT_EQ(table->ownProperties().at(first + i)->displayName().sv(), rows[i][1]);
    }
    // Only the fade delay declares a default (-1): the fresh container's
    // other values read as values, so the inspector and the text output
    // show them.
    QVWidget* w = e->create();
    PropertyContext at;
    at.initForWidget(w, nullptr, nullptr, 0);
    // Starts at 2 because the two axis rows are not part of this check.
    for (uint32_t i = 2; i < 9; ++i) {
        const PropertyBase* p = table->ownProperties().at(first + i);
        EXPECT_EQ(p->isDefaultValue(at.withProperty(p, 0)), i == 2) << rows[i][0];
    }
    // The created widget was never put into a tree, so the test has to delete it.
    delete w;
}

// Resource text builds a 300 x 200 container around 50 buttons 40 px high
// (2,000 px of content) with a time ruler below; it is laid out, painted
// and driven through Core and the pool, one pool step per frame.
std::string scrollPanelText() {
    std::string t =
        "QVScrollContainer\n\tid scroll\n\tscroll-axis-x\n\t\tscrollbar off\n"
        "\tscroll-axis-y\n\t\tscrollbar auto\n\tQVBoxLayout\n\t\tid column\n\t\taxis y\n\t\tspacing 0\n";
    for (int i = 0; i < 50; ++i)
        t += "\t\tQVButton\n\t\t\ttext Row " + std::to_string(i) + "\n\t\t\tlp\n\t\t\t\theight 40\n";
    // Tabs give the nesting: the buttons sit in the column, and the ruler, with no tab, becomes a
    // sibling of the container.
    return t + "QVRuler\n\tid ruler\n\ttype time\n";
}

// Takes over the pool, clock and input helpers of the container tests but gets its widgets from
// text. build() has to succeed before drive(), which uses both pointers without checking them.
class ScrollPanelTest : public ScrollContainerTest {
protected:
    // Loads the panel and lays it out; the vertical bar's width, which a
    // style sheet gives once layout takes style lengths, comes from its
    // layout parameters.
    void build() {
        // The factories must be registered before the text is read, as it creates its widgets by
        // type name.
        registerExtraStandardWidgets(processWidgetFactories());
        ASSERT_TRUE(widgetsReader().loadResourceText(panel, scrollPanelText()));
        sc = jx::typedObjectCast<QVScrollContainer>(panel->getWidget(QVID("scroll")));
        ruler = jx::typedObjectCast<QVRuler>(panel->getWidget(QVID("ruler")));
        ASSERT_NE(sc, nullptr);
        ASSERT_NE(ruler, nullptr);
        ASSERT_EQ(sc->contentWidget(), panel->getWidget(QVID("column")));
        // The width has to be set before the layout at the end of this method, which places the
        // bar.
        sc->vBar.setLayoutParams(fixedSize(10, kUnsetLength));
        sc->setRect({0, 0, 300, 200});
        ruler->setRect({0, 200, 300, 20});
        root()->layoutWindowTree();
    }
    void drive();
    QVScrollContainer* sc = nullptr;
    QVRuler* ruler = nullptr;
};

// One long run in which each stage starts from the position the last one left: 0, then 25 after
// the notch, 225 after a page, 1800 at the end. Changing one stage shifts the numbers of those
// that follow.
void ScrollPanelTest::drive() {
    DrawList list;
    PaintProps props;
    root()->paintRoot(list, props);
    EXPECT_EQ(sc->vBarBox.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(sc->vBarBox.getRect().width, 10);
    EXPECT_EQ(sc->vBar.getMaximum(), 1800);
    EXPECT_EQ(sc->vBar.getVisible(), 200);

    // A wheel notch animates to 1/8 of the 200 px view.
    wheel(50, 50, 1);
    EXPECT_EQ(sc->getScrollInfo().y, 0);
    for (int i = 0; i < 60 && pool->activeCount(); ++i) frame();
    EXPECT_EQ(sc->getScrollInfo().y, 25);

    QVWidget* first = sc->contentWidget()->firstChild();
    QVWidget::setFocusedWidget(first, 0);
    auto keyThenFrames = [&](int32_t k) {
        key(k, true);
        key(k, false);
        // Lets the animation finish before the position is read; the limit of 120 frames ends the
        // wait if it never does.
        for (int i = 0; i < 120 && pool->activeCount(); ++i) frame();
    };
    keyThenFrames(key::kPgDn);
    EXPECT_EQ(sc->getScrollInfo().y, 225);
    root()->paintRoot(list, props);
    EXPECT_EQ(first->getRectInRoot().y, first->getRect().y - 225) << "painted at minus the position";
    jx::Rect bands[4];
    QVBoxLayout::computeEdgeShadowRects(sc->getViewportRect(), sc->getScrollInfo(), 8, bands);
    EXPECT_EQ(bands[3].height, 8) << "content hidden below: a bottom fade";
    keyThenFrames(22);
    EXPECT_EQ(sc->getScrollInfo().y, 1800);
    QVBoxLayout::computeEdgeShadowRects(sc->getViewportRect(), sc->getScrollInfo(), 8, bands);
    EXPECT_EQ(bands[3].height, 0) << "at the end: none";

    // A 100 px drag up scrolls by the drag less what the pan threshold
    // held back (threshold - 1) and a quick release flings on until a
    // press stops it.
    sc->scrollTo({0, 500}, true);
    clock.now = 10.0;
    press(50, 150);
    for (int i = 1; i <= 10; ++i) {
        clock.now += 0.01;
        move(50, 150 - 10 * i);
    }
    // With a threshold of 4, for example, 3 px are held back and the drag ends at 597.
    EXPECT_EQ(sc->getScrollInfo().y, 500 + 100 - (ctx().config.panMouseThreshold - 1));
    release(50, 50);
    const int64_t released = sc->getScrollInfo().y;
    frame();
    frame();
    EXPECT_GT(sc->getScrollInfo().y, released);
    press(50, 150);
    const int64_t stopped = sc->getScrollInfo().y;
    frame();
    EXPECT_EQ(sc->getScrollInfo().y, stopped);
    // The press that stopped the fling is ended here, so that the press on the ruler below begins
    // a gesture of its own.
    release(50, 150);

    // The ruler below pans when dragged along and says so.
    ruler->setMaxZoom(10);
    ruler->setVisibleRange({0, 10}, {0, 100});
    panel->events.clear();
    press(150, 210);
    // 30 of 300 px is a tenth of the 10 visible units, so the range pans by 1 to 1..11. The single
    // move gives the single changed event counted below; the release adds none.
    move(120, 210);
    release(120, 210);
    EXPECT_NEAR(ruler->getVisibleRange().min, 1, 1e-6);
    EXPECT_NEAR(ruler->getVisibleRange().max, 11, 1e-6);
    EXPECT_EQ(panel->countFrom(kEventChanged, ruler), 1);
}

TEST_F(ScrollPanelTest, EndToEndOnTheNoStylePath) {
    build();
    // A failed ASSERT in build() only returns from build(), so the test has to stop itself before
    // drive() uses pointers that may be null.
    if (HasFatalFailure()) return;
    drive();
}

} // namespace
} // namespace qv::test
