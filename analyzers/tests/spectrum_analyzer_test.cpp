// The spectrum analyzer view: its set-up, the frames it takes with decay,
// hold, freezing and tilt, its bottom inset, its registration and how it
// takes and gives back its audio source.
#include "analyzers/spectrum_analyzer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "analyzers/analyzer_registration.h"
#include "analyzers/tests/analyzer_test_support.h"
#include "audio/audio_tap.h"
#include "audio_ui/audio_kit_registration.h"
#include "render/draw_list.h"
#include "ui/core/widget_factory_registry.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/label_test_support.h"
#include "ui/widgets/scroll_container.h"
#include "ui/widgets/tests/widget_test_fixture.h"

namespace qv::test {
namespace {

using kmo_test::ThreadStartHook;

// Follows spectra from samples to what the plot shows. Most tests feed a tone or silence to the
// view's processor, run one analysis on the test's own thread, set the elapsed time and let the
// view pull the result, so decay and hold give exact numbers. Others load the view from resource
// text, lay it out and paint it, or attach and release audio sources. Only the last test starts a
// real worker and a second thread that writes audio.
constexpr int32_t kRate = 48000;
constexpr int32_t kSize = 1024;
// 64 * 48000 / 1024 is exactly 3000, so a window holds 64 whole cycles and the tone sits on the
// centre of its bin.
constexpr int32_t kToneBin = 64; // 3000 Hz

class SpectrumViewTest : public AnimatedWidgetsTest {
protected:
    SpectrumViewTest() {
        // The classes are provided first, then the kit's widgets are registered, so that resource
        // text can name the view.
        provideAnalyzerWidgetClasses();
        registerAudioKitWidgets(processWidgetFactories());
        setThreadUIConfig(&ctx().config);
    }
    // The thread's pointer leads into this fixture's context, so it is cleared before that context
    // goes away.
    ~SpectrumViewTest() override { setThreadUIConfig(nullptr); }
    // A view whose processor analyses on the test's call.
    std::unique_ptr<QVSpectrumAnalyzer> makeView() {
        auto v = std::make_unique<QVSpectrumAnalyzer>();
        v->processor.setFftSize(kSize);
        // The same rate as the tone's, so that its bin number holds.
        v->processor.prepare(kRate, 2);
        return v;
    }
    // One analysed frame of a tone (or silence) after `seconds` of UI time.
    void frame(QVSpectrumAnalyzer& v, double amplitude, double seconds = 1.0 / 30.0) {
        // 2048 samples are two full windows, so the analysis sees nothing of the signal fed
        // before.
        kmo_test::feed(v.processor, kmo_test::sine(2048, double(kToneBin) / kSize, amplitude));
        ASSERT_TRUE(v.processor.analyzeNext(worker));
        // Stands in for the clock: decay and hold advance by this time when the spectrum is
        // pulled.
        v.pendingTime = seconds;
        v.pullSpectrum();
    }
    // Channel 0 is the displayed spectrum. Channel 1 holds the kept maxima and may be read only
    // while peak hold is on.
    static float shown(const QVSpectrumAnalyzer& v, int channel, int bin) {
        const PlotDataDescriptor& d = v.root.data();
        return (channel ? d.channel1 : d.channel0)[bin];
    }

    // No worker thread runs, so analyses happen only where the tests call for them.
    ThreadStartHook hook{&ThreadStartHook::pretend};
    SpectrumWorkerState worker;
};

TEST_F(SpectrumViewTest, ConstructionSetsUpThePlot) {
    QVSpectrumAnalyzer v;
    EXPECT_EQ(v.root.valueMin(), -120.0f);
    EXPECT_EQ(v.root.valueMax(), 6.0f);
    EXPECT_TRUE(v.root.isLogarithmic());
    // The visible range is kept in axis units, logarithmic here, and is turned back to Hz for the
    // check.
    const AxisRange hz = v.root.axisRangeToValues(v.root.visibleRange().lo, v.root.visibleRange().hi);
    EXPECT_NEAR(hz.lo, 20.0, 1e-9);
    EXPECT_NEAR(hz.hi, 24000.0, 1e-6);
    std::vector<PlotLayer*> layers;
    // The layers are collected in list order, so the comparison below checks their order as well
    // as their presence.
    for (PlotLayer* l = v.root.layers().first(); l; l = jx::LinkOf<PlotLayer>::elementOf(l->next))
        layers.push_back(l);
    EXPECT_EQ(layers, (std::vector<PlotLayer*>{&v.grid, &v.keyboard, &v.peakLabels}));
    EXPECT_TRUE(v.grid.isEnabled());
    EXPECT_FALSE(v.keyboard.isEnabled());
    EXPECT_FALSE(v.peakLabels.isEnabled());
    EXPECT_EQ(v.getRulerMode(), QVWaveformPlot::kRulerOverlaid);
    EXPECT_EQ(v.ruler.getType(), RulerType::Frequency);
    EXPECT_TRUE(v.ruler.getLogarithmic());
    EXPECT_EQ(v.processor.fftSize(), 8192);
    EXPECT_TRUE(v.getClipAlways());
    EXPECT_FALSE(v.getOverflowFadeout());
    EXPECT_EQ(v.grid.sampleRate, 44100.0);
}

TEST_F(SpectrumViewTest, EachFrameExactlyWithoutDecayOrHold) {
    auto v = makeView();
    frame(*v, 1.0);
    // The descriptor only points at the bins, so they are copied out to be looked at on their own.
    const SpectrumFrame copy = [&] {
        SpectrumFrame f;
        f.bins.assign(v->root.data().channel0, v->root.data().channel0 + v->root.data().length);
        return f;
    }();
    // A 1024-point transform gives 513 bins, counting both 0 Hz and half the rate.
    EXPECT_EQ(v->root.data().length, uint32_t(kSize / 2 + 1));
    EXPECT_EQ(v->root.data().channelCount, 1u);
    EXPECT_NEAR(copy.bins[kToneBin], 0.0, 0.1) << "a full-scale tone on its bin";
    frame(*v, 0.0);
    EXPECT_LT(shown(*v, 0, kToneBin), -200.0f) << "silence shows at once";
}

TEST_F(SpectrumViewTest, DecayFallsTwoDbAFrameAndNeverBelowTheInput) {
    auto v = makeView();
    // 60 dB a second over frames of 1/30 s makes 2 dB a frame.
    v->setDecayRate(60);
    frame(*v, 1.0);
    const float top = shown(*v, 0, kToneBin);
    for (int i = 1; i <= 5; ++i) {
        frame(*v, 0.0);
        EXPECT_NEAR(shown(*v, 0, kToneBin), top - 2.0f * float(i), 1e-3f) << i;
    }
    frame(*v, 1.0);
    EXPECT_NEAR(shown(*v, 0, kToneBin), top, 1e-3f) << "the input is higher";
    // A negative rate is taken as 0, which turns decay off and drops its stored spectrum.
    v->setDecayRate(-5);
    EXPECT_EQ(v->decayRate, 0.0);
    EXPECT_TRUE(v->decayedSpectrum.empty());
}

TEST_F(SpectrumViewTest, HoldKeepsMaximaForTheHoldTimeThenRestarts) {
    auto v = makeView();
    v->setPeakHold(true);
    v->setHoldTime(4);
    frame(*v, 1.0, 1.0);
    const float top = shown(*v, 0, kToneBin);
    EXPECT_EQ(v->root.data().channelCount, 2u);
    for (int s = 1; s <= 3; ++s) {
        // Each frame counts as one second. The display drops to silence at once, since no decay is
        // set, while the held channel keeps the tone.
        frame(*v, 0.0, 1.0);
        EXPECT_EQ(shown(*v, 1, kToneBin), top) << s << " s";
    }
    frame(*v, 0.0, 1.0);
    EXPECT_LT(shown(*v, 1, kToneBin), -200.0f) << "restarted at 4 s";
    // No time passes in these two frames, and still the held value drops, so a hold time of 0 does
    // not wait for the clock.
    v->setHoldTime(0);
    frame(*v, 1.0, 0.0);
    frame(*v, 0.0, 0.0);
    EXPECT_LT(shown(*v, 1, kToneBin), -200.0f) << "hold 0 follows the display";
}

TEST_F(SpectrumViewTest, FreezingKeepsTheSpectrumAndUnfreezingMakesNoJump) {
    auto v = makeView();
    v->setDecayRate(60);
    frame(*v, 1.0);
    const float top = shown(*v, 0, kToneBin);
    v->processor.setPaused(true);
    kmo_test::feed(v->processor, std::vector<float>(2048, 0.0f));
    // The processor still analyses while paused, so it is the view that must leave the new frame
    // alone.
    ASSERT_TRUE(v->processor.analyzeNext(worker));
    // Five seconds at 60 dB a second would be a fall of 300 dB if this time were kept for later.
    v->pendingTime = 5.0;
    v->pullSpectrum();
    EXPECT_EQ(shown(*v, 0, kToneBin), top);
    EXPECT_EQ(v->pendingTime, 0.0);
    v->processor.setPaused(false);
    v->pendingTime = 1.0 / 30.0;
    v->pullSpectrum();
    // Only the 1/30 s after the pause counts, which gives the usual 2 dB.
    EXPECT_NEAR(shown(*v, 0, kToneBin), top - 2.0f, 1e-3f);
}

TEST_F(SpectrumViewTest, ANewRateResetsTheRangeANewSizeDoesNot) {
    auto v = makeView();
    frame(*v, 1.0);
    v->root.setLogFrequency(true);
    // A zoom away from the whole range, so that a reset would be noticed.
    v->root.setVisibleValueRange(100, 1000);
    const AxisRange zoomed = v->root.visibleRange();
    frame(*v, 1.0);
    EXPECT_EQ(v->root.visibleRange(), zoomed) << "same rate";
    v->processor.setFftSize(2048);
    // Two windows of the new size, so that an analysis can run at once.
    kmo_test::feed(v->processor, std::vector<float>(4096, 0.0f));
    ASSERT_TRUE(v->processor.analyzeNext(worker));
    v->pullSpectrum();
    EXPECT_EQ(v->root.data().length, 1025u);
    // The bin count went from 513 to 1025, but the zoom is kept in terms of frequency, up to
    // rounding.
    EXPECT_NEAR(v->root.visibleRange().lo, zoomed.lo, 1e-9) << "a new size";
    EXPECT_NEAR(v->root.visibleRange().hi, zoomed.hi, 1e-9);
    // The earlier frames had 48000 Hz, so this is a real change of rate. It also reaches the
    // layers that keep a rate of their own.
    v->processor.prepare(44100, 2);
    kmo_test::feed(v->processor, std::vector<float>(4096, 0.0f));
    ASSERT_TRUE(v->processor.analyzeNext(worker));
    v->pullSpectrum();
    const AxisRange hz = v->root.axisRangeToValues(v->root.visibleRange().lo, v->root.visibleRange().hi);
    EXPECT_NEAR(hz.lo, 20.0, 1e-6) << "a new rate shows the whole range again";
    EXPECT_NEAR(hz.hi, 24000.0, 1e-6);
    EXPECT_EQ(v->grid.sampleRate, 44100.0);
    EXPECT_EQ(v->peakLabels.sampleRate, 44100.0);
}

TEST_F(SpectrumViewTest, TiltPivotsAtMiddleCOnTheLogarithmicAxisOnly) {
    QVSpectrumAnalyzer v;
    v.setTilt(3);
    EXPECT_TRUE(v.root.isDirty());
    // 523.25 Hz is one octave above the pivot at 261.63 Hz and gains 3 dB; 130.8 Hz is one octave
    // below and loses 3 dB.
    EXPECT_NEAR(v.tilted(frequencyToOctaves(523.25), -60.0f), -57.0f, 1e-3f);
    EXPECT_NEAR(v.tilted(frequencyToOctaves(130.8), -60.0f), -63.0f, 1e-2f);
    EXPECT_NEAR(v.tilted(frequencyToOctaves(261.63), -60.0f), -60.0f, 1e-3f);
    v.setLogFrequency(false);
    EXPECT_EQ(v.tilted(frequencyToOctaves(523.25), -60.0f), -60.0f);
}

// What the plot draws, not just the transform: a flat spectrum's columns
// rise 3 dB an octave above middle C and fall below it.
TEST_F(SpectrumViewTest, TheDrawnColumnsCarryTheTilt) {
    auto* v = jx::typedObjectCast<QVSpectrumAnalyzer>(load("QVSpectrumAnalyzer\n"
                                                           "\tlp\n"
                                                           "\t\twidth 800\n"
                                                           "\t\theight 300\n"));
    ASSERT_NE(v, nullptr);
    v->setRect({0, 0, 800, 300});
    root()->layoutWindowTree();
    // All bins are equal, so any slope in the drawn columns comes from the tilt alone. 4097 bins
    // fit an 8192-point transform.
    std::vector<float> flat(4097, -60.0f);
    PlotDataDescriptor d;
    d.channel0 = flat.data();
    d.channelCount = 1;
    d.length = uint32_t(flat.size());
    d.spectral = 1;
    v->setSpectrumData(d, true, {0.0, 24000.0}, {20.0, 24000.0});
    v->setTilt(3);
    const auto columnAt = [&](double hz) {
        DrawList list;
        PaintProps props;
        // Painting has to come first, because it fills the columns that are read below for the
        // current settings.
        v->root.onPaint(list, props);
        const jx::Rect plot = v->root.getPlotRect();
        // Pixel positions count from the view, columns from the plot's left edge, so the edge is
        // taken off.
        const auto x = size_t(std::lround(v->root.valueToPixelX(hz, plot)) - plot.x);
        const PixelColumns& c = v->root.columns(0);
        return x < c.size() ? c[x].second : 0.0f;
    };
    EXPECT_NEAR(columnAt(523.25), -57.0f, 0.1f);
    EXPECT_NEAR(columnAt(130.8), -63.0f, 0.1f);
    EXPECT_NEAR(columnAt(261.63), -60.0f, 0.1f);
    v->setLogFrequency(false);
    // Called only for its painting, which rebuilds the columns for the linear axis; the result is
    // not needed.
    columnAt(1000.0);
    const PixelColumns& linear = v->root.columns(0);
    // With no columns the loop below would check nothing and pass.
    ASSERT_FALSE(linear.empty());
    for (const auto& [lo, hi] : linear) EXPECT_NEAR(hi, -60.0f, 1e-3f) << "no tilt on the linear axis";
    // The view is taken out of the panel before it is deleted, so the panel keeps no pointer to
    // it.
    panel->removeChild(v, 0);
    delete v;
}

// The view writes in the registry's default monospace font.
TEST(SpectrumViewFont, TheDefaultMonospaceOfTheRegistry) {
    ScopedWidgetContext scoped;
    LabelFonts fonts;
    if (!fonts.open()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // Set before the view is built, as the view takes its font when it is constructed.
    fonts.registry.setDefaultMonospace("DejaVu Sans", 13);
    const jx::FontDescription mono = fonts.registry.defaultMonospace();
    ASSERT_FALSE(mono.isUnset());
    QVSpectrumAnalyzer v;
    EXPECT_EQ(v.fontDescription, mono);
}

TEST_F(SpectrumViewTest, ReadFromResourceTextWithItsChainAndInterface) {
    QVWidget* w = load("QVSpectrumAnalyzer\n"
                       "\tlp\n"
                       "\t\twidth 600\n"
                       "\t\theight 300\n");
    auto* v = jx::typedObjectCast<QVSpectrumAnalyzer>(w);
    ASSERT_NE(v, nullptr);
    const char* chain[8] = {};
    // Must stop the test on a mismatch: five names are read next, and an unfilled slot would be a
    // null pointer, which a string cannot be built from.
    ASSERT_EQ(v->getTypeDepth(), 4) << "four steps below TypedObject";
    v->getTypeNameChain(chain);
    const std::vector<std::string> names(chain, chain + 5);
    EXPECT_EQ(names, (std::vector<std::string>{"TypedObject", "QVWidget", "QVScrollContainerBase",
                                               "QVWaveformPlot", "QVSpectrumAnalyzer"}));
    // The cast is needed for the comparison because the interface part of an object can lie at
    // another address than the object itself.
    EXPECT_EQ(v->queryInterface(IAudioVisualizer::interfaceTypeId()), static_cast<IAudioVisualizer*>(v));
    // Only interfaces are answered here; the id of a widget class gives null even though the view
    // derives from it.
    EXPECT_EQ(v->queryInterface(QVWidget::staticTypeId()), nullptr);
    EXPECT_EQ(QVWaveformPlot::asAudioVisualizer(v), static_cast<IAudioVisualizer*>(v));
    // The keys take room under the plot on the logarithmic axis only.
    v->setRect({0, 0, 600, 300});
    root()->layoutWindowTree();
    // Measured with the keys hidden, as the height to compare with. Each change below needs a new
    // layout before the height can be read.
    const int32_t full = v->root.getPlotRect().height;
    v->setKeyboardVisible(true);
    root()->layoutWindowTree();
    EXPECT_EQ(v->root.getPlotRect().height, full - 34);
    v->setLogFrequency(false);
    root()->layoutWindowTree();
    EXPECT_EQ(v->root.getPlotRect().height, full);
    // Live, it lays itself out again and wants the next frame within 16 ms.
    kmo_test::ScriptedSource source;
    v->setAudioSource(&source);
    // Cleared first, so that the 16 found afterwards can only come from this layout.
    core.wakeTimeout = Core::kNoWakeTimeout;
    root()->layoutWindowTree();
    EXPECT_EQ(core.wakeTimeout, 16);
    EXPECT_GT(v->pendingLayoutLevel(), 0);
    // The view stays in the widget tree after this test body ends, while the source is a local, so
    // it must be given back here.
    v->setAudioSource(nullptr);
}

TEST(SpectrumViewRegistration, TheKitRowGoesToAFreshRegistry) {
    provideAnalyzerWidgetClasses();
    WidgetFactoryRegistry registry;
    AudioKitRegistration().registerRows(registry);
    const WidgetFactoryEntry* entry = registry.findFactory("QVSpectrumAnalyzer");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->typeId, QVSpectrumAnalyzer::staticTypeId());
    EXPECT_EQ(entry->valueType, 0);
    // As a kind of scroll container, the view uses that table of properties instead of the plain
    // widget's.
    EXPECT_EQ(entry->properties, scrollContainerPropertyTable());
    EXPECT_EQ(audioKitRow(3).create, entry->create);
}

TEST_F(SpectrumViewTest, AttachedThreeLevelsDownAndReleasedWhenDestroyed) {
    // Declared before the widgets, so the source outlives the view that returns it.
    kmo_test::ScriptedSource source;
    source.rate = kRate;
    QVWidget top;
    auto* a = new QVWidget;
    auto* b = new QVWidget;
    auto* v = new QVSpectrumAnalyzer;
    top.insertChild(a, 0, nullptr, 0);
    a->insertChild(b, 0, nullptr, 0);
    b->insertChild(v, 0, nullptr, 0);
    // The result counts the visualizers found below the top widget, not the widgets passed on the
    // way.
    EXPECT_EQ(attachVisualizers(&top, &source), 1);
    EXPECT_EQ(v->feed.source, &source);
    EXPECT_EQ(source.acquires, 1);
    EXPECT_EQ(attachVisualizers(&top, &source), 1);
    EXPECT_EQ(source.acquires, 1) << "the same source again changes nothing";
    // Removed from its parent first, so that the later deletion of the children does not reach it
    // again.
    b->removeChild(v, 0);
    delete v;
    EXPECT_EQ(source.releases, 1);
    top.deleteAllChildren();
}

// With the real thread start: a thread writes a tap, the worker analyses
// it and the view takes its frames; destruction joins the worker.
TEST(SpectrumViewConcurrency, FramesFromTheWorkerAndTheJoinOnDestruction) {
    ScopedWidgetContext scoped;
    qva::AudioTap tap;
    // Configured before the writing thread starts, with blocks of the same 256 frames that it
    // writes.
    tap.configure(kRate, 256, 2);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> block(256, 0.25f);
        // Both channels share one block, which the thread only reads after filling it.
        const float* channels[2] = {block.data(), block.data()};
        while (!stop) {
            tap.write(channels, 2, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    {
        // The view ends with this block while the other thread is still writing, so the worker is
        // joined with audio coming in.
        QVSpectrumAnalyzer v;
        v.processor.setFftSize(kSize);
        v.setAudioSource(&tap);
        EXPECT_EQ(tap.readerCount(), 1);
        // Samples are passed on first, then a finished frame is taken. The worker runs on its own
        // time, so this repeats until a frame of 513 bins has arrived.
        const bool shown = kmo_test::pumpUntil([&] {
            pullSamplesInto(v.feed, v.processor);
            v.pullSpectrum();
            return v.root.data().length == uint32_t(kSize / 2 + 1);
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(v.processor.hasWorker());
    }
    // The destroyed view has given its reader back; the tap is still in use by the writer, which
    // is stopped only afterwards.
    EXPECT_EQ(tap.readerCount(), 0);
    stop = true;
    audio.join();
}

} // namespace
} // namespace qv::test
