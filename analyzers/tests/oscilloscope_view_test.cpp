// The oscilloscope view: its registration and set-up, the time span with
// its zoom limits and labels at two audio rates, the vertical scale by
// hand and automatic, the trigger modes' anchors (also past 2^32 samples),
// XY points, freezing and where a wheel turn goes.
#include "analyzers/oscilloscope_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "analyzers/analyzer_registration.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "audio_ui/audio_kit_registration.h"
#include "render/draw_list.h"
#include "ui/core/kinetic_scroller.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/style/paint_props.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

// One display frame at 60 Hz, in seconds; the smoothing and zoom expectations below are worked out
// from it.
constexpr double kDt = 1.0 / 60.0;

// Fixture holding one live oscilloscope in the panel, with the kinetic scroll pool it zooms
// through. The constructor changes process-wide and thread-wide settings, which the destructor
// puts back so that later tests see them as they were.
class OscilloscopeViewTest : public AnimatedWidgetsTest {
protected:
    OscilloscopeViewTest() {
        provideAnalyzerWidgetClasses();
        registerAudioKitWidgets(processWidgetFactories());
        savedInstant_ = QVWidget::scrollInstantMode;
        QVWidget::scrollInstantMode = true;
        pool = std::make_unique<KineticScrollPool>();
        ctx().kineticScrollPool = pool.get();
        setThreadUIConfig(&ctx().config);
    }
    ~OscilloscopeViewTest() override {
        // The view stays null in a test that never calls make(). Otherwise it is taken off the
        // panel before it is deleted, and deleted before the scroll pool is released and its
        // pointer cleared.
        if (view) {
            view->setAudioSource(nullptr);
            panel->removeChild(view, 0);
            delete view;
        }
        pool->releaseAll();
        ctx().kineticScrollPool = nullptr;
        setThreadUIConfig(nullptr);
        QVWidget::scrollInstantMode = savedInstant_;
    }
    QVOscilloscope* make(jx::Rect r = {0, 0, 500, 400}) {
        view = new QVOscilloscope;
        panel->insertChild(view, 0, nullptr, 0);
        view->setRect(r);
        settle();
        return view;
    }
    void settle() {
        root()->layoutWindowTree();
        DrawList list;
        PaintProps props;
        root()->paintRoot(list, props);
    }
    // The visible range is in samples, relative to the view's sampleOffset, so the span is a
    // number of samples.
    double span() const { return view->root.visibleRange().hi - view->root.visibleRange().lo; }
    // n samples of a sine of the given period, continuing its phase.
    void play(size_t n, double period, double amplitude = 0.8) {
        std::vector<float> s(n);
        // The counter runs on across calls, so consecutive blocks join without a jump. The phase
        // of 0.3 puts the crossings between samples: with period 100 the first rising one falls at
        // about 95.2.
        for (size_t i = 0; i < n; ++i, ++played)
            s[i] = float(amplitude * std::sin(2 * std::numbers::pi * double(played) / period + 0.3));
        kmo_test::feed(view->processor, s);
    }
    uint64_t count() const { return view->processor.ring(0).count.load(); }
    // The ring position shown at the middle of the view.
    double centre() const { return double(view->sampleOffset) + view->root.visibleRange().lo + span() / 2; }
    // The clock and the pool advance together, one frame at a time, because a zoom started by the
    // wheel progresses only as the pool is updated.
    void zoomFrames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.now += kDt;
            pool->update(kDt);
        }
    }
    // The event is posted and the queue drained at once, so it has been dispatched when this
    // returns.
    void wheel(int32_t x, int32_t y, float dy) {
        core.postWheel(main, x, y, 0, dy, 0);
        core.drainInputQueue();
    }

    std::unique_ptr<KineticScrollPool> pool;
    QVOscilloscope* view = nullptr;
    uint64_t played = 0;
    bool savedInstant_ = false;
};

TEST_F(OscilloscopeViewTest, RegisteredAndSetUp) {
    auto* v = jx::typedObjectCast<QVOscilloscope>(load("QVOscilloscope\n"
                                                       "\tlp\n"
                                                       "\t\twidth 500\n"
                                                       "\t\theight 400\n"));
    ASSERT_NE(v, nullptr);
    const WidgetFactoryEntry* entry = processWidgetFactories().findFactory("QVOscilloscope");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->valueType, 0);
    EXPECT_EQ(entry->properties, scrollContainerPropertyTable());
    EXPECT_EQ(audioKitRow(2).create, entry->create);
    const char* chain[8] = {};
    // The depth counts the steps below the base type, so depth 4 means five names, listed from the
    // base down.
    ASSERT_EQ(v->getTypeDepth(), 4);
    v->getTypeNameChain(chain);
    const std::vector<std::string> names(chain, chain + 5);
    EXPECT_EQ(names, (std::vector<std::string>{"TypedObject", "QVWidget", "QVScrollContainerBase",
                                               "QVWaveformPlot", "QVOscilloscope"}));
    EXPECT_EQ(QVWaveformPlot::asAudioVisualizer(v), static_cast<IAudioVisualizer*>(v));
    std::vector<PlotLayer*> layers;
    // The layers are linked through their embedded links, so each step turns the next link back
    // into its layer. The comparison below fixes the order as well as the members.
    for (PlotLayer* l = v->root.layers().first(); l; l = jx::LinkOf<PlotLayer>::elementOf(l->next))
        layers.push_back(l);
    EXPECT_EQ(layers, (std::vector<PlotLayer*>{&v->phosphor, &v->graticule}));
    EXPECT_EQ(v->getRulerMode(), QVWaveformPlot::kRulerNone) << "the ruler shows only while frozen";
    EXPECT_FALSE(v->isScrollable());
    EXPECT_EQ(v->zoomSlider.getVisibility(), QVWidget::kGone);
    EXPECT_EQ(v->wheelMode, WheelScrolling::Off);
    EXPECT_FALSE(v->ruler.getDragPan());
}

TEST_F(OscilloscopeViewTest, TimeSpanStopsAtTheRingAndLabelsFollow) {
    make();
    view->updateTrace(kDt);
    view->updateGraticule();
    // The default span is 0.05 s, which at 44100 Hz is 2205 samples. The label divides it by ten:
    // 5 ms per division.
    EXPECT_NEAR(span(), 2205, 0.5);
    EXPECT_EQ(timePerDivisionText(view->graticule.secondsPerDivision), "5 ms/div");
    view->setTimeSpan(1.0);
    view->updateGraticule();
    EXPECT_NEAR(span(), 44100, 0.5);
    EXPECT_EQ(timePerDivisionText(view->graticule.secondsPerDivision), "100 ms/div");
    const uint32_t generation = view->timeSpanGeneration;
    // Two seconds would need 88200 samples, more than the ring's 65536, so the span stops at 65536
    // / 44100 = 1.486 s and the label reads 149 ms. The stored time takes the limited value too,
    // and the generation goes up by one.
    view->setTimeSpan(2.0);
    view->updateGraticule();
    EXPECT_NEAR(span(), 65536, 0.5);
    EXPECT_NEAR(view->timeSpan, 65536 / 44100.0, 1e-9);
    EXPECT_EQ(view->timeSpanGeneration, generation + 1);
    EXPECT_EQ(timePerDivisionText(view->graticule.secondsPerDivision), "149 ms/div");
    // Zero and negative spans are ignored, so the previous value must still be there.
    view->setTimeSpan(0);
    view->setTimeSpan(-1);
    EXPECT_NEAR(view->timeSpan, 65536 / 44100.0, 1e-9);
    // The full-scale label: a quarter of +-1 per division, doubled when split.
    view->updateGraticule();
    // The range of +-1 is 2 units high, and 2 / 0.25 makes eight divisions. Split channels get
    // half the height each, four divisions, so one division is worth 0.5.
    EXPECT_DOUBLE_EQ(view->graticule.fullScalePerDivision, 0.25);
    view->phosphor.channelMode = 4;
    view->updateGraticule();
    EXPECT_DOUBLE_EQ(view->graticule.fullScalePerDivision, 0.5);
    EXPECT_TRUE(view->graticule.split);
}

// The audio's rate is the view's: 0.05 s at 48 kHz is 2400 samples, and the
// label still reads 5 ms/div.
TEST_F(OscilloscopeViewTest, SpanFollowsTheAudioRate) {
    make();
    // The source is a local of this test, while the view lives until the fixture's destructor;
    // hence the detaching at the end.
    kmo_test::ScriptedSource source;
    source.rate = 48000;
    view->setAudioSource(&source);
    source.position = 4800;
    settle();
    source.position = 9600;
    settle();
    EXPECT_EQ(view->getSampleRate(), 48000);
    // The time span is what stays fixed and the sample count follows the rate: 0.05 s x 48000 =
    // 2400, where 44100 Hz gave 2205.
    EXPECT_NEAR(span(), 2400, 0.5);
    view->updateGraticule();
    EXPECT_EQ(timePerDivisionText(view->graticule.secondsPerDivision), "5 ms/div");
    EXPECT_NEAR(view->timeSpan, 0.05, 1e-9);
    // The view lets go of the source before the source goes.
    view->setAudioSource(nullptr);
}

TEST_F(OscilloscopeViewTest, ManualAndAutomaticScale) {
    make();
    // The scale stops at 64, and the plot's range is its reciprocal on both sides of zero: 1 / 64
    // = 0.015625. The XY range follows the same value.
    view->setScale(100);
    EXPECT_EQ(view->scale, 64.0f);
    EXPECT_FLOAT_EQ(view->root.valueMax(), 0.015625f);
    EXPECT_FLOAT_EQ(view->root.valueMin(), -0.015625f);
    EXPECT_FLOAT_EQ(view->phosphor.xyRange, 0.015625f);
    view->setScale(1);
    view->setAutoScale(true);
    EXPECT_EQ(view->currentScale, 1.0f);
    // A peak of 0.45 aims at 2.0 and rises with the 0.5 s constant.
    play(8192, 100, 0.45);
    view->updateTrace(kDt);
    // The peak is measured over the newest 2205 samples, the default span. A sampled sine may miss
    // its exact top, so the goal is computed from the measured peak and only compared loosely with
    // 2.0.
    const double peak = view->processor.peakLevel(count() - 2205, count(), true, true);
    const double goal = 0.9 / peak;
    EXPECT_NEAR(goal, 2.0, 0.01);
    // One frame covers 1 - exp(-(1/60) / 0.5), about 3.3 percent, of the way to the goal, so the
    // scale goes from 1.0 to about 1.033.
    EXPECT_NEAR(view->currentScale, 1.0 + (1 - std::exp(-kDt / 0.5)) * (goal - 1.0), 1e-5);
    EXPECT_FLOAT_EQ(view->root.valueMax(), 1.0f / view->currentScale);
    // Louder: down toward 0.5 with 0.05 s.
    const float before = view->currentScale;
    // The 8192 new samples are more than the measured span, so none of the quieter signal is left
    // in the peak.
    play(8192, 100, 1.8);
    view->updateTrace(kDt);
    const double loud = 0.9 / view->processor.peakLevel(count() - 2205, count(), true, true);
    // Going down is ten times faster: about 28 percent of the way in one frame, from 1.033 to
    // about 0.88 with a goal of 0.5.
    EXPECT_NEAR(view->currentScale, before + (1 - std::exp(-kDt / 0.05)) * (loud - before), 1e-4);
    // Silence leaves it where it was.
    const float held = view->currentScale;
    kmo_test::feed(view->processor, std::vector<float>(8192, 0.0f));
    view->updateTrace(kDt);
    // A silent span has a peak of 0, for which 0.9 / peak gives no usable goal, so the scale must
    // be left exactly as it was.
    EXPECT_EQ(view->currentScale, held);
    // Switching the automatic off brings back the manual scale of 1 set earlier, not the last
    // automatic one.
    view->setAutoScale(false);
    EXPECT_FLOAT_EQ(view->root.valueMax(), 1.0f);
}

TEST_F(OscilloscopeViewTest, ZeroCrossingHoldsTheTraceAndSilenceCentresTheNewest) {
    make();
    view->setTriggerMode(OscilloscopeProcessor::kZeroCrossing);
    const double period = 100.7;
    play(8192, period);
    for (int frame = 0; frame < 6; ++frame) {
        // 735 samples are one frame at 44100 Hz. They are not a whole number of periods of 100.7,
        // so the phase at the write position differs from frame to frame and the trace stands
        // still only if it is anchored.
        play(735, period);
        view->updateTrace(kDt);
        const uint64_t w = count();
        // The search starts half a span before the newest sample, so a crossing put at the centre
        // still has audio up to the right edge. At a count of 8927 that is 8927 - 1102.5, cut to
        // 7824.
        const uint64_t c = view->processor.findRisingZeroCrossing(uint64_t(double(w) - span() / 2), 32768);
        ASSERT_NE(c, 0u);
        EXPECT_NEAR(centre(), double(c), 0.5 + 1e-9) << frame;
        EXPECT_LE(double(c), double(w) - span() / 2);
        // Rising crossings come once per period, so the newest one before the limit lies less than
        // a period behind it.
        EXPECT_GT(double(c), double(w) - span() / 2 - period);
        // Ring positions grow without end and are masked to find their slot. The check above that
        // c is not 0 also keeps c - 1 from wrapping.
        const float* s = view->processor.ring(0).samples;
        EXPECT_LE(s[(c - 1) & SampleRing::kMask], 0.0f);
        EXPECT_GE(s[c & SampleRing::kMask], 0.0f);
    }
    // 4096 zeros reach back further than half the span of 2205, so the search starts among them
    // and ends at its first position, which puts the newest samples at the right edge.
    kmo_test::feed(view->processor, std::vector<float>(4096, 0.0f));
    view->updateTrace(kDt);
    EXPECT_NEAR(centre(), double(count()) - span() / 2, 0.5 + 1e-9) << "zeros count as crossings";
}

TEST_F(OscilloscopeViewTest, CorrelationBeforeItsFirstResultShowsTheFirstBlock) {
    make();
    view->setTriggerMode(OscilloscopeProcessor::kCorrelation);
    play(20000, 100.7);
    view->updateTrace(kDt);
    // The first update makes the newest block the reference without any match, so its start, 20000
    // - 8192 = 11808, is the anchor and is shown at the centre.
    const uint64_t first = count() - uint64_t(view->processor.correlationSize());
    EXPECT_EQ(view->processor.correlationDisplayPosition(), first);
    EXPECT_NEAR(centre(), double(first), 0.5 + 1e-9);
}

// Ring positions past 2^32 (and past 2^31 of the root's offset) show the
// same trace as small counts in both anchored modes.
TEST_F(OscilloscopeViewTest, LargeCountsShowWhatSmallCountsShow) {
    make();
    // All three terms are multiples of 65536, so a large position falls into the same ring slot as
    // its small counterpart and the traces can be compared directly.
    const uint64_t big = (uint64_t(1) << 32) + (uint64_t(1) << 31) + 3 * 65536;
    for (const int32_t mode : {OscilloscopeProcessor::kZeroCrossing, OscilloscopeProcessor::kCorrelation}) {
        std::vector<PixelColumns> shown;
        std::vector<uint64_t> offsets;
        for (const uint64_t start : {uint64_t(0), big}) {
            view->processor.startCountsAt(start);
            view->setTriggerMode(mode);
            // Restarting the sine gives both runs the same samples, so only the position they
            // start at differs.
            played = 0;
            play(20000, 100.7);
            view->updateTrace(kDt);
            view->root.updateColumns();
            shown.push_back(view->root.columns(0));
            offsets.push_back(view->sampleOffset);
        }
        // The whole difference must be taken up by the 64-bit offset, which leaves the root with
        // the same small numbers in both runs.
        EXPECT_EQ(offsets[1] - offsets[0], big) << mode;
        ASSERT_EQ(shown[0].size(), shown[1].size());
        ASSERT_FALSE(shown[0].empty());
        for (size_t i = 0; i < shown[0].size(); ++i) {
            EXPECT_EQ(shown[0][i].first, shown[1][i].first) << mode << " " << i;
            EXPECT_EQ(shown[0][i].second, shown[1][i].second) << mode << " " << i;
        }
    }
}

// A periodic signal in zero-crossing mode shows the same columns frame
// after frame, also once the positions pass 2^15 and the ring's end.
TEST_F(OscilloscopeViewTest, TheAnchoredTraceKeepsItsColumnsAsPositionsGrow) {
    make();
    view->setTriggerMode(OscilloscopeProcessor::kZeroCrossing);
    play(8192, 100);
    view->updateTrace(kDt);
    view->root.updateColumns();
    // This has to be a copy: inside the loop the reference to the root's columns sees the content
    // of the latest update.
    const PixelColumns first = view->root.columns(0);
    ASSERT_FALSE(first.empty());
    for (int frame = 0; frame < 70; ++frame) {
        // 1000 samples are ten whole periods, so the anchored picture should not change at all and
        // the columns are compared for equality.
        play(1000, 100);
        view->updateTrace(kDt);
        view->root.updateColumns();
        const PixelColumns& now = view->root.columns(0);
        ASSERT_EQ(now.size(), first.size());
        for (size_t i = 0; i < now.size(); ++i) {
            ASSERT_EQ(now[i].first, first[i].first)
                << "frame " << frame << " column " << i << " at " << count();
            ASSERT_EQ(now[i].second, first[i].second) << "frame " << frame << " column " << i;
        }
    }
    // 8192 + 70 x 1000 = 78192, so the run did go past the ring's end.
    EXPECT_GT(count(), 65536u + 8192u);
}

TEST_F(OscilloscopeViewTest, XyModeTakesOnlyTheNewestSamples) {
    make();
    view->phosphor.xyMode = true;
    // A ramp gives each sample its own value, so a point tells which position it was taken from,
    // and the opposite sign on the right shows which channel went to which axis.
    std::vector<float> left(50000), right(50000);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = float(i) * 1e-5f;
        right[i] = -float(i) * 1e-5f;
    }
    kmo_test::feed(view->processor, left, &right);
    view->fillXyPoints();
    // Of 50000 waiting samples only the newest 32768 are taken, starting at position 17232. The
    // read position still moves to 50000, so the skipped ones are not delivered later.
    ASSERT_EQ(view->phosphor.xyPoints.size(), 32768u);
    EXPECT_EQ(view->phosphor.xyPoints.front().first, left[50000 - 32768]);
    EXPECT_EQ(view->phosphor.xyPoints.front().second, right[50000 - 32768]);
    EXPECT_EQ(view->phosphor.xyPoints.back().first, left.back());
    EXPECT_EQ(view->xyReadPosition, 50000u);
    view->fillXyPoints();
    EXPECT_TRUE(view->phosphor.xyPoints.empty()) << "only what arrived since the last frame";
    kmo_test::feed(view->processor, std::vector<float>(10, 0.5f));
    view->fillXyPoints();
    EXPECT_EQ(view->phosphor.xyPoints.size(), 10u);
    // XY mode hides the graticule and the ruler.
    view->updateGraticule();
    EXPECT_FALSE(view->graticule.isEnabled());
    EXPECT_EQ(view->getRulerMode(), QVWaveformPlot::kRulerNone);
}

TEST_F(OscilloscopeViewTest, FreezingKeepsTheSamplesOnScreen) {
    make();
    view->setTriggerMode(OscilloscopeProcessor::kFreeRunning);
    play(100000, 100.7);
    view->updateTrace(kDt);
    const double shownFrom = double(view->sampleOffset) + view->root.visibleRange().lo;
    const double width = span();
    view->setFrozen(true);
    // Frozen, the offset is the oldest held position, 100000 - 65536 = 34464, so the user can
    // scroll through the whole ring. The visible range has to shift by the opposite amount to keep
    // the same samples on screen, which the sum below checks.
    EXPECT_EQ(view->sampleOffset, count() - 65536);
    EXPECT_NEAR(double(view->sampleOffset) + view->root.visibleRange().lo, shownFrom, 1e-6);
    EXPECT_NEAR(span(), width, 1e-6);
    EXPECT_EQ(view->getRulerMode(), QVWaveformPlot::kRulerOverlaid);
    EXPECT_TRUE(view->ruler.getDragPan());
    EXPECT_TRUE(view->isScrollable());
    EXPECT_FALSE(view->graticule.isEnabled());
    // Frozen, the rings hold and the trace stays.
    play(5000, 100.7);
    view->updateTrace(kDt);
    EXPECT_NEAR(double(view->sampleOffset) + view->root.visibleRange().lo, shownFrom, 1e-6);
    view->setFrozen(false);
    // Live again, the offset and the range start from 0 until the next trace update places them;
    // the width is kept.
    EXPECT_EQ(view->sampleOffset, 0u);
    EXPECT_NEAR(view->root.visibleRange().lo, 0, 1e-9);
    EXPECT_NEAR(span(), width, 1e-6);
    EXPECT_FALSE(view->ruler.getDragPan());
    EXPECT_FALSE(view->isScrollable());
    EXPECT_EQ(view->getRulerMode(), QVWaveformPlot::kRulerNone);
}

TEST_F(OscilloscopeViewTest, PlainWheelZoomsLiveAndGoesToThePlotOtherwise) {
    make();
    view->updateTrace(kDt);
    settle();
    const jx::Rect r = view->root.getRectInRoot();
    const double before = span();
    const uint32_t generation = view->timeSpanGeneration;
    // 120 frames are two seconds of animation for the kinetic zoom. The time span must follow the
    // zoomed range, so that it agrees with what is shown.
    wheel(r.x + r.width / 2, r.y + 20, 1);
    zoomFrames(120);
    EXPECT_NE(span(), before) << "the kinetic scroller zoomed";
    EXPECT_GT(view->timeSpanGeneration, generation);
    EXPECT_NEAR(view->timeSpan, span() / 44100.0, 1e-9);
    // Frozen: the plot base, whose wheel scrolling is off, leaves it.
    view->setFrozen(true);
    const double frozenSpan = span();
    const int64_t x = view->getScrollInfo().x;
    wheel(r.x + r.width / 2, r.y + 20, 1);
    // The frames run here too, so a zoom started in spite of the freeze would have time to show.
    // The span and the scroll position are compared exactly because nothing may touch them.
    zoomFrames(120);
    EXPECT_EQ(span(), frozenSpan);
    EXPECT_EQ(view->getScrollInfo().x, x);
    view->setFrozen(false);
    // Unfreezing first makes XY mode the only reason left for the wheel not to zoom.
    view->phosphor.xyMode = true;
    const double xySpan = span();
    wheel(r.x + r.width / 2, r.y + 20, 1);
    zoomFrames(120);
    EXPECT_EQ(span(), xySpan);
}

} // namespace
} // namespace qv::test
