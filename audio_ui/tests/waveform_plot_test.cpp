// The waveform plot container: its parts, scroll state derived from the
// root's visible range, the zoom slider, the ruler and its modes, wheel and
// gesture input and the visualizer query.
#include "audio_ui/waveform_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio_tap.h"
#include "audio_ui/audio_visualizer.h"
#include "base/log_scale.h"
#include "render/draw_list.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// Here the plot is built by each test through make() rather than read from text, so a test can
// choose its size and class. Everything else is driven through the same event queue and test clock
// as a real window's input.
class WaveformPlotTest : public AnimatedWidgetsTest {
protected:
    WaveformPlotTest() : samples(48000) {
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(std::sin(double(i) * 0.01));
        savedInstant_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = true;
        pool = std::make_unique<KineticScrollPool>();
        ctx().kineticScrollPool = pool.get();
        setThreadUIConfig(&ctx().config);
    }
    // The plot was created with new, so it is taken out of the panel and deleted while the pool
    // and the config still exist. Only then is the pool emptied and its raw pointer in the context
    // cleared.
    ~WaveformPlotTest() override {
        if (plot) {
            panel->removeChild(plot, 0);
            delete plot;
        }
        pool->releaseAll();
        ctx().kineticScrollPool = nullptr;
        setThreadUIConfig(nullptr);
        QVWidget::scrollInstantMode = savedInstant_;
    }
    // Call it once per test: plot holds only the latest widget, and the destructor deletes just
    // that one.
    template <class T = QVWaveformPlot> T* make(jx::Rect r = {0, 0, 400, 200}) {
        auto* p = new T;
        plot = p;
        LayoutParams bar;
        // A fixed height for the scroll bar is set before the first layout, so the content's
        // height does not depend on a theme.
        bar.prefHeight = 10;
        plot->hBar.setLayoutParams(bar);
        panel->insertChild(plot, 0, nullptr, 0);
        plot->setRect(r);
        settle();
        return p;
    }
    // Layout alone is not enough for code that updates during painting, so a frame is painted too;
    // its draw list is thrown away.
    void settle() {
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    // The descriptor points into samples, so n may be at most 48000. The view is reset to all of
    // the data.
    void withData(uint32_t n = 48000) {
        plot->setWaveData({samples.data(), nullptr, 1, n}, nullptr, true);
        settle();
    }
    void wheel(int32_t x, int32_t y, float dx, float dy, int32_t mods = 0) {
        core.postWheel(main, x, y, dx, dy, mods);
        core.drainInputQueue();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.now += 1.0 / 60.0;
            pool->update(1.0 / 60.0);
        }
    }
    // Returns a reference to the root's live range, so a test that compares before and after has
    // to copy it first.
    const AxisRange& visible() const { return plot->root.visibleRange(); }

    std::vector<float> samples;
    std::unique_ptr<KineticScrollPool> pool;
    QVWaveformPlot* plot = nullptr;
    bool savedInstant_ = false;
};

TEST_F(WaveformPlotTest, PartsAndPlacement) {
    make();
    EXPECT_EQ(plot->zoomSlider.parent, &plot->hBarBox);
    EXPECT_TRUE(plot->hBarBox.hasClass(QVID("window-background")));
    EXPECT_EQ(plot->hBarBox.padding[2], 5);
    EXPECT_EQ(plot->wheelMode, WheelScrolling::Flip);
    EXPECT_EQ(plot->getScrollAxisY().scrollbar, ScrollbarMode::Off);
    EXPECT_EQ(plot->getContentRoot(), &plot->content);
    EXPECT_EQ(plot->root.parent, &plot->content);
    const jx::Rect c = plot->content.getContentRect();
    // The ruler takes the top 20 rows of the content and the root starts right below, so the two
    // neither overlap nor leave a gap.
    EXPECT_EQ(plot->ruler.getRect(), (jx::Rect{c.x, c.y, c.width, 20}));
    EXPECT_EQ(plot->root.getRect(), (jx::Rect{c.x, c.y + 20, c.width, c.height - 20}));
    EXPECT_EQ(plot->zoomSlider.getRange().max, 1.0);
}

TEST_F(WaveformPlotTest, RulerModes) {
    make();
    const jx::Rect c = plot->content.getContentRect();
    plot->setRulerMode(QVWaveformPlot::kRulerNone);
    // A mode shows in the rectangles only after a layout, hence the settle() after each change.
    settle();
    EXPECT_EQ(plot->ruler.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(plot->root.getRect(), c);
    plot->setRulerMode(QVWaveformPlot::kRulerOverlaid);
    settle();
    EXPECT_EQ(plot->ruler.getVisibility(), QVWidget::kVisible);
    EXPECT_EQ(plot->root.getRect(), c);
    EXPECT_EQ(plot->ruler.getRect(), (jx::Rect{c.x, c.y, c.width, 20}));

    // A content lower than the ruler gives the ruler all of it.
    plot->setRect({0, 0, 400, 25});
    settle();
    const jx::Rect low = plot->content.getContentRect();
    // The case is only tested if the content really is lower than the ruler's 20 rows, so the
    // height is checked first.
    ASSERT_LT(low.height, 20);
    EXPECT_EQ(plot->ruler.getRect().height, low.height);
    plot->setRulerMode(QVWaveformPlot::kRulerAbove);
    settle();
    EXPECT_EQ(plot->ruler.getRect().height, low.height);
    // Placed above, the ruler uses up the whole height, and the root ends at 0 rather than at a
    // negative height.
    EXPECT_EQ(plot->root.getRect().height, 0);
}

TEST_F(WaveformPlotTest, ScrollStateFollowsTheVisibleRange) {
    make();
    withData();
    const int32_t w = plot->root.getContentRect().width;
    EXPECT_EQ(plot->getScrollInfo().xMax, 0);
    plot->root.setRangeX(12000, 24000);
    // The range was set on the root, past the container, so the container is told to derive its
    // scroll state again.
    plot->updateScrollExtent();
    // 12000 of 48000 samples fill the width w, so the whole takes 4w. The start at 12000 is a
    // quarter of that, w, and the largest offset is 4w - w = 3w.
    EXPECT_EQ(plot->getScrollExtent().width, 4 * w);
    EXPECT_EQ(plot->getScrollInfo().x, w);
    EXPECT_EQ(plot->getScrollInfo().xMax, 3 * w);
    // Scrolling moves the visible range by the same fraction.
    plot->scrollTo({2 * w, 0}, true);
    // An offset of 2w in an extent of 4w is one half, which is sample 24000.
    EXPECT_NEAR(visible().lo, 24000, 1e-6);
    EXPECT_NEAR(visible().hi, 36000, 1e-6);
    // No sample rate has been set in this test, so the ruler divides by 44100.
    EXPECT_NEAR(plot->ruler.getVisibleRange().min, 24000 / 44100.0, 1e-9) << "the ruler in seconds";
}

TEST_F(WaveformPlotTest, NotScrollableKeepsTheScrollStateAtZero) {
    make();
    withData();
    plot->setScrollable(false);
    EXPECT_EQ(plot->getScrollAxisX().scrollbar, ScrollbarMode::Off);
    // Zooming still works without scrolling; only the extent and the offset are held at zero.
    plot->zoomAt(8, 1, {0, 0}, true);
    settle();
    EXPECT_NEAR(plot->root.getZoom(), 8, 1e-9);
    const ScrollInfo s = plot->getScrollInfo();
    EXPECT_EQ(s.xMax, 0);
    EXPECT_EQ(s.x, 0);
    plot->setScrollable(true);
    // Switching scrolling back on derives the extent from the current zoom of 8 at once, without
    // another zoom or layout.
    EXPECT_GT(plot->getScrollInfo().xMax, 0);
}

TEST_F(WaveformPlotTest, ZoomSliderSpansTheZoomLimits) {
    make();
    withData();
    plot->root.setRangeX(1000, 2000);
    // The slider's end is the zoom limit. With a width of 400, for example, 400 / 25 = 16 samples
    // stay visible and the zoom is 48000 / 16 = 3000.
    plot->zoomSlider.setValue(1.0, false);
    const double w = plot->root.getContentRect().width;
    EXPECT_NEAR(plot->root.getZoom(), 48000 / (w / 25), 1e-6) << "one sample per 25 pixels";
    EXPECT_NEAR(visible().lo, 1000, 1e-6) << "anchored at the left edge";
    plot->zoomSlider.setValue(0.0, false);
    EXPECT_NEAR(visible().lo, 0, 1e-9);
    EXPECT_NEAR(visible().hi, 48000, 1e-9);
    // A zoom from elsewhere moves the slider.
    plot->zoomAt(48000 / (w / 25), 1, {0, 0}, true);
    // The link works both ways: the slider sets the zoom above, and here a zoom made through the
    // plot sets the slider.
    EXPECT_NEAR(plot->zoomSlider.getValueDouble(), 1.0, 1e-9);

    plot->setLogFrequency(true);
    plot->zoomSlider.setValue(1.0, false);
    // The same slider position now means 24, since the limit changes with the kind of axis.
    EXPECT_NEAR(plot->root.getZoom(), 24.0, 1e-9);
}

TEST_F(WaveformPlotTest, RulerDragSetsTheRangeInSamples) {
    make();
    withData();
    plot->setSampleRate(48000);
    plot->root.setRangeX(0, 12000);
    // As the range was set on the root directly, the ruler has to be brought in line before it is
    // dragged; otherwise the drag would start from its old range.
    plot->syncRuler();
    const WidgetPoint at = plot->ruler.convertToRoot({200, 10});
    press(at.x, at.y);
    // A pull to the left moves the view to later times, the only way open from a view that starts
    // at 0.
    move(at.x - 100, at.y);
    release(at.x - 100, at.y);
    const jx::RangeD r = plot->ruler.getVisibleRange();
    EXPECT_GT(r.min, 0.0);
    // The ruler counts in seconds and the root in samples, so the two differ by the sample rate
    // set above.
    EXPECT_NEAR(visible().lo, r.min * 48000, 1e-6);
    EXPECT_NEAR(visible().hi, r.max * 48000, 1e-6);
    EXPECT_EQ(plot->getScrollInfo().x, std::llround(visible().lo / 48000 * plot->getScrollExtent().width));
}

TEST_F(WaveformPlotTest, CtrlWheelZoomsAroundThePointer) {
    make();
    withData();
    // Instant mode is switched off so that the zoom runs through the animated path, which frames()
    // then plays to its end.
    QVWidget::scrollInstantMode = false;
    const jx::Rect r = plot->root.getRectInRoot();
    const int32_t x = r.x + r.width / 4;
    const AxisRange before = visible();
    // The wheel event needs root coordinates, but pixelToValueX counts from the plot's own left
    // edge, so r.x is left out here.
    const double at = plot->root.pixelToValueX(r.width / 4);
    wheel(x, r.y + 10, 0, -1, kModCtrl);
    frames(120);
    EXPECT_NEAR(plot->root.getZoom(), 2.0, 1e-6) << "one wheel unit doubles the zoom";
    EXPECT_NEAR(plot->root.pixelToValueX(r.width / 4), at, 48000.0 / r.width) << "around the pointer";
    EXPECT_LT(visible().hi - visible().lo, before.hi - before.lo);
    // The slider position is the zoom on a logarithmic scale from 1 to the limit, so equal steps
    // of the slider multiply the zoom by equal factors.
    EXPECT_NEAR(plot->zoomSlider.getValueDouble(),
                jx::mapLogScale({1.0, plot->root.getZoomInfo().xMax}, plot->root.getZoom()), 1e-9);
    EXPECT_EQ(plot->getScrollInfo().x, std::llround(visible().lo / 48000 * plot->getScrollExtent().width));
}

TEST_F(WaveformPlotTest, PlainWheelScrollsAcrossAndShiftSwapsBack) {
    make();
    withData();
    // At zoom 1 there is nothing to scroll to, so the view is narrowed to a quarter first.
    plot->zoomAt(4, 1, {0, 0}, true);
    const jx::Rect r = plot->root.getRectInRoot();
    wheel(r.x + 10, r.y + 10, 0, 1);
    const int64_t x = plot->getScrollInfo().x;
    EXPECT_GT(x, 0);
    EXPECT_GT(visible().lo, 0.0);
    // The plot swaps the wheel's axes and Shift swaps them once more. The vertical turn is
    // vertical again, and the plot has no vertical scrolling, so x stays.
    wheel(r.x + 10, r.y + 10, 0, 1, kModShift);
    EXPECT_EQ(plot->getScrollInfo().x, x) << "Shift turns the vertical wheel vertical again";
    // With Shift held, the horizontal part of the wheel is the one that scrolls across.
    wheel(r.x + 10, r.y + 10, 1, 0, kModShift);
    EXPECT_GT(plot->getScrollInfo().x, x);
}

TEST_F(WaveformPlotTest, TwoFingerPinchZoomsAndCancelsTheClick) {
    make();
    withData();
    const jx::Rect r = plot->root.getRectInRoot();
    const int32_t y = r.y + r.height / 2;
    core.postTouchDown(main, r.x + 100, y, 1, 0);
    core.postTouchDown(main, r.x + 200, y, 2, 0);
    core.drainInputQueue();
    // The second finger alone starts the pinch, before either has moved. The pending click is
    // cancelled at that point, so lifting the fingers does not count as one.
    EXPECT_EQ(plot->gestures.state(), TouchGestureDecoder::kPinching);
    EXPECT_TRUE(QVWidget::getCancelClick());
    core.postTouchMove(main, r.x + 300, y, 2, 0);
    core.drainInputQueue();
    // The distance between the fingers grows from 100 to 200 pixels. The bound is loose, so the
    // test does not depend on how much of the movement the decoder uses up before it zooms.
    EXPECT_GT(plot->root.getZoom(), 1.2);
    core.postTouchUp(main, r.x + 300, y, 2, 0);
    core.postTouchUp(main, r.x + 100, y, 1, 0);
    core.drainInputQueue();
    EXPECT_EQ(plot->gestures.state(), TouchGestureDecoder::kIdle);
}

TEST(WaveformPlotRuler, ValuesToFrequency) {
    QVRuler ruler;
    ruler.setType(RulerType::Frequency);
    EXPECT_EQ(rulerValueToFrequency(ruler, 5.75), 5.75) << "linear: unchanged";
    ruler.setLogarithmic(true);
    EXPECT_NEAR(rulerValueToFrequency(ruler, 5.75), 440.0, 1e-12);
    ruler.setType(RulerType::MidiNote);
    // In the MIDI standard tuning, note 69 is the A at 440 Hz.
    EXPECT_NEAR(rulerValueToFrequency(ruler, 69.0), 440.0, 1e-12);
    ruler.setType(RulerType::Time);
    // The ruler is still logarithmic from above, yet a time value passes through unchanged: only
    // the frequency and note types are converted.
    EXPECT_EQ(rulerValueToFrequency(ruler, 3.0), 3.0);
}

// An analyzer-like view: the visualizer interface as its second base.
class VisualizerPlot : public QVWaveformPlot, public IAudioVisualizer {
public:
    void setAudioSource(qva::VisualizerAudioSource* s) override { source = s; }
    bool isOfTypeIdOrInterface(jx::TypeId id) const override {
        return id == IAudioVisualizer::interfaceTypeId() || QVWaveformPlot::isOfTypeIdOrInterface(id);
    }
    void* queryInterface(jx::TypeId id) override {
        // The interface is the second base, so its address inside the object can differ from that
        // of the plot. The cast has to happen before the pointer becomes void*, because after that
        // nothing can adjust it.
        if (id == IAudioVisualizer::interfaceTypeId()) return static_cast<IAudioVisualizer*>(this);
        // Other ids go on to the base class, so the plot's own interfaces stay reachable.
        return QVWaveformPlot::queryInterface(id);
    }
    qva::VisualizerAudioSource* source = nullptr;
};

TEST(WaveformPlotVisualizer, FoundOnViewsThatImplementIt) {
    VisualizerPlot view;
    IAudioVisualizer* v = QVWaveformPlot::asAudioVisualizer(&view);
    ASSERT_NE(v, nullptr);
    // Comparing with a direct cast shows that the pointer survived the trip through void* with the
    // right address.
    EXPECT_EQ(v, static_cast<IAudioVisualizer*>(&view));
    v->setAudioSource(nullptr);
    QVWaveformPlot plain;
    // A plot without the interface and a null widget both give null, so callers need only one
    // check.
    EXPECT_EQ(QVWaveformPlot::asAudioVisualizer(&plain), nullptr);
    EXPECT_EQ(QVWaveformPlot::asAudioVisualizer(nullptr), nullptr);
}

} // namespace
} // namespace qv::test
