// The plot and the response graph end to end: read from resource text,
// given data from code, laid out and painted in a headless viewport, then
// zoomed and scrolled by posted wheel, pointer and key events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio_ui/audio_kit_registration.h"
#include "audio_ui/filter_response.h"
#include "audio_ui/tests/plot_recording.h"
#include "audio_ui/waveform_plot.h"
#include "base/log_scale.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Serves both as the sample rate and as the number of samples per channel, so the test data last
// exactly one second and a position in seconds times kRate is a position in samples.
constexpr uint32_t kRate = 48000;

// Owns the sample vectors and the scroll pool and keeps plain pointers to the widgets it finds in
// the loaded tree. The two channels differ in pitch and level, so reading the wrong one would show
// in the columns.
class PlotEndToEndTest : public AnimatedWidgetsTest {
protected:
    PlotEndToEndTest() : left(kRate), right(kRate) {
        for (uint32_t i = 0; i < kRate; ++i) {
            left[i] = float(std::sin(2.0 * M_PI * 440.0 * i / kRate));
            right[i] = float(0.5 * std::sin(2.0 * M_PI * 220.0 * i / kRate));
        }
        // The kit's classes must be registered before load() below, which creates widgets from the
        // class names in the text.
        registerAudioKitWidgets(processWidgetFactories());
        pool = std::make_unique<KineticScrollPool>();
        ctx().kineticScrollPool = pool.get();
        setThreadUIConfig(&ctx().config);
        // The flag is static and shared by every widget, so its old value is kept and the
        // destructor puts it back for later tests.
        savedInstant_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = true;
        box = load("QVBoxLayout\n"
                   "\taxis y\n"
                   "\tQVWaveformPlot\n"
                   "\t\tlp\n"
                   "\t\t\twidth 600\n"
                   "\t\t\theight 300\n"
                   "\tQVFilterResponse\n"
                   "\t\tlp\n"
                   "\t\t\twidth 600\n"
                   "\t\t\theight 200\n");
        // gtest's ASSERT macros cannot be used in a constructor, so a failed load leaves plot and
        // graph null and the tests check the pointers themselves.
        if (!box) return;
        box->setRect({0, 0, 600, 500});
        for (QVWidget* c = box->firstChild(); c; c = c->nextSibling()) {
            if (auto* p = jx::typedObjectCast<QVWaveformPlot>(c)) plot = p;
            if (auto* g = jx::typedObjectCast<QVFilterResponse>(c)) graph = g;
        }
    }
    // The context holds only a raw pointer to the pool. It is cleared here because the pool member
    // is destroyed right after this body, before the base fixture is torn down.
    ~PlotEndToEndTest() override {
        pool->releaseAll();
        ctx().kineticScrollPool = nullptr;
        setThreadUIConfig(nullptr);
        QVWidget::scrollInstantMode = savedInstant_;
    }
    // Brings the rectangles up to date and records one fresh frame. Clearing the list first keeps
    // strokes and strips of an earlier paint out of the counts.
    void settle() {
        root()->layoutWindowTree();
        rec.list.clear();
        PaintProps props;
        root()->paintRoot(rec.list, props);
    }
    void giveData() {
        TraceStyle style;
        style.fillTopColour = style.fillBottomColour = 0xFF30A0FFu;
        style.upperEdgeColour = style.lowerEdgeColour = 0xFFFFFFFFu;
        plot->root.leftStyle = plot->root.rightStyle = style;
        plot->setSampleRate(kRate);
        // The descriptor points straight into the fixture's vectors. No peak pyramid is passed, so
        // the columns have to come from the samples themselves.
        plot->setWaveData({left.data(), right.data(), 2, kRate}, nullptr, true);
        // Flat at 0 up to index 127, then a straight slope: index 255 gives -12 * 127 / 127 = -12.
        for (int32_t i = 0; i < QVFilterResponse::kPoints; ++i)
            graph->magnitude[i] = i < 128 ? 0.0f : -12.0f * float(i - 128) / 127.0f;
        graph->hasData = true;
        graph->invalidate();
        settle();
    }
    // Takes root coordinates, as inRoot() returns them. Draining the queue at once means the event
    // has been handled when the call returns.
    void wheel(WidgetPoint at, float dx, float dy, int32_t mods = 0) {
        core.postWheel(main, at.x, at.y, dx, dy, mods);
        core.drainInputQueue();
    }
    // Moves the test clock and the scroll pool on by the same step, so animations advance without
    // real time passing; 120 frames are two seconds.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.now += 1.0 / 60.0;
            pool->update(1.0 / 60.0);
        }
    }
    void drag(WidgetPoint from, WidgetPoint to) {
        press(from.x, from.y);
        move((from.x + to.x) / 2, (from.y + to.y) / 2);
        move(to.x, to.y);
        release(to.x, to.y);
    }
    // The plot's scroll offset as its visible range places it.
    int64_t expectedOffset() const {
        const AxisRange& v = plot->root.visibleRange();
        // The offset is the same fraction of the extent as the range's start is of the data: a
        // start at sample 12000 gives a quarter of the extent. Rounded, because offsets are whole
        // pixels.
        return std::llround(v.lo / double(kRate) * double(plot->getScrollExtent().width));
    }
    double sliderForZoom() const {
        const ZoomInfo z = plot->root.getZoomInfo();
        return jx::mapLogScale({z.xMin, z.xMax}, z.xZoom);
    }
    WidgetPoint inRoot(const QVWidget& w, int32_t x, int32_t y) const { return w.convertToRoot({x, y}); }

    std::vector<float> left, right;
    std::unique_ptr<KineticScrollPool> pool;
    TraceRecording rec;
    QVWidget* box = nullptr;
    QVWaveformPlot* plot = nullptr;
    QVFilterResponse* graph = nullptr;
    bool savedInstant_ = false;
};

TEST_F(PlotEndToEndTest, ReadGivenDataAndPainted) {
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(graph, nullptr);
    giveData();
    const int32_t width = plot->root.getContentRect().width;
    ASSERT_GT(width, 100);
    EXPECT_GT(plot->root.getRect().height, 100);
    const auto strips = rec.strips();
    ASSERT_EQ(strips.size(), 1u) << "channel 0 only";
    EXPECT_EQ(strips[0].pairs.size(), size_t(width)) << "one column per device pixel";
    EXPECT_EQ(plot->root.columns(0).size(), size_t(width));
    // The whole second: each column holds the extremes of the first 40 of
    // its samples (the scan limit).
    const uint32_t per = kRate / uint32_t(width);
    for (int32_t i : {0, width / 2, width - 1}) {
        // At a width of 600, for example, a column spans 80 samples and column 300 starts at
        // sample 24000. The comparison can be exact because the extremes are picked from the
        // samples, not interpolated.
        const auto first = left.begin() + i * per;
        EXPECT_EQ(plot->root.columns(0)[i].first, *std::min_element(first, first + 40)) << i;
        EXPECT_EQ(plot->root.columns(0)[i].second, *std::max_element(first, first + 40)) << i;
    }
    // The graph's decade lines, at their fractions of its inner width.
    const jx::Rect inner = graph->innerRect();
    std::vector<float> gridX;
    // Grid lines are told from other strokes by their colour and by being vertical, with two
    // points at the same x.
    for (const Stroke& s : rec.strokes())
        if (s.colour == graph->gridColour && s.points.size() == 2 && s.points[0].x == s.points[1].x)
            gridX.push_back((s.points[0].x - float(inner.x)) / float(inner.width));
    // The expected fractions are those of 100, 1000 and 10000 on a logarithmic axis from 20 to
    // 20000: log10(5) / 3 = 0.233, log10(50) / 3 = 0.566 and log10(500) / 3 = 0.900.
    ASSERT_EQ(gridX.size(), 3u);
    EXPECT_NEAR(gridX[0], 0.233f, 0.001f);
    EXPECT_NEAR(gridX[1], 0.566f, 0.001f);
    EXPECT_NEAR(gridX[2], 0.900f, 0.001f);
}

// The steps build on each other: each starts from the zoom and offset the previous one left, so
// their order matters.
TEST_F(PlotEndToEndTest, WheelSliderRulerAndKeysDriveTheView) {
    ASSERT_NE(plot, nullptr);
    giveData();
    const jx::Rect r = plot->root.getContentRect();
    // Ctrl + wheel zooms around the pointer.
    QVWidget::scrollInstantMode = false;
    const int32_t px = r.x + r.width / 4;
    const double under = plot->root.pixelToValueX(px);
    wheel(inRoot(plot->root, px, r.y + 20), 0, -1, kModCtrl);
    // With instant mode off the zoom is animated, so it is run to its end before the range is
    // read.
    frames(120);
    QVWidget::scrollInstantMode = true;
    const AxisRange zoomed = plot->root.visibleRange();
    EXPECT_NEAR(zoomed.hi - zoomed.lo, kRate / 2.0, 1.0);
    // The tolerance is the number of samples one pixel covers in the unzoomed view.
    EXPECT_NEAR(plot->root.pixelToValueX(px), under, double(kRate) / r.width);
    EXPECT_NEAR(plot->zoomSlider.getValueDouble(), sliderForZoom(), 1e-9);
    EXPECT_EQ(plot->getScrollInfo().x, expectedOffset());
    // The pointer sits a quarter across, near sample 12000. Half the range around it starts near
    // 12000 - 24000 / 4 = 6000, hence an offset above zero.
    EXPECT_GT(plot->getScrollInfo().x, 0);

    // A plain vertical wheel scrolls across.
    const int64_t before = plot->getScrollInfo().x;
    wheel(inRoot(plot->root, px, r.y + 20), 0, 1);
    EXPECT_GT(plot->getScrollInfo().x, before);
    EXPECT_GT(plot->root.visibleRange().lo, zoomed.lo);
    EXPECT_EQ(plot->getScrollInfo().x, expectedOffset());

    // The zoom slider dragged to its start shows the whole second.
    settle();
    // Read only after settle(), since the zoom has moved the thumb.
    const jx::Rect thumb = plot->zoomSlider.thumb.getRect();
    ASSERT_GT(plot->zoomSlider.getRect().width, 0);
    const WidgetPoint grab = inRoot(plot->zoomSlider, thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
    drag(grab, {grab.x - 400, grab.y});
    EXPECT_EQ(plot->zoomSlider.getValueDouble(), 0.0);
    EXPECT_NEAR(plot->root.visibleRange().lo, 0.0, 1e-9);
    EXPECT_NEAR(plot->root.visibleRange().hi, double(kRate), 1e-9);
    EXPECT_EQ(plot->getScrollInfo().x, 0);

    // Dragging the ruler: the visible range follows in samples.
    plot->zoomAt(4, 1, {0, 0}, true);
    settle();
    const jx::Rect rr = plot->ruler.getRect();
    const WidgetPoint on = inRoot(plot->ruler, rr.width / 2, rr.height / 2);
    // Pulling left brings later samples into view. The view starts at 0, so this is the only
    // direction with room to move.
    drag(on, {on.x - 120, on.y});
    const jx::RangeD seconds = plot->ruler.getVisibleRange();
    EXPECT_GT(seconds.min, 0.0);
    EXPECT_NEAR(plot->root.visibleRange().lo, seconds.min * kRate, 1e-6);
    EXPECT_NEAR(plot->root.visibleRange().hi, seconds.max * kRate, 1e-6);
    EXPECT_EQ(plot->getScrollInfo().x, expectedOffset());

    // An arrow key while the plot has focus moves the offset and the range.
    plot->flags |= QVWidget::kFocusable;
    // Keys go to the focused widget, so the test stops here if the plot does not take the focus.
    ASSERT_TRUE(QVWidget::setFocusedWidget(plot, 0));
    const int64_t x0 = plot->getScrollInfo().x;
    const double lo0 = plot->root.visibleRange().lo;
    key(key::kRight, true);
    key(key::kRight, false);
    EXPECT_GT(plot->getScrollInfo().x, x0);
    EXPECT_GT(plot->root.visibleRange().lo, lo0);
    // The reverse of expectedOffset(): after a scroll the range is computed from the whole-pixel
    // offset, so no rounding error is allowed for.
    EXPECT_NEAR(plot->root.visibleRange().lo,
                double(plot->getScrollInfo().x) / plot->getScrollExtent().width * kRate, 1e-6);
}

} // namespace
} // namespace qv::test
