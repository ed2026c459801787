// Scrolling requests through the context's kinetic scroll pool, with a
// scroller that records what it is asked; the pool's bookkeeping; the box
// layout's overscroll band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/draw_commands.h"
#include "render/draw_context.h"
#include "render/draw_list.h"
#include "render/tests/recording_renderer.h"
#include "test_widgets.h"
#include "ui/core/box_layout.h"
#include "ui/core/kinetic_scroller.h"

namespace qv::test {
namespace {

// Records every call as text; its state is set by the calls as a real
// scroller would (a fling keeps running until the test says otherwise).
class FakeScroller : public KineticScroller {
public:
    explicit FakeScroller(std::vector<std::string>* log) : log_(log) {}
    int32_t state() const override { return state_; }
    void beginDrag() override {
        note("beginDrag");
        state_ = kDragging;
    }
    bool dragBy(WidgetPoint d, int32_t mode) override {
        note("dragBy " + pair(d.x, d.y) + " mode " + std::to_string(mode));
        state_ = kDragging;
        if (onDrag) onDrag();
        return dragMoves;
    }
    void fling(double rate) override {
        note("fling " + number(rate));
        state_ = flingRuns ? kFlinging : kIdle;
    }
    void endDrag() override {
        note("endDrag");
        state_ = kIdle;
    }
    void stop() override {
        note("stop");
        state_ = kIdle;
    }
    void animateScrollBy(int32_t dx, int32_t dy, bool relative, double a, double b) override {
        note("animateScrollBy " + pair(dx, dy) + (relative ? " relative " : " absolute ") + number(a) + " " +
             number(b));
        state_ = kAnimating;
    }
    void animateScrollTo(int32_t x, int32_t y) override { note("animateScrollTo " + pair(x, y)); }
    void revealWidget(QVWidget*, int32_t xKind, int32_t yKind, double duration) override {
        note("revealWidget " + pair(xKind, yKind) + " " + number(duration));
        state_ = kAnimating;
    }
    void zoomByWheel(float, float, WidgetPoint) override { note("zoomByWheel"); }
    void beginPinch(WidgetPoint at) override {
        note("beginPinch " + pair(at.x, at.y));
        state_ = kPinching;
    }
    bool pinchZoom(double factor, double, double, WidgetPoint) override {
        note("pinchZoom " + number(factor));
        return true;
    }
    void step() override {
        ++steps;
        if (endsAfterStep) state_ = kIdle;
    }

    void setState(int32_t s) { state_ = s; }
    bool dragMoves = true;
    bool flingRuns = true;
    bool endsAfterStep = false;
    int steps = 0;
    std::function<void()> onDrag;

protected:
    void reset() override {
        state_ = kIdle;
        dragMoves = true;
        flingRuns = true;
        endsAfterStep = false;
        onDrag = nullptr;
    }

private:
    static std::string pair(int32_t a, int32_t b) { return std::to_string(a) + "," + std::to_string(b); }
    static std::string number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    void note(const std::string& what) { log_->push_back(what); }
    std::vector<std::string>* log_;
    int32_t state_ = kIdle;
};

// A container with a plain offset range per axis whose children move by the offset.
struct Scroller : QVWidget {
    ScrollInfo range;
    ScrollInfo getScrollInfo() override { return range; }
    void scrollTo(WidgetPoint p, bool) override {
        range.x = std::clamp<int64_t>(p.x, range.xMin, range.xMax);
        range.y = std::clamp<int64_t>(p.y, range.yMin, range.yMax);
    }
    WidgetPoint getChildTranslation() const override { return {int32_t(-range.x), int32_t(-range.y)}; }
};

class KineticTest : public WidgetTest {
protected:
    KineticTest() {
        savedInstant = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = false;
        pool.installScrollers([this] { return std::make_unique<FakeScroller>(&log); });
        ctx().kineticScrollPool = &pool;
    }
    ~KineticTest() override {
        pool.releaseAll();
        ctx().kineticScrollPool = nullptr;
        QVWidget::scrollInstantMode = savedInstant;
        QVWidget::setCancelClick(false);
    }
    FakeScroller* scrollerOf(QVWidget* w) {
        return static_cast<FakeScroller*>(QVWidget::getScrollPoolEntry(w));
    }
    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    KineticScrollPool pool;
    std::vector<std::string> log;
    bool savedInstant = false;
};

TEST_F(KineticTest, ScrollByDeltaAnimatesTheClampedDelta) {
    Scroller outer;
    outer.range = {0, 0, 0, 0, 500, 0};
    auto* inner = new Scroller;
    inner->range = {0, 100, 90, 0, 0, 0};
    outer.insertChild(inner, 0, nullptr, 0);

    // The container's own scroller, acquired for it: only the 10 pixels left.
    EXPECT_TRUE(QVWidget::scrollByDelta(inner, {30, 0}, 2.0, 0.5));
    ASSERT_NE(scrollerOf(inner), nullptr);
    EXPECT_TRUE(inner->flags2 & QVWidget::kHasKineticScroller);
    EXPECT_EQ(log.back(), "animateScrollBy 10,0 relative 2 0.5");
    EXPECT_EQ(inner->range.x, 90); // the scroller moves it, not the request
    // Nothing left on either axis: refused, no call.
    log.clear();
    inner->range.x = 100;
    EXPECT_FALSE(QVWidget::scrollByDelta(inner, {5, 0}, 1.0, 1.0));
    EXPECT_TRUE(log.empty());

    // A container without a scroller of its own under one that is animating
    // goes through the ancestor's.
    pool.releaseAll();
    QVWidget::getKineticScroller(&outer)->animateScrollTo(0, 0);
    inner->range.x = 50;
    EXPECT_TRUE(QVWidget::scrollByDelta(inner, {-20, 0}, 1.0, 1.0));
    EXPECT_EQ(scrollerOf(inner), nullptr);
    EXPECT_EQ(log.back(), "animateScrollBy -20,0 relative 1 1");
    EXPECT_EQ(pool.activeCount(), 1);
}

TEST_F(KineticTest, RequestsMoveAtOnceInInstantModeOrWithoutScrollerRecords) {
    Scroller s;
    s.range = {0, 100, 50, 0, 100, 50};
    QVWidget::scrollInstantMode = true;
    EXPECT_TRUE(QVWidget::scrollByDelta(&s, {10, -10}, 1.0, 1.0));
    EXPECT_EQ(s.range.x, 60);
    EXPECT_EQ(s.range.y, 40);
    EXPECT_TRUE(QVWidget::scrollToAnimated(&s, {5, 95}));
    EXPECT_EQ(s.range.x, 5);
    EXPECT_EQ(s.range.y, 95);
    // Even an offset already at its limit is taken in instant mode.
    EXPECT_TRUE(QVWidget::scrollByDelta(&s, {-10, 10}, 1.0, 1.0));
    EXPECT_EQ(pool.activeCount(), 0);
    EXPECT_TRUE(log.empty());

    // A pool without records (no standard widgets): the same jumps.
    QVWidget::scrollInstantMode = false;
    KineticScrollPool empty;
    ctx().kineticScrollPool = &empty;
    EXPECT_TRUE(QVWidget::scrollByDelta(&s, {20, 0}, 1.0, 1.0));
    EXPECT_EQ(s.range.x, 20);
    EXPECT_TRUE(QVWidget::scrollToAnimated(&s, {30, 30}));
    EXPECT_EQ(s.range.x, 30);
    EXPECT_FALSE(QVWidget::scrollToAnimated(&s, {30, 30}));
    EXPECT_EQ(QVWidget::getKineticScroller(&s), nullptr);
    ctx().kineticScrollPool = &pool;
}

TEST_F(KineticTest, AnimatedScrollToAnOffsetGoesFromThePosition) {
    Scroller s;
    s.range = {0, 100, 50, 0, 0, 0};
    EXPECT_FALSE(QVWidget::scrollToAnimated(&s, {50, 0}));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(QVWidget::scrollToAnimated(&s, {80, 0}));
    EXPECT_EQ(log.back(), "animateScrollBy 30,0 absolute 1 1");
}

TEST_F(KineticTest, PoolHasSixteenSlotsAndTheUpdateReturnsIdleScrollers) {
    std::vector<std::unique_ptr<Scroller>> containers;
    for (int i = 0; i < 17; ++i) {
        containers.push_back(std::make_unique<Scroller>());
        containers.back()->range = {0, 100, 0, 0, 0, 0};
    }
    for (int i = 0; i < 16; ++i)
        ASSERT_NE(QVWidget::getKineticScroller(containers[size_t(i)].get()), nullptr);
    EXPECT_EQ(pool.acquire(containers[16].get()), nullptr);
    // With a full pool an animated scroll moves at once, clamped; at the
    // limit nothing moves and the request says so (a wheel there stays
    // unconsumed). Revealing a child still scrolls at once.
    EXPECT_TRUE(QVWidget::scrollByDelta(containers[16].get(), {10, 0}, 1.0, 1.0));
    EXPECT_EQ(containers[16]->range.x, 10);
    EXPECT_TRUE(QVWidget::scrollToAnimated(containers[16].get(), {250, 0}));
    EXPECT_EQ(containers[16]->range.x, 100);
    EXPECT_FALSE(QVWidget::scrollToAnimated(containers[16].get(), {250, 0}));
    containers[16]->range.x = 100;
    EXPECT_FALSE(QVWidget::scrollByDelta(containers[16].get(), {10, 0}, 1.0, 1.0));
    EXPECT_EQ(pool.activeCount(), 16);
    // Asking again gives the same scroller.
    EXPECT_EQ(QVWidget::getKineticScroller(containers[3].get()), scrollerOf(containers[3].get()));

    // Releasing the middle one swaps the last into its place.
    const uint16_t place = pool.findByContainer(containers[5].get());
    QVWidget::releaseScrollPoolEntry(containers[5].get());
    EXPECT_FALSE(containers[5]->flags2 & QVWidget::kHasKineticScroller);
    EXPECT_EQ(pool.findByContainer(containers[5].get()), KineticScrollPool::kNone);
    EXPECT_EQ(pool.findByContainer(containers[15].get()), place);
    EXPECT_EQ(pool.activeCount(), 15);

    // Animating scrollers step; those that end idle go back, and a deleted
    // container gives its slot back.
    scrollerOf(containers[0].get())->setState(KineticScroller::kAnimating);
    scrollerOf(containers[1].get())->setState(KineticScroller::kFlinging);
    scrollerOf(containers[1].get())->endsAfterStep = true;
    scrollerOf(containers[2].get())->setState(KineticScroller::kDragging);
    EXPECT_TRUE(pool.isAnyActive());
    FakeScroller* animating = scrollerOf(containers[0].get());
    pool.update();
    EXPECT_EQ(animating->steps, 1);
    EXPECT_EQ(pool.activeCount(), 2); // the animating and the dragging one
    EXPECT_NE(scrollerOf(containers[2].get()), nullptr);
    containers[0].reset();
    EXPECT_EQ(pool.activeCount(), 1);
    EXPECT_FALSE(pool.isAnyActive());
}

TEST_F(KineticTest, StoppingWithSettleLetsADragFlingOn) {
    Scroller s;
    s.range = {0, 0, 0, 0, 100, 0};
    auto* child = new QVWidget;
    s.insertChild(child, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::stopKineticScroll(child, true), 0); // none

    FakeScroller* k = static_cast<FakeScroller*>(QVWidget::getKineticScroller(&s));
    k->beginDrag();
    EXPECT_EQ(QVWidget::stopKineticScroll(child, true), KineticScroller::kDragging);
    EXPECT_EQ(log.back(), "fling 0.8");
    EXPECT_EQ(scrollerOf(&s), k); // still flinging, still bound

    // Without settling, or once it falls idle, it goes back to the pool.
    EXPECT_EQ(QVWidget::stopKineticScroll(child, false), KineticScroller::kFlinging);
    EXPECT_EQ(pool.activeCount(), 0);
    k = static_cast<FakeScroller*>(QVWidget::getKineticScroller(&s));
    k->beginDrag();
    k->flingRuns = false;
    EXPECT_EQ(QVWidget::stopKineticScroll(child, true), KineticScroller::kDragging);
    EXPECT_EQ(pool.activeCount(), 0);
}

TEST_F(KineticTest, DragToScrollHoldsBackTheThresholdThenDragsTheScroller) {
    Scroller s;
    s.range = {0, 100, 50, 0, 0, 0};
    auto* child = new QVWidget;
    s.insertChild(child, 0, nullptr, 0);
    EXPECT_FALSE(QVWidget::dragToScroll(child, {2, 0}, {5, 0}, 0)); // travel below 6
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(QVWidget::dragToScroll(child, {2, 0}, {7, 0}, 0));
    EXPECT_EQ(log.back(), "dragBy -1,0 mode 0");
    EXPECT_TRUE(child->flags & QVWidget::kKineticDrag);
    EXPECT_TRUE(QVWidget::getCancelClick());
    EXPECT_NE(scrollerOf(&s), nullptr);
    EXPECT_TRUE(QVWidget::dragToScroll(child, {4, 0}, {11, 0}, 0));
    EXPECT_EQ(log.back(), "dragBy -4,0 mode 0");
    // A step that does not move still answers true while the drag runs.
    scrollerOf(&s)->dragMoves = false;
    EXPECT_TRUE(QVWidget::dragToScroll(child, {4, 0}, {15, 0}, 0));

    // Ending the drag flings the dragging scroller and clears the mark.
    QVWidget::endKineticDrag(child);
    EXPECT_EQ(log.back(), "fling 0.8");
    EXPECT_FALSE(child->flags & QVWidget::kKineticDrag);

    // A first step that does not move answers false and leaves no mark.
    scrollerOf(&s)->dragMoves = false;
    EXPECT_FALSE(QVWidget::dragToScroll(child, {3, 0}, {8, 0}, 0));
    EXPECT_FALSE(child->flags & QVWidget::kKineticDrag);
}

TEST_F(KineticTest, DragThresholdFollowsTheConfigurationAndTheDpi) {
    struct LongClicks : WidgetServices {
        int cancelled = 0;
        void cancelLongClick(QVWidget*) override { ++cancelled; }
    } services;
    ctx().services = &services;
    ctx().config.panTouchThreshold = 16;
    struct Case {
        int32_t mode;
        float scale;
        int32_t travel;
        bool scrolls;
    } cases[] = {
        {0, 1.0f, 5, false},  {0, 1.0f, 6, true},  {0, 1.5f, 8, false},  {0, 1.5f, 9, true},
        {1, 1.0f, 15, false}, {1, 1.0f, 16, true}, {1, 2.0f, 31, false}, {2, 1.0f, 0, true},
    };
    for (const Case& c : cases) {
        Scroller s;
        s.range = {0, 100, 50, 0, 0, 0};
        s.scale = c.scale;
        const int before = services.cancelled;
        EXPECT_EQ(QVWidget::dragToScroll(&s, {3, 0}, {c.travel, 0}, c.mode), c.scrolls)
            << c.mode << " " << c.scale << " " << c.travel;
        // Once it counts as a drag, the long click is off.
        EXPECT_EQ(services.cancelled - before, c.scrolls ? 1 : 0);
    }
    ctx().services = nullptr;
}

TEST_F(KineticTest, ScrollableAncestorStopsAtTheBoundaryOnlyWhenAsked) {
    // A scrolling outer widget whose scroll target is an unrelated widget,
    // so it scrolls the inner ones only past a boundary.
    struct Elsewhere : Scroller {
        QVWidget other;
        QVWidget* getScrollTarget() override { return &other; }
    } outer;
    outer.range = {0, 0, 0, 0, 100, 0};
    auto* middle = new QVWidget;
    outer.insertChild(middle, 0, nullptr, 0);
    auto* leaf = new QVWidget;
    middle->insertChild(leaf, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::findScrollableAncestor(leaf, true), nullptr);
    EXPECT_EQ(QVWidget::findScrollableAncestor(&outer, false), &outer);
    middle->styleFlags |= QVWidget::kScrollBoundary;
    EXPECT_EQ(QVWidget::findScrollableAncestor(leaf, false), nullptr);
    EXPECT_EQ(QVWidget::findScrollableAncestor(leaf, true), &outer);
    // A container that scrolls through its own content is found without the boundary.
    Scroller plain;
    plain.range = outer.range;
    auto* child = new QVWidget;
    plain.insertChild(child, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::findScrollableAncestor(child, false), &plain);
}

// A container whose scroll target is its content root: its bars and corner
// lie outside the target, and only the scroll-chrome mark of the child they
// hang from lets a pan on them find the container.
TEST_F(KineticTest, ScrollChromeFindsItsOwnContainer) {
    struct WithContent : Scroller {
        QVWidget* content = nullptr;
        QVWidget* getScrollTarget() override { return content; }
    } container;
    container.range = {0, 0, 0, 0, 100, 0};
    container.content = new QVWidget;
    container.insertChild(container.content, 0, nullptr, 0);
    auto* box = new QVWidget;
    container.insertChild(box, 0, nullptr, 0);
    auto* bar = new QVWidget;
    box->insertChild(bar, 0, nullptr, 0);
    auto* inContent = new QVWidget;
    container.content->insertChild(inContent, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::findScrollableAncestor(inContent, false), &container);
    EXPECT_EQ(QVWidget::findScrollableAncestor(bar, false), nullptr);
    box->flags |= QVWidget::kScrollChrome;
    EXPECT_EQ(QVWidget::findScrollableAncestor(bar, false), &container);
    EXPECT_EQ(QVWidget::findScrollableAncestor(box, false), &container);
    // The mark names the parent's chrome only: an outer scroller is not
    // reached through it.
    Scroller outer;
    outer.range = container.range;
    auto* holder = new QVWidget;
    outer.insertChild(holder, 0, nullptr, 0);
    auto* marked = new QVWidget;
    marked->flags |= QVWidget::kScrollChrome;
    holder->insertChild(marked, 0, nullptr, 0);
    auto* leaf = new QVWidget;
    marked->insertChild(leaf, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::findScrollableAncestor(leaf, false), &outer); // outer scrolls its own children
}

TEST_F(KineticTest, ScrolledRectIsTheVisibleWindowOfTheContent) {
    Scroller outer;
    outer.setRect({0, 0, 300, 300});
    auto* inner = new Scroller;
    inner->setRect({10, 20, 100, 50});
    inner->range = {0, 200, 40, 0, 200, 30};
    outer.insertChild(inner, 0, nullptr, 0);
    EXPECT_EQ(QVWidget::getScrolledRectIn(inner, inner, false), (jx::Rect{40, 30, 100, 50}));
    EXPECT_EQ(QVWidget::getScrolledRectIn(inner, &outer, false), (jx::Rect{50, 50, 100, 50}));
}

TEST_F(KineticTest, TouchCaptureMovedAwayFromAPanFlingsItsDrag) {
    Scroller s;
    s.range = {0, 0, 0, 0, 100, 50};
    auto* child = new QVWidget;
    s.insertChild(child, 0, nullptr, 0);
    auto* other = new QVWidget;
    s.insertChild(other, 0, nullptr, 0);
    PointerTracker& t = ctx().touchPoints;
    const uint16_t slot = t.add(7, child);
    ASSERT_NE(t.slot(slot), nullptr);
    ASSERT_TRUE(QVWidget::dragToScroll(child, {0, 25}, {0, 25}, 1));
    t.slot(slot)->panStarted = true;
    t.setCapture(slot, other);
    EXPECT_EQ(log.back(), "fling 0.8");
    EXPECT_FALSE(child->flags & QVWidget::kKineticDrag);
    EXPECT_EQ(scrollerOf(&s)->state(), KineticScroller::kFlinging);
    t.remove(slot);
}

TEST_F(KineticTest, WidgetDeletedDuringADragStepEndsTheStep) {
    Scroller s;
    s.range = {0, 0, 0, 0, 100, 50};
    auto* child = new QVWidget;
    s.insertChild(child, 0, nullptr, 0);
    FakeScroller* k = static_cast<FakeScroller*>(QVWidget::getKineticScroller(&s));
    k->onDrag = [child] { delete child; };
    EXPECT_TRUE(QVWidget::dragToScroll(child, {0, 3}, {0, 30}, 1));
    EXPECT_EQ(log.back(), "dragBy 0,-1 mode 1");
    EXPECT_EQ(s.firstChild(), nullptr);
}

TEST_F(KineticTest, ScrollRectIntoViewMovesByWhereTheRectangleBegins) {
    struct Case {
        jx::Rect rect;
        int64_t offset;
    } cases[] = {
        {{0, 250, 10, 20}, 170},  // below: its far edge to the visible far edge
        {{0, 40, 10, 20}, 40},    // above: its near edge to the visible near edge
        {{0, 190, 10, 20}, 100},  // begins inside, ends below: no move
        {{0, 200, 10, 20}, 120},  // begins at the visible far edge
        {{0, 90, 10, 20}, 90},    // begins above, ends inside
        {{0, 120, 10, 20}, 100},  // visible: no move
        {{0, 300, 10, 150}, 100}, // larger than the visible part: kept
        {{0, 480, 10, 20}, 400},  // clamped to the range
    };
    for (const Case& c : cases) {
        Scroller s;
        s.setRect({0, 0, 100, 100});
        s.range = {0, 0, 0, 0, 400, 100};
        QVWidget::scrollRectIntoView(&s, c.rect, false);
        EXPECT_EQ(s.range.y, c.offset) << c.rect.y;
    }
    // Animated, it goes through the scroller from the position.
    Scroller s;
    s.setRect({0, 0, 100, 100});
    s.range = {0, 0, 0, 0, 400, 100};
    QVWidget::scrollRectIntoView(&s, {0, 250, 10, 20}, true);
    EXPECT_EQ(s.range.y, 100);
    EXPECT_EQ(log.back(), "animateScrollBy 0,70 absolute 1 1");
}

TEST_F(KineticTest, RevealChildUsesThePooledScrollerElseMovesAtOnce) {
    struct Case {
        int32_t childY;
        int64_t offset;
        int32_t kind;
        int32_t delta;
    } cases[] = {
        {150, 0, 1, 85},    {150, 0, 2, 85},    {150, 0, 3, 85}, {150, 0, 4, 110},
        {10, 100, 1, -105}, {10, 100, 2, -105}, {50, 0, 3, 0},   {150, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Scroller s;
        s.setRect({0, 0, 100, 100});
        s.range = {0, 0, 0, 0, 300, c.offset};
        auto* child = new QVWidget;
        child->setRect({0, c.childY, 100, 20});
        s.insertChild(child, 0, nullptr, 0);
        EXPECT_EQ(computeScrollToRevealDelta(&s, child, 0, c.kind).y, c.delta) << c.childY << " " << c.kind;
        QVWidget::revealChild(&s, child, 0, c.kind);
        EXPECT_EQ(s.range.y, std::clamp<int64_t>(c.offset + c.delta, 0, 300));
    }
    EXPECT_TRUE(log.empty());

    Scroller s;
    s.setRect({0, 0, 100, 100});
    s.range = {0, 0, 0, 0, 300, 0};
    auto* child = new QVWidget;
    child->setRect({0, 150, 100, 20});
    s.insertChild(child, 0, nullptr, 0);
    QVWidget::getKineticScroller(&s);
    QVWidget::revealChild(&s, child, 3, 1);
    EXPECT_EQ(log.back(), "revealWidget 3,1 1");
    EXPECT_EQ(s.range.y, 0);
}

TEST_F(KineticTest, FocusScrollingBringsTheWidgetIntoEveryAncestor) {
    Scroller outer;
    outer.setRect({0, 0, 100, 100});
    outer.range = {0, 0, 0, 0, 300, 0};
    auto* inner = new Scroller;
    inner->setRect({0, 200, 100, 100});
    inner->range = {0, 0, 0, 0, 300, 0};
    outer.insertChild(inner, 0, nullptr, 0);
    auto* leaf = new QVWidget;
    leaf->setRect({0, 250, 100, 20});
    inner->insertChild(leaf, 0, nullptr, 0);
    QVWidget::scrollInstantMode = true;
    WidgetServices().scrollIntoView(leaf);
    // The inner one brings the leaf's bottom (270) to its own, then the
    // outer one brings the leaf, now at 280..300 in it, to its bottom.
    EXPECT_EQ(inner->range.y, 170);
    EXPECT_EQ(outer.range.y, 200);
    EXPECT_TRUE(log.empty());
}

TEST_F(KineticTest, PressTouchPadAndPinchHooksReachTheScroller) {
    Scroller s;
    s.range = {0, 0, 0, 0, 100, 0};
    auto* child = new QVWidget;
    s.insertChild(child, 0, nullptr, 0);
    WidgetServices hooks;
    EXPECT_EQ(hooks.beginTouchPadDrag(child), &s);
    EXPECT_EQ(log.back(), "beginDrag");
    EXPECT_TRUE(hooks.scrollByDrag(&s, 0, -3, {INT32_MAX, INT32_MAX}, 2));
    EXPECT_EQ(log.back(), "dragBy 0,3 mode 2");
    EXPECT_TRUE(hooks.flingKinetic(&s, 1.4));
    EXPECT_EQ(log.back(), "fling 1.4");
    EXPECT_TRUE(hooks.isKineticFlinging(&s));
    // A press ends the drag; the idle scroller goes back.
    hooks.endKineticDrag(child);
    EXPECT_EQ(log.back(), "endDrag");
    EXPECT_EQ(pool.activeCount(), 0);
    EXPECT_TRUE(hooks.beginKineticPinch(&s, {4, 5}));
    EXPECT_EQ(log.back(), "beginPinch 4,5");
    EXPECT_TRUE(hooks.applyKineticPinch(&s, 1.5, 1.5, 1.5, {4, 5}, {4, 5}));
    EXPECT_EQ(log.back(), "pinchZoom 1.5");
    // Touch-pad dragging turned off by the container's options.
    struct NoPad : Scroller {
        ScrollOptions getScrollOptions() override {
            ScrollOptions o;
            o.options0 = QVWidget::kScrollNoTouchPadDrag;
            return o;
        }
    } off;
    off.range = s.range;
    EXPECT_EQ(hooks.beginTouchPadDrag(&off), nullptr);
}

TEST(BoxOverscroll, BandLiesBetweenTheContentEndAndTheEdge) {
    const jx::Rect box{0, 0, 200, 50};
    struct Case {
        int32_t axis, offset, limit;
        jx::Rect band;
    } cases[] = {
        {QVBoxLayout::kAxisX, -30, 100, {0, 0, 30, 50}},
        {QVBoxLayout::kAxisX, 130, 100, {170, 0, 30, 50}},
        {QVBoxLayout::kAxisY, -10, 100, {0, 0, 200, 10}},
        {QVBoxLayout::kAxisY, 120, 100, {0, 30, 200, 20}},
        {QVBoxLayout::kAxisX, 50, 100, {}},
        {QVBoxLayout::kAxisX, -900, 100, {0, 0, 200, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVBoxLayout::computeOverscrollBand(box, c.axis, c.offset, c.limit), c.band) << c.offset;
}

// A child of a fixed preferred width.
struct Wide : QVWidget {
    void calculateContentPreferredSize(PreferredSize& out, AvailableSize) override {
        out = {250, 250, 250, 0, 20, kUnlimitedSize, 0};
    }
};

TEST_F(KineticTest, BoxPaintsTheOverscrollBandInTheBackgroundColour) {
    ContextFixture draw;
    DrawList list;
    list.listHandle = draw.context->allocateList(0);
    QVBoxLayout box(QVBoxLayout::kAxisX);
    box.setSpacing(0);
    box.insertChild(new Wide, 0, nullptr, 0);
    box.insertChild(new Wide, 0, nullptr, 0);
    box.setRect({0, 0, 300, 50});
    box.relayoutAtSize();
    ASSERT_EQ(box.getScrollLimit(), 200);
    // Pulled 40 pixels past the end, as a rubber band does (no clamping).
    box.scrollTo({240, 0}, false);
    EXPECT_EQ(box.getScrollOffset(), 240);
    auto fills = [&](uint32_t background, bool painted) {
        list.clear();
        PaintProps props;
        props.backgroundColor = background;
        props.backgroundPainted = painted;
        box.onPaintChildren(list, props);
        std::vector<std::vector<float>> out;
        CommandReader reader(*draw.context->listRecord(list.listHandle));
        uint32_t op, size;
        const uint8_t* payload;
        while (reader.next(op, payload, size))
            if (op == kOpFillRect) {
                std::vector<float> f(4);
                std::memcpy(f.data(), payload, 16);
                out.push_back(f);
            }
        return out;
    };
    EXPECT_EQ(fills(0xFF203040u, false), (std::vector<std::vector<float>>{{260, 0, 40, 50}}));
    EXPECT_TRUE(fills(0x00203040u, false).empty());
    EXPECT_TRUE(fills(0xFF203040u, true).empty());
    // The next layout pass brings the offset back into its range.
    box.invalidateLayout(3, false);
    box.relayoutAtSize();
    EXPECT_EQ(box.getScrollOffset(), 200);
    EXPECT_TRUE(fills(0xFF203040u, false).empty());
}

} // namespace
} // namespace qv::test
