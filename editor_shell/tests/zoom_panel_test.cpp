// The zoom panel: fitting the editor's design size, the zoomed content size
// and scroll range, the reset button's size, fade and animation, the strip
// and popup region placement, two-finger pinch against a recording kinetic
// scroller, and keys passing through to the root.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/easing.h"
#include "editor_shell/status_strip.h"
#include "editor_shell/zoom_panel.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_context.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Drives a ZoomPanel with a design of 2618 by about 840.5 units and follows the path from view
// size to fit scale, canvas rectangle, scroll range, reset button, strip and popup region. The
// canvas is drawn at the fit scale times the zoom, so zoom 1 shows the whole design. The fixture
// puts its own scroller pool into the widget context, so pinch steps are recorded and applied at
// once. view and zoomTo both end with a layout, as the rectangles are read straight afterwards.
// Time moves through frames, touches through the input queue.
constexpr double kStripBase = 2618.0 / 3018.0;
constexpr double kDesignWidth = 2618.0;
// The strip is 64 of its own units high, and such a unit is 2618 / 3018 of a design unit: 785 +
// 55.52 = 840.52.
const double kDesignHeight = 785.0 + 64.0 * kStripBase;
const double kStripHeight = 64.0 * kStripBase;

// Records the pinch and fling calls; a pinch step zooms the container as
// the standard scroller does.
class RecordingScroller : public KineticScroller {
public:
    int32_t state() const override { return state_; }
    void beginDrag() override {}
    bool dragBy(WidgetPoint, int32_t) override { return false; }
    void fling(double rate) override {
        flings.push_back(rate);
        state_ = kIdle;
    }
    void endDrag() override {}
    void stop() override { state_ = kIdle; }
    void animateScrollBy(int32_t, int32_t, bool, double, double) override {}
    void animateScrollTo(int32_t, int32_t) override {}
    void revealWidget(QVWidget*, int32_t, int32_t, double) override {}
    void zoomByWheel(float, float, WidgetPoint) override {}
    void beginPinch(WidgetPoint anchor) override {
        pinchStarts.push_back(anchor);
        state_ = kPinching;
    }
    // The factor is relative to the current zoom and both axes get the same result, so zoom 2 with
    // factor 1.5 asks for 3. The step is applied directly, which lets a test compare the panel's
    // zoom with the factor.
    bool pinchZoom(double factor, double, double, WidgetPoint anchor) override {
        factors.push_back(factor);
        const double z = container()->getZoomInfo().xZoom * factor;
        container()->zoomAt(z, z, anchor, true);
        return true;
    }
    void step() override {}

    std::vector<WidgetPoint> pinchStarts;
    std::vector<double> factors;
    std::vector<double> flings;

protected:
    void reset() override { state_ = kIdle; }

private:
    int32_t state_ = kIdle;
};

class ZoomPanelTest : public AnimatedWidgetsTest {
protected:
    // The pool is in place before the panel exists, so the panel's scroller comes from this
    // factory. The previous pool is remembered for the destructor to restore, as this one dies
    // with the fixture.
    ZoomPanelTest() {
        EXPECT_TRUE(pool.installScrollers([] { return std::make_unique<RecordingScroller>(); }));
        savedPool = ctx().kineticScrollPool;
        ctx().kineticScrollPool = &pool;
        zp = new ZoomPanel();
        zp->fitWidth = true;
        zp->canvas.scaleToWidth = true;
        panel->insertChild(zp, 0, nullptr, 0);
        zp->setDesignSize(kDesignWidth, kDesignHeight);
    }
    ~ZoomPanelTest() override {
        panel->removeChild(zp, 0);
        delete zp;
        ctx().kineticScrollPool = savedPool;
    }
    void layout() { root()->layoutWindowTree(); }
    void view(int32_t w, int32_t h) {
        zp->setRect({0, 0, w, h});
        layout();
    }
    StatusStrip* addStrip() {
        auto* s = new StatusStrip();
        s->baseScale = kStripBase;
        zp->setStrip(s, kStripHeight);
        layout();
        return s;
    }
    void zoomTo(double z) {
        const jx::Rect c = zp->getContentRect();
        zp->zoomAt(z, z, {c.width / 2, c.height / 2}, true);
        layout();
    }
    // The cast holds only while the fixture's pool is installed, since its factory makes nothing
    // but RecordingScroller. The result needs a null check before use.
    RecordingScroller* scroller() {
        return static_cast<RecordingScroller*>(QVWidget::getScrollPoolEntry(zp));
    }
    // Kind 0 is down, 1 is move and 2 is up; id tells the fingers apart. Draining the queue
    // delivers the event before the call returns.
    void touch(int kind, int32_t x, int32_t y, int32_t id) {
        if (kind == 0) core.postTouchDown(main, x, y, id, 0);
        if (kind == 1) core.postTouchMove(main, x, y, id, 0);
        if (kind == 2) core.postTouchUp(main, x, y, id, 0);
        core.drainInputQueue();
    }

    KineticScrollPool pool;
    KineticScrollPool* savedPool = nullptr;
    ZoomPanel* zp = nullptr;
};

TEST_F(ZoomPanelTest, FitsTheEditorToTheView) {
    const struct {
        int32_t w, h;
        double scale;
        bool widthOnly;
    } cases[] = {
        {2618, 840, 1.0, true},                    // 840 / 840.52 >= 0.94: the width decides
        {2618, 700, 700.0 / kDesignHeight, false}, // too short: the height decides
        {1400, 449, 1400.0 / kDesignWidth, true},  // the descriptor's editor size
        {1309, 1200, 0.5, true},                   // a tall view still fits the width
        {1, 500, 1.0, false},                      // no view to fit
    };
    // The width decides if the view has at least 0.94 of the height that the width scale needs.
    // For 1400 by 449 the scale 0.5348 needs 449.47, a ratio of 0.999; for 2618 by 700 the ratio
    // is 0.833 and the scale becomes 700 / 840.52.
    for (const auto& c : cases) {
        view(c.w, c.h);
        EXPECT_EQ(zp->fitsByWidth(kDesignWidth, kDesignHeight), c.widthOnly) << c.w << "x" << c.h;
        EXPECT_NEAR(zp->effectiveFitScale(), c.scale, 1e-12) << c.w << "x" << c.h;
    }
    view(2618, 840);
    EXPECT_EQ(zp->fitScale(0, kDesignHeight, false), 1.0) << "no design width";
    EXPECT_NEAR(zp->fitScale(kDesignWidth, kDesignHeight, false), 840.0 / kDesignHeight, 1e-12);
    zp->fitWidth = false;
    EXPECT_FALSE(zp->fitsByWidth(kDesignWidth, kDesignHeight));
    EXPECT_NEAR(zp->fitScale(kDesignWidth, kDesignHeight, true), 840.0 / kDesignHeight, 1e-12)
        << "without the fit-width flag the height always counts";
}

TEST_F(ZoomPanelTest, AtZoomOneTheCanvasFitsAndNothingScrolls) {
    const jx::Rect views[] = {{0, 0, 2618, 840}, {0, 0, 2618, 700}, {0, 0, 1400, 449}, {0, 0, 1000, 900}};
    for (const jx::Rect& v : views) {
        view(v.width, v.height);
        const ScrollInfo s = zp->getScrollInfo();
        EXPECT_EQ(s.xMax, 0) << v.width << "x" << v.height;
        EXPECT_EQ(s.yMax, 0) << v.width << "x" << v.height;
        const jx::Rect k = zp->canvas.getRect();
        EXPECT_LE(k.width, v.width);
        // At 2618 by 840 the exact height is 840.52, which would round to 841, a pixel more than
        // the view; the canvas has to stay inside.
        EXPECT_LE(k.height, v.height);
        EXPECT_GE(k.x, 0);
        EXPECT_GE(k.y, 0);
        // The factor follows the canvas width in whole pixels, not the exact fit: at 2618 by 700
        // it is 2180 / 2618 = 0.83270, against 0.83282.
        EXPECT_NEAR(zp->canvas.scaleFactor(), double(k.width) / kDesignWidth, 1e-12);
    }
    view(2618, 700);
    EXPECT_EQ(zp->canvas.getRect(), (jx::Rect{219, 0, 2180, 700})) << "centred across";
}

TEST_F(ZoomPanelTest, ZoomedContentScrollsByTheZoomedDesignSize) {
    view(1400, 449);
    zoomTo(2.0);
    const double g = 2.0 * 1400.0 / kDesignWidth;
    const ScrollInfo s = zp->getScrollInfo();
    EXPECT_EQ(zp->canvas.getRect().width, std::lround(kDesignWidth * g));
    EXPECT_EQ(zp->canvas.getRect().height, std::lround(kDesignHeight * g));
    EXPECT_EQ(s.xMax, 2800 - 1400);
    // The height is 840.52 * 1.0695 = 898.95, rounded to 899, which leaves 450 pixels to scroll in
    // a view of 449.
    EXPECT_EQ(s.yMax, std::lround(kDesignHeight * g) - 449) << "no strip: no correction";
    zoomTo(9.0);
    EXPECT_EQ(zp->zoom, 4.0) << "the zoom stops at the maximum";
}

TEST_F(ZoomPanelTest, ResetButtonSizeAndPlace) {
    const struct {
        int32_t w, h, size;
    } cases[] = {
        {2618, 840, 44}, // 840 / 12 = 70: the big size
        {300, 200, 28},  // 16: the small size
        {600, 420, 35},  // in between: min(w, h) / 12
        {600, 540, 44},  // 45
        {400, 336, 28},  // exactly the small size
    };
    for (const auto& c : cases) {
        view(c.w, c.h);
        const int32_t s = c.size;
        // The smaller view side / 12 is held between 28 and 44, and a quarter of the size, in
        // whole pixels, is the margin. For 600 by 420 the size is 35 and the margin 8, so x = 557
        // and y = 8; the icon is 28.7, rounded to 29, at offset 3.
        EXPECT_EQ(zp->resetButton.getRect(), (jx::Rect{c.w - s - s / 4, s / 4, s, s})) << c.w << "x" << c.h;
        const int32_t d = int32_t(std::lround(s * 0.82));
        EXPECT_EQ(zp->resetButton.icon.getRect(), (jx::Rect{(s - d) / 2, (s - d) / 2, d, d}));
    }
    zp->setScale(2.0f, false);
    view(2618, 840);
    EXPECT_EQ(zp->resetButton.getRect().width, 70) << "88 device pixels is above 840 / 12";
}

TEST_F(ZoomPanelTest, ResetButtonFadesInAboveTheThreshold) {
    view(1400, 449);
    EXPECT_EQ(zp->resetButton.opacity, 0.0f);
    zoomTo(1.0005);
    frames(0.5, 10);
    EXPECT_EQ(zp->resetButton.opacity, 0.0f) << "1.0005 is within the fitted view";
    EXPECT_FALSE(zp->resetShown);
    zoomTo(1.002);
    EXPECT_TRUE(zp->resetShown);
    const auto quad = jx::easingFunction(jx::Easing::EaseOutQuad);
    // Half of the 0.18 s fade, where the ease-out curve is at 1 - 0.5 * 0.5 = 0.75. resetShown had
    // already changed at once, without waiting for the fade.
    frames(0.09, 3);
    EXPECT_NEAR(zp->resetButton.opacity, quad(0.5), 1e-3);
    frames(0.09, 3);
    EXPECT_EQ(zp->resetButton.opacity, 1.0f);
    zoomTo(1.0);
    frames(0.18, 6);
    EXPECT_EQ(zp->resetButton.opacity, 0.0f) << "back at the fit it fades out";
}

TEST_F(ZoomPanelTest, PressingResetAnimatesBackToTheFit) {
    view(800, 300);
    zoomTo(3.0);
    frames(0.2, 4);
    const jx::Rect b = zp->resetButton.getRect();
    press(b.x + b.width / 2, b.y + b.height / 2);
    EXPECT_TRUE(zp->resetButton.pressed);
    release(b.x + b.width / 2, b.y + b.height / 2);
    EXPECT_FALSE(zp->resetButton.pressed);
    const auto cubic = jx::easingFunction(jx::Easing::EaseOutCubic);
    frames(0.15, 5);
    // Halfway through the 0.3 s the cubic curve is at 0.875, so the zoom is 3 - 0.875 * 2 = 1.25.
    EXPECT_NEAR(zp->zoom, 3.0 + cubic(0.5) * (1.0 - 3.0), 1e-6);
    frames(0.15, 5);
    EXPECT_EQ(zp->zoom, 1.0);
    layout();
    EXPECT_EQ(zp->getScrollInfo().yMax, 0);
    EXPECT_EQ(zp->getScrollInfo().y, 0);

    // At the fit the action starts nothing.
    zp->animateZoomToFit();
    EXPECT_EQ(WidgetAnimations::findAnimation(zp), nullptr);
    EXPECT_EQ(zp->zoom, 1.0);
}

TEST_F(ZoomPanelTest, StripKeepsItsFittedHeightWhileZooming) {
    view(2618, 840);
    StatusStrip* s = addStrip();
    const int32_t f = int32_t(std::lround(kStripHeight));
    EXPECT_EQ(s->getRect(), (jx::Rect{0, 840 - f, 2618, f}));
    EXPECT_EQ(s->zoomFactor, 1.0f);
    EXPECT_EQ(zp->popupRegion.getRect(), (jx::Rect{0, 0, 2618, 840 - f}));
    for (double z : {2.0, 3.0, 4.0}) {
        zoomTo(z);
        EXPECT_EQ(s->getRect().height, f) << z;
        EXPECT_EQ(s->getRect().y, 840 - f) << z;
        const int32_t extra = int32_t(std::lround(z * kStripHeight)) - f;
        const int64_t plain = std::lround(kDesignHeight * z) - 840;
        // The canvas's strip band grows with the zoom but the strip does not, so the growth comes
        // off the scroll range. At zoom 2 the band is 111 pixels against 56, so 55 comes off 841
        // and leaves 786.
        EXPECT_EQ(zp->getScrollInfo().yMax, plain - extra) << z;
    }
    // Scrolled to the bottom, the canvas's bottom band lies behind the strip.
    zp->scrollTo({0, int32_t(zp->getScrollInfo().yMax)}, true);
    layout();
    EXPECT_EQ(s->getRect().y, 840 - f);
}

TEST_F(ZoomPanelTest, StripSitsCentredUnderTheVisibleCanvas) {
    view(2618, 700);
    auto* segment = new QVWidget();
    auto* s = new StatusStrip();
    s->baseScale = kStripBase;
    s->addSegment(StatusStrip::kRight, segment, 90, 22);
    zp->setStrip(s, kStripHeight);
    layout();
    const double e = 700.0 / kDesignHeight;
    const int32_t f = int32_t(std::lround(kStripHeight * e));
    // The scale 0.8328 makes the strip 46.2, rounded to 46 pixels high, with the canvas's x of 219
    // and width of 2180.
    EXPECT_EQ(s->getRect(), (jx::Rect{219, 700 - f, 2180, f}));
    EXPECT_FLOAT_EQ(s->zoomFactor, float(e));
    EXPECT_EQ(segment->scale, s->getScale()) << "the strip's content is laid out at the fitted scale";
    EXPECT_EQ(zp->popupRegion.getRect(), (jx::Rect{0, 0, 2618, 700 - f})) << "it ends at the strip's top";
    // The point lies inside the region, yet the region reports no hit: it bounds popups without
    // taking the pointer.
    EXPECT_EQ(zp->popupRegion.hitTest({10, 10}, false), 0);

    // A zoomed, scrolled canvas covers the view: the strip spans the view.
    zoomTo(2.0);
    zp->scrollTo({300, 0}, true);
    layout();
    // Zoom and scroll leave the strip where the fitted canvas stood.
    EXPECT_EQ(s->getRect(), (jx::Rect{219, 700 - f, 2180, f}));
    view(1000, 700);
    const double e2 = 1000.0 / kDesignWidth;
    const int32_t v = int32_t(std::lround(kDesignWidth * e2));
    EXPECT_EQ(s->getRect().width, v);
    EXPECT_EQ(s->getRect().x, 0);
}

TEST_F(ZoomPanelTest, CtrlWheelZoomsThroughTheStandardScrollerAroundThePointer) {
    KineticScrollPool standard;
    ASSERT_TRUE(standard.hasScrollers());
    // The fixture's recording pool is swapped out, so scroller must not be used in this test. The
    // local pool has to release its scrollers and leave the context before it goes out of scope.
    ctx().kineticScrollPool = &standard;
    // The fitted canvas fills the view, so both axes can keep the point.
    view(800, 260);
    StatusStrip* s = addStrip();
    const int32_t f = s->getRect().height;
    // The design point under the pointer.
    const auto designAt = [this](WidgetPoint p) {
        const WidgetPoint c = zp->canvas.convertFromRoot(p);
        return std::pair<double, double>{c.x / zp->canvas.scaleFactor(), c.y / zp->canvas.scaleFactor()};
    };
    const WidgetPoint at{600, 100};
    const auto before = designAt(at);
    core.postWheel(main, at.x, at.y, 0, -2, kModCtrl);
    core.drainInputQueue();
    for (int i = 0; i < 240 && standard.isAnyActive(); ++i) {
        clock.now += 1.0 / 60;
        standard.update(1.0 / 60);
        layout();
    }
    EXPECT_FALSE(standard.isAnyActive());
    EXPECT_GT(zp->zoom, 1.2);
    EXPECT_LE(zp->zoom, 4.0);
    EXPECT_TRUE(zp->resetShown);
    EXPECT_EQ(s->getRect().height, f);
    const auto after = designAt(at);
    // Each step rounds the scroll position to a pixel.
    EXPECT_NEAR(after.first, before.first, 4.0);
    EXPECT_NEAR(after.second, before.second, 4.0);
    standard.releaseAll();
    ctx().kineticScrollPool = &pool;
}

TEST_F(ZoomPanelTest, TwoFingersWithinTheSlopStartNoPinch) {
    view(800, 600);
    touch(0, 200, 200, 1);
    touch(0, 400, 200, 2);
    EXPECT_EQ(zp->trackedCount, 2);
    EXPECT_TRUE(zp->pinchCandidate);
    EXPECT_EQ(zp->initialDistance, 200);
    touch(1, 410, 200, 2); // 10 px: under the touch slop of 20
    zp->invalidate();
    layout();
    EXPECT_FALSE(zp->pinching);
    EXPECT_EQ(zp->zoom, 1.0);
    touch(2, 410, 200, 2);
    EXPECT_FALSE(zp->pinchCandidate);
    EXPECT_EQ(zp->trackedCount, 1);
    EXPECT_EQ(zp->touches[1].id, ZoomPanel::kNoTouch);
    touch(2, 200, 200, 1);
    EXPECT_EQ(zp->trackedCount, 0);
}

TEST_F(ZoomPanelTest, APinchZoomsAndLiftingAFingerFlings) {
    view(800, 600);
    touch(0, 200, 300, 1);
    touch(0, 400, 300, 2);
    touch(1, 430, 300, 2);
    zp->invalidate();
    layout();
    ASSERT_TRUE(zp->pinching);
    RecordingScroller* k = scroller();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->pinchStarts.size(), 1u);
    // The anchor is the midpoint at the moment the pinch starts, (200 + 430) / 2 = 315, not that
    // of the first contact, 300.
    EXPECT_EQ(k->pinchStarts[0], (WidgetPoint{315, 300}));
    EXPECT_TRUE(QVWidget::getCancelClick());
    // Spans under 100 px count as 100: (230, 0) -> (330, 0).
    touch(1, 530, 300, 2);
    ASSERT_EQ(k->factors.size(), 1u);
    // The reference is the span at the pinch start, 230, not the first distance of 200: 344.8 /
    // 250.8 = 1.375. The zoom was 1 before, so it now equals the factor.
    EXPECT_NEAR(k->factors[0], std::hypot(330.0, 100.0) / std::hypot(230.0, 100.0), 1e-9);
    EXPECT_NEAR(zp->zoom, k->factors[0], 1e-9);
    EXPECT_TRUE(zp->resetShown);
    touch(2, 530, 300, 2);
    EXPECT_FALSE(zp->pinching);
    ASSERT_EQ(k->flings.size(), 1u);
    EXPECT_EQ(k->flings[0], 1.4);
    touch(1, 260, 300, 1);
    EXPECT_EQ(k->factors.size(), 1u) << "one finger no longer pinches";
    touch(2, 260, 300, 1);
}

TEST_F(ZoomPanelTest, KeysPassThroughToTheRoot) {
    // Without pooled scrollers every scroll request moves at once.
    ctx().kineticScrollPool = nullptr;
    view(800, 600);
    auto* child = new QVWidget();
    zp->canvas.placeChild(child, 100, 100, 200, 200);
    zp->canvas.insertChild(child, 0, nullptr, 0);
    zoomTo(3.0);
    const ScrollInfo before = zp->getScrollInfo();
    // With no room to scroll, an unchanged position would prove nothing.
    ASSERT_GT(before.yMax, 0);
    const struct {
        uint32_t type;
        int32_t key;
    } cases[] = {{kEventKeyDown, key::kDown},
                 {kEventKeyDown, key::kPgDn},
                 {kEventKeyDown, key::kRight},
                 {kEventKeyUp, key::kDown},
                 {kEventShortcut, 0}};
    for (const auto& c : cases) {
        WidgetEvent e(c.type);
        e.key = c.key;
        // False says the event was left unhandled; the counts at the end show that it still
        // reached panel, above the zoom panel. The frames give a scroll animation time to show.
        EXPECT_FALSE(QVWidget::invokeEvent(child, e)) << c.type << " " << c.key;
        frames(0.5, 5);
        EXPECT_EQ(zp->getScrollInfo().y, before.y);
        EXPECT_EQ(zp->getScrollInfo().x, before.x);
    }
    EXPECT_EQ(panel->countFrom(kEventKeyDown, child), 3);
    EXPECT_EQ(panel->countFrom(kEventKeyUp, child), 1);
    EXPECT_EQ(panel->countFrom(kEventShortcut, child), 1);
}

TEST_F(ZoomPanelTest, WithoutADesignSizeItIsAPlainScrollContainer) {
    ZoomPanel plain;
    auto* content = new QVWidget();
    content->setLayoutParams({kUnsetLength, 500, kUnsetLength, kUnsetLength, 900, kUnsetLength});
    // The canvas is a member of the panel, so it is only detached here and not deleted. Content
    // 900 high in a view of 200 gives the scroll range of 700.
    plain.root.removeChild(&plain.canvas, 0);
    plain.root.insertChild(content, 0, nullptr, 0);
    panel->insertChild(&plain, 0, nullptr, 0);
    plain.setRect({0, 0, 300, 200});
    plain.runPendingLayout();
    EXPECT_EQ(plain.effectiveFitScale(), 1.0);
    EXPECT_EQ(plain.getScrollInfo().yMax, 700);
    plain.placeStrip();
    EXPECT_EQ(plain.popupRegion.getRect(), (jx::Rect{0, 0, 300, 200}));
    // plain lives on the stack and is destroyed at the end of the test, so it has to leave the
    // tree first.
    panel->removeChild(&plain, 0);
}

} // namespace
} // namespace qv::test
