// The kinetic scroller records: the rubber band and its inverse, the fling
// curve's parameters, the release velocity, edge bounces and the pool's
// records, driven through a scroll container, and pinch and wheel zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/widgets/kinetic_scroll_record.h"
#include "ui/widgets/scroll_container.h"
#include "widget_test_fixture.h"

namespace qv::test {
namespace {

TEST(KineticMath, RubberBandAndItsInverse) {
    const double L = 300;
    const struct {
        double raw, offset;
    } cases[] = {{L, 0.17333333 * L}, {2 * L, 0.34666667 * L}, {3 * L, 1.56 * L}, {-L, -0.17333333 * L}};
    for (const auto& c : cases) {
        EXPECT_NEAR(rubberBandOffset(c.raw, L), c.offset, 1e-4 * L) << c.raw;
        EXPECT_NEAR(rubberBandDistance(rubberBandOffset(c.raw, L), L), c.raw, 1e-3 * L) << c.raw;
    }
    EXPECT_EQ(rubberBandOffset(4 * L, L), rubberBandOffset(3 * L, L)) << "the band stops growing at 3 L";
}

TEST(KineticMath, FlingCurveOfAThousandPixelsASecond) {
    FlingCurve f;
    f.begin(0, 1000, 1.0);
    EXPECT_NEAR(f.decay, 6.416, 0.001);
    EXPECT_NEAR(f.exponent, 1.563, 0.001);
    EXPECT_NEAR(f.amplitude, 986.5, 0.1);
    EXPECT_NEAR(f.duration, 1.047, 0.001);
    // The distance: the speed integrated over the duration.
    double distance = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) distance += f.speedAt((i + 0.5) * f.duration / n) * f.duration / n;
    EXPECT_NEAR(distance, 270, 2);

    FlingCurve slow;
    slow.begin(0, 1.5, 2.0);
    EXPECT_TRUE(slow.done) << "under 1 design px/s after the DPI scale";
    EXPECT_EQ(slow.duration, 0);
}

TEST(KineticMath, ReleaseVelocity) {
    KineticAxis a;
    for (int i = 0; i < 10; ++i) a.push(0.01, 10);
    EXPECT_NEAR(a.releaseVelocity(), 1000, 10);
    a.clearRing();
    for (int i = 0; i < 10; ++i) a.push(0.01, 0.4);
    EXPECT_EQ(a.releaseVelocity(), 0) << "under 5 px in the last 0.05 s";
}

TEST(KineticMath, OverscrollBounceStartsAtTheOffsetAndReturns) {
    EdgeBounce b;
    const double e = 40;
    b.fastAmplitude = -0.28250804505749977 * e;
    b.slowAmplitude = 1.2825080450574998 * e;
    EXPECT_NEAR(b.offsetAt(0), e, 1e-9);
    EXPECT_LT(std::fabs(b.offsetAt(1.0)), 0.5);
    EXPECT_DOUBLE_EQ(EdgeBounce::kFastRate, -33.68873032765816);
    EXPECT_DOUBLE_EQ(EdgeBounce::kSlowRate, -7.420879254530768);
}

class KineticScrollerTest : public AnimatedWidgetsTest {
protected:
    KineticScrollerTest() {
        pool = std::make_unique<KineticScrollPool>();
        ctx().kineticScrollPool = pool.get();
        sc = new QVScrollContainer;
        sc->setScrollAxisOptions(mode(ScrollbarMode::Off));
        content = new QVWidget;
        content->setLayoutParams({kUnsetLength, 290, kUnsetLength, kUnsetLength, 2000, kUnsetLength});
        sc->root.insertChild(content, 0, nullptr, 0);
        panel->insertChild(sc, 0, nullptr, 0);
        sc->setRect({0, 0, 300, 200});
        sc->runPendingLayout();
        clock.now = 10.0;
    }
    ~KineticScrollerTest() override {
        pool->releaseAll();
        ctx().kineticScrollPool = nullptr;
    }
    static ScrollAxisOptions mode(ScrollbarMode m) {
        ScrollAxisOptions o;
        o.scrollbar = m;
        return o;
    }
    KineticScroller* scroller() { return QVWidget::getKineticScroller(sc); }
    void frames(int n) {
        for (int i = 0; i < n && pool->activeCount(); ++i) {
            clock.now += 1.0 / 60.0;
            pool->update(1.0 / 60.0);
        }
    }
    // Drags by steps of `step` px every 10 ms.
    void drag(KineticScroller* k, int count, int32_t step) {
        for (int i = 0; i < count; ++i) {
            clock.now += 0.01;
            k->dragBy({0, step}, 0);
        }
    }
    std::unique_ptr<KineticScrollPool> pool;
    QVScrollContainer* sc = nullptr;
    QVWidget* content = nullptr;
};

TEST_F(KineticScrollerTest, PoolHoldsSixteenRecordsAndFlingsEnd) {
    ASSERT_TRUE(pool->hasScrollers());
    KineticScroller* k = scroller();
    ASSERT_NE(k, nullptr);
    sc->scrollTo({0, 500}, true);
    drag(k, 10, 10);
    EXPECT_EQ(sc->getScrollInfo().y, 600);
    k->fling(0.8);
    EXPECT_EQ(k->state(), KineticScroller::kFlinging);
    EXPECT_TRUE(pool->isAnyActive());
    frames(120);
    EXPECT_EQ(pool->activeCount(), 0);
    EXPECT_NEAR(double(sc->getScrollInfo().y), 600 + 270, 4) << "a 1000 px/s fling travels about 270 px";
}

TEST_F(KineticScrollerTest, APauseBeforeReleaseGivesNoFling) {
    KineticScroller* k = scroller();
    sc->scrollTo({0, 500}, true);
    drag(k, 10, 10);
    clock.now += 0.06;
    k->fling(0.8);
    frames(2);
    EXPECT_EQ(sc->getScrollInfo().y, 600);
    EXPECT_EQ(pool->activeCount(), 0);
}

TEST_F(KineticScrollerTest, RubberBandAndBounceBack) {
    KineticScroller* k = scroller();
    drag(k, 3, -50); // beyond the top by 150 raw pixels
    const int64_t y = sc->getScrollInfo().y;
    EXPECT_LT(y, 0);
    EXPECT_EQ(y, std::llround(rubberBandOffset(-150, 200))) << "the container is 200 px high";
    // Back towards the content by more than the overscroll: the band ends
    // and the whole delta moves the content, clamped.
    clock.now += 0.01;
    k->dragBy({0, 40}, 0);
    EXPECT_EQ(sc->getScrollInfo().y, 40 + y);
    EXPECT_GE(sc->getScrollInfo().y, 0);

    drag(k, 3, -50);
    ASSERT_LT(sc->getScrollInfo().y, 0);
    k->fling(0.8);
    frames(240);
    EXPECT_EQ(sc->getScrollInfo().y, 0) << "settled back on the edge";
    EXPECT_EQ(pool->activeCount(), 0);
}

TEST_F(KineticScrollerTest, DisabledOverscrollStopsAtTheEdge) {
    sc->disableOverscroll = true;
    KineticScroller* k = scroller();
    drag(k, 3, -50);
    EXPECT_EQ(sc->getScrollInfo().y, 0);
    sc->scrollTo({0, 1700}, true);
    drag(k, 10, 10);
    k->fling(0.8);
    frames(240);
    EXPECT_EQ(sc->getScrollInfo().y, 1800);
}

// A fling that reaches an edge while still fast swings the content out
// past the edge and brings it back to rest on it.
TEST_F(KineticScrollerTest, AFlingIntoAnEdgeSwingsPastItAndComesBack) {
    KineticScroller* k = scroller();
    sc->scrollTo({0, 1500}, true);
    drag(k, 10, 10); // 1000 px/s, about 270 px still to go, towards the end at 1800
    ASSERT_EQ(sc->getScrollInfo().y, 1600);
    k->fling(0.8);
    int64_t furthest = 0;
    for (int i = 0; i < 240 && pool->activeCount(); ++i) {
        clock.now += 1.0 / 60.0;
        pool->update(1.0 / 60.0);
        furthest = std::max(furthest, sc->getScrollInfo().y);
    }
    EXPECT_GT(furthest, 1800) << "the content stopped dead at the edge";
    EXPECT_LT(furthest, 1800 + 60);
    EXPECT_EQ(sc->getScrollInfo().y, 1800) << "it did not come back to the edge";
    EXPECT_EQ(pool->activeCount(), 0);
}

TEST_F(KineticScrollerTest, PressDuringAFlingStopsItUnlessOverscrolled) {
    KineticScroller* k = scroller();
    sc->scrollTo({0, 500}, true);
    drag(k, 10, 10);
    k->fling(0.8);
    frames(2);
    k->endDrag();
    EXPECT_EQ(k->state(), KineticScroller::kIdle);

    sc->scrollTo({0, 0}, true);
    k = scroller();
    drag(k, 3, -50);
    k->fling(0.8);
    k->endDrag();
    EXPECT_EQ(k->state(), KineticScroller::kFlinging) << "the bounce finishes";
}

TEST_F(KineticScrollerTest, TrackingEndsAfterItsDurationAndTwoSeconds) {
    KineticScroller* k = scroller();
    k->revealWidget(content, 0, 0, 1.0);
    EXPECT_EQ(k->state(), KineticScroller::kAnimating);
    for (int i = 0; i < 240 && pool->activeCount(); ++i) {
        content->setRect({0, i % 2, 290, 2000}); // keeps moving: never settles
        clock.now += 1.0 / 60.0;
        pool->update(1.0 / 60.0);
    }
    EXPECT_GT(clock.now, 10.0 + 2.9);
    EXPECT_EQ(pool->activeCount(), 0);
}

// A container that zooms from 0.25 to 4 and records every zoom request.
class ZoomRecorder : public QVScrollContainer {
public:
    struct Request {
        double x, y;
        WidgetPoint anchor;
        bool clamp;
    };
    ZoomInfo getZoomInfo() override {
        ZoomInfo z;
        z.xMin = z.yMin = 0.25;
        z.xMax = z.yMax = 4.0;
        z.xZoom = zx;
        z.yZoom = zy;
        z.uniform = uniform;
        return z;
    }
    void zoomAt(double x, double y, WidgetPoint anchor, bool clamp) override {
        requests.push_back({x, y, anchor, clamp});
        zx = x, zy = y;
    }
    double zx = 1.0, zy = 1.0;
    uint8_t uniform = 1;
    std::vector<Request> requests;
};

class KineticZoomTest : public KineticScrollerTest {
protected:
    KineticZoomTest() {
        zc = new ZoomRecorder;
        zc->setScrollAxisOptions(mode(ScrollbarMode::Off));
        auto* big = new QVWidget;
        big->setLayoutParams({kUnsetLength, 2000, kUnsetLength, kUnsetLength, 2000, kUnsetLength});
        zc->root.insertChild(big, 0, nullptr, 0);
        panel->insertChild(zc, 0, nullptr, 0);
        zc->setRect({0, 0, 300, 200});
        zc->runPendingLayout();
        zc->scrollTo({500, 400}, true);
    }
    WidgetPoint position() const {
        const ScrollInfo s = zc->getScrollInfo();
        return {int32_t(s.x), int32_t(s.y)};
    }
    ZoomRecorder* zc = nullptr;
};

// A pinch zooms at the anchor where it began, by the factor (uniform) or
// the two factors, clamped into the range, and the content follows the
// anchor as it moves.
TEST_F(KineticZoomTest, PinchZoomsAtItsAnchorAndFollowsItsMovement) {
    const struct {
        uint8_t uniform;
        double factor, fx, fy;
        double zoomX, zoomY;
    } cases[] = {
        {1, 2.0, 3.0, 0.5, 2.0, 2.0},
        {0, 2.0, 3.0, 0.5, 3.0, 0.5},
        {1, 10.0, 1.0, 1.0, 4.0, 4.0},
        {0, 1.0, 0.1, 0.1, 0.25, 0.25},
    };
    for (const auto& c : cases) {
        zc->zx = zc->zy = 1.0;
        zc->uniform = c.uniform;
        zc->requests.clear();
        zc->scrollTo({500, 400}, true);
        KineticScroller* k = QVWidget::getKineticScroller(zc);
        ASSERT_NE(k, nullptr);
        k->beginPinch({100, 50});
        EXPECT_EQ(k->state(), KineticScroller::kPinching);
        ASSERT_TRUE(k->pinchZoom(c.factor, c.fx, c.fy, {110, 70}));
        ASSERT_EQ(zc->requests.size(), 1u);
        const ZoomRecorder::Request& r = zc->requests[0];
        EXPECT_DOUBLE_EQ(r.x, c.zoomX) << c.factor << " " << c.fx;
        EXPECT_DOUBLE_EQ(r.y, c.zoomY) << c.factor << " " << c.fy;
        EXPECT_EQ(r.anchor, (WidgetPoint{100, 50})) << "zoomed where the pinch began";
        EXPECT_FALSE(r.clamp);
        EXPECT_EQ(position(), (WidgetPoint{490, 380})) << "moved by the anchor's movement";
        // The next step starts from the anchor the last one moved to.
        ASSERT_TRUE(k->pinchZoom(1.0, 1.0, 1.0, {110, 70}));
        EXPECT_EQ(zc->requests.back().anchor, (WidgetPoint{110, 70}));
        EXPECT_EQ(position(), (WidgetPoint{490, 380}));
        QVWidget::stopKineticScroll(zc, false);
    }
}

// A wheel turn zooms the horizontal axis by a power of two, smoothed over
// frames at the anchor, and ends on the target itself.
TEST_F(KineticZoomTest, WheelZoomEasesToTheTargetAndEndsThere) {
    zc->zy = 1.5;
    KineticScroller* k = QVWidget::getKineticScroller(zc);
    ASSERT_NE(k, nullptr);
    k->zoomByWheel(0, -1, {40, 30});
    EXPECT_EQ(k->state(), KineticScroller::kWheelZooming);
    EXPECT_TRUE(pool->isAnyActive());
    frames(300);
    EXPECT_EQ(pool->activeCount(), 0) << "the zoom never ended";
    ASSERT_GE(zc->requests.size(), 3u) << "the zoom did not ease over frames";
    double previous = 1.0;
    for (const ZoomRecorder::Request& r : zc->requests) {
        EXPECT_GE(r.x, previous);
        EXPECT_LE(r.x, 2.0 + 1e-9);
        EXPECT_NEAR(r.y, 1.5, 1e-9) << "the wheel zooms the horizontal axis only";
        EXPECT_EQ(r.anchor, (WidgetPoint{40, 30}));
        EXPECT_TRUE(r.clamp);
        previous = r.x;
    }
    EXPECT_DOUBLE_EQ(zc->requests.back().x, 2.0) << "zoom x 2^-dy";
    EXPECT_GT(zc->requests.front().x, 1.0);
    EXPECT_LT(zc->requests.front().x, 2.0);
    // Turned the other way past the range, it stops at the minimum.
    zc->requests.clear();
    k = QVWidget::getKineticScroller(zc);
    k->zoomByWheel(0, 5, {40, 30});
    frames(300);
    ASSERT_FALSE(zc->requests.empty());
    EXPECT_DOUBLE_EQ(zc->requests.back().x, 0.25);
}

// Each notch zooms from the container's zoom as it stands: notches that
// come before the smoothing has moved do not multiply.
TEST_F(KineticZoomTest, EachWheelNotchStartsFromTheContainersZoom) {
    KineticScroller* k = QVWidget::getKineticScroller(zc);
    ASSERT_NE(k, nullptr);
    k->zoomByWheel(0, -1, {40, 30});
    k->zoomByWheel(0, -1, {40, 30});
    frames(300);
    ASSERT_FALSE(zc->requests.empty());
    EXPECT_DOUBLE_EQ(zc->requests.back().x, 2.0) << "twice from 1, not 1 x 2 x 2";
    // A notch once the view stands at 2 goes on from there.
    zc->requests.clear();
    k = QVWidget::getKineticScroller(zc);
    k->zoomByWheel(0, -1, {40, 30});
    frames(300);
    ASSERT_FALSE(zc->requests.empty());
    EXPECT_DOUBLE_EQ(zc->requests.back().x, 4.0);
}

} // namespace
} // namespace qv::test
