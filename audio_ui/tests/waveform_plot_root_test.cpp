// The waveform plot root: data and range setters, the logarithmic axis,
// zooming around an anchor, the plot rectangle, layers and traces painted.
#include "audio_ui/waveform_plot_root.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_ui/peak_pyramid.h"
#include "audio_ui/tests/plot_recording.h"
#include "render/draw_list.h"
#include "ui/core/widget_context.h"
#include "ui/css/style_context_holder.h"
#include "ui/css/style_engine.h"
#include "ui/style/style_context.h"

namespace qv {
namespace {

using test::TraceRecording;

// Records its paints into a shared log and fills a marker rectangle.
class LogLayer : public PlotLayer {
public:
    // Keeps a reference to the caller's log, so the log must outlive the last paint of the layer.
    LogLayer(std::vector<std::string>& log, std::string name, uint32_t marker)
        : log_(log), name_(std::move(name)), marker_(marker) {}
    void paintUnder(DrawList& list, const jx::Rect& r) override {
        log_.push_back(name_ + " under");
        rect = r;
        list.fillRect(0, 0, 1, 1, marker_);
    }
    void paintOver(DrawList& list, const jx::Rect& r) override {
        log_.push_back(name_ + " over");
        rect = r;
        // The markers used in the ordering test have a clear lowest bit. Setting it makes the over
        // paint distinguishable from the under paint of the same layer.
        list.fillRect(0, 0, 1, 1, marker_ | 1u);
    }
    void invalidateCache() override { ++invalidated; }
    jx::Rect rect;
    int invalidated = 0;

private:
    std::vector<std::string>& log_;
    std::string name_;
    uint32_t marker_;
};

// Counts the zoom events that bubble up from the root.
class ZoomListener : public QVWidget {
public:
    // Returning false leaves the event unhandled, so counting does not change how it travels on.
    bool onEvent(WidgetEvent& e) override {
        if (e.type == kEventCustom && e.refId == QVID("zoom").value) ++zooms;
        return false;
    }
    int zooms = 0;
};

// The root hangs under a listening parent and is painted by calling onPaint directly, without a
// window or a layout pass. At 100 pixels for 1000 samples each pixel covers 10 samples, which the
// expected numbers below rely on.
class PlotRootTest : public ::testing::Test {
protected:
    PlotRootTest() : samples(1000), right(1000) {
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = std::sin(double(i) * 0.05);
            right[i] = 0.5f * std::cos(double(i) * 0.05);
        }
        parent.insertChild(&root, 0, nullptr, 0);
        root.setRect({0, 0, 100, 80});
        TraceStyle filled;
        filled.fillTopColour = filled.fillBottomColour = 0xFF2040FFu;
        root.leftStyle = root.rightStyle = filled;
    }
    // Both widgets are members of the fixture, so the root is unlinked before either of them is
    // destroyed.
    ~PlotRootTest() override { parent.removeChild(&root, 0); }
    // Describes the first n samples without copying them, so n must not exceed 1000. With n = 0
    // the pointer is still valid and only the count says that there is no data.
    PlotDataDescriptor mono(uint32_t n = 1000) const { return {samples.data(), nullptr, 1, n}; }
    PlotDataDescriptor stereo() const { return {samples.data(), right.data(), 2, 1000}; }
    void paint() {
        rec.list.clear();
        PaintProps props;
        root.onPaint(rec.list, props);
    }
    static void expectRange(const AxisRange& r, double lo, double hi) {
        EXPECT_NEAR(r.lo, lo, 1e-9);
        EXPECT_NEAR(r.hi, hi, 1e-9);
    }

    std::vector<float> samples, right;
    TraceRecording rec;
    ZoomListener parent;
    QVWaveformPlotRoot root;
};

TEST_F(PlotRootTest, EmptyDataPaintsOnlyTheEnabledLayersInThePlotRect) {
    std::vector<std::string> log;
    auto* a = new LogLayer(log, "a", 0xFF000010u);
    auto* off = new LogLayer(log, "off", 0xFF000020u);
    auto* b = new LogLayer(log, "b", 0xFF000030u);
    root.addLayer(a);
    root.addLayer(off);
    root.addLayer(b);
    // Disabled after being added: the layer stays in the root's list but must leave no entry in
    // the log.
    off->setEnabled(false);
    EXPECT_EQ(a->owner, &root);
    root.setBottomInset(10);
    root.setWaveData(mono(0), nullptr, true);
    paint();
    EXPECT_EQ(log, (std::vector<std::string>{"a under", "b under", "a over", "b over"}));
    EXPECT_EQ(a->rect, (jx::Rect{0, 0, 100, 70}));
    EXPECT_EQ(rec.count(kOpColumnStrip), 0);
    const auto clips = rec.clips();
    ASSERT_EQ(clips.size(), 2u);
    // The inset of 10 takes the 80-pixel root down to 70, and each clip has to respect it so that
    // no layer paints into the strip below the plot.
    for (const auto& c : clips) EXPECT_EQ(c.height, 70.0f);

    // With data the trace lies between the layers' under and over paints.
    root.setWaveData(mono(), nullptr, true);
    paint();
    std::vector<uint32_t> order;
    // Reduces the frame to its order: 1 stands for a trace strip, any other number is the colour
    // read at byte 16 of a fill's payload. The markers all have their top byte set, so none can be
    // mistaken for the 1.
    rec.each([&](uint32_t op, const uint8_t* p) {
        if (op == kOpColumnStrip) order.push_back(1);
        if (op == kOpFillRect) order.push_back(readField<uint32_t>(p, 16));
    });
    EXPECT_EQ(order, (std::vector<uint32_t>{0xFF000010u, 0xFF000030u, 1, 0xFF000011u, 0xFF000031u}));
}

// Painting clears the dirty flag, so each check tells whether the setter just before it asked for
// a repaint.
TEST_F(PlotRootTest, RangesMarkDirtyOnlyWhenTheyChange) {
    root.setWaveData(mono(), nullptr, true);
    paint();
    EXPECT_FALSE(root.isDirty());
    root.setRangeX(100, 300);
    EXPECT_TRUE(root.isDirty());
    paint();
    root.setRangeX(100, 300);
    EXPECT_FALSE(root.isDirty()) << "the same visible range again";
    root.setVisibleStart(100);
    EXPECT_FALSE(root.isDirty());
    // Moves the start and keeps the length of 200, which gives 150 to 350.
    root.setVisibleStart(150);
    expectRange(root.visibleRange(), 150, 350);
    EXPECT_TRUE(root.isDirty());
}

TEST_F(PlotRootTest, NewDataKeepTheViewUnlessReset) {
    root.setWaveData(mono(), nullptr, true);
    expectRange(root.visibleRange(), 0, 1000);
    root.setRangeX(200, 400);
    root.setWaveData(mono(), nullptr, false);
    expectRange(root.visibleRange(), 200, 400);
    // The view 200 to 400 was 0.2 to 0.4 of 1000 samples; the same fractions of 500 samples are
    // 100 to 200.
    root.setWaveData(mono(500), nullptr, false);
    // Another length keeps the relative position.
    expectRange(root.visibleRange(), 100, 200);
    expectRange(root.fullRange(), 0, 500);
    root.setWaveData(mono(), nullptr, true);
    expectRange(root.visibleRange(), 0, 1000);
    // After empty data there is no range to keep a position in.
    root.setWaveData(mono(0), nullptr, false);
    expectRange(root.fullRange(), 0, 0);
    // The view is not asked to reset here, yet all of the data is shown, because the empty range
    // before it left no fraction to carry over.
    root.setWaveData(mono(), nullptr, false);
    expectRange(root.visibleRange(), 0, 1000);

    // Switching between spectral and time-domain data always resets.
    root.setRangeX(10, 20);
    root.setSpectrumData(mono(), false, {0, 22050}, {0, 22050});
    EXPECT_TRUE(root.isSpectral());
    expectRange(root.visibleRange(), 0, 22050);
    root.setRangeX(100, 200);
    // False asks for the view to be kept, but 100 to 200 on a frequency axis means nothing in
    // samples, so the change of kind wins.
    root.setWaveData(mono(), nullptr, false);
    EXPECT_FALSE(root.isSpectral());
    expectRange(root.visibleRange(), 0, 1000);
}

TEST_F(PlotRootTest, LogarithmicAxisRanges) {
    root.setWaveData(mono(), nullptr, true);
    root.setLogFrequency(true);
    // A logarithmic axis is measured in octaves and cannot start at 0, so it starts at 20 while
    // frequencyRange() still reports 0. With 440 at 5.75 octaves, 20 lies at 5.75 - log2(22),
    // about 1.29.
    expectRange(root.fullRange(), frequencyToOctaves(20), frequencyToOctaves(22050));
    expectRange(root.frequencyRange(), 0, 22050);
    root.setFullRange(0, 0);
    // An empty range at zero is raised to a tiny positive start with a tiny width, so that the
    // logarithm stays finite and the range keeps a length to divide by.
    expectRange(root.fullRange(), frequencyToOctaves(1e-8), frequencyToOctaves(1e-8 + 1e-4));
    // Time-domain data arriving on the logarithmic axis show the same octaves.
    root.setWaveData(mono(), nullptr, true);
    expectRange(root.fullRange(), frequencyToOctaves(20), frequencyToOctaves(22050));
    root.setLogFrequency(false);
    expectRange(root.fullRange(), 0, 1000);

    // Spectral data whose frequency range is empty.
    root.setSpectrumData(mono(), true, {0, 0}, {0, 100});
    root.setLogFrequency(true);
    // An empty frequency range is replaced by 0 to 22050, and the logarithmic view is then built
    // from that.
    expectRange(root.frequencyRange(), 0, 22050);
    // Converts the octaves of the view back to frequencies. The upper bound gets a wider tolerance
    // since rounding errors grow with the value.
    const AxisRange hz = root.axisRangeToValues(root.visibleRange().lo, root.visibleRange().hi);
    EXPECT_NEAR(hz.lo, 20.0, 1e-9);
    EXPECT_NEAR(hz.hi, 22050.0, 1e-6);
    EXPECT_NEAR(octavesToFrequency(5.75), 440.0, 1e-12);
    root.setLogFrequency(false);
    expectRange(root.fullRange(), 0, 22050);
}

TEST_F(PlotRootTest, ZoomAroundTheAnchorWithinTheFullRange) {
    root.setWaveData(mono(), nullptr, true);
    root.zoomAt(2, 1, {0, 0}, false);
    expectRange(root.visibleRange(), 0, 500);
    EXPECT_EQ(parent.zooms, 1);
    // The anchor is the middle of the 100 pixels, which is sample 250 of the view 0 to 500. Zoom 4
    // shows 250 samples, and half of them on either side give 125 to 375.
    root.zoomAt(4, 1, {50, 0}, false);
    expectRange(root.visibleRange(), 125, 375);
    root.zoomAt(4, 1, {50, 0}, false);
    EXPECT_EQ(parent.zooms, 2) << "the same zoom does nothing";
    // The zoom is the full length over the visible length. 100 pixels hold at least 100 / 25 = 4
    // samples, so the limit is 1000 / 4 = 250.
    root.zoomAt(1e9, 1, {0, 0}, false);
    EXPECT_NEAR(root.getZoom(), 250.0, 1e-9) << "at most one sample per 25 pixels";
    // Zooming out at the right edge stays inside.
    root.setRangeX(750, 1000);
    // Keeping sample 750 at the left edge would give 750 to 1250; the range is shifted back by 250
    // and keeps its length.
    root.zoomAt(2, 1, {0, 0}, false);
    expectRange(root.visibleRange(), 500, 1000);
    root.setRangeX(0, 250);
    // The right edge shows sample 250, and 800 samples ending there would start at -550, so the
    // range is shifted to start at 0.
    root.zoomAt(1.25, 1, {100, 0}, false);
    expectRange(root.visibleRange(), 0, 800);
}

TEST_F(PlotRootTest, ZoomWithoutWidthKeepsAValidRange) {
    root.setRect({0, 0, 0, 80});
    root.setWaveData(mono(), nullptr, true);
    // With no width, the anchor's fraction would be a division by zero. The zoom still applies, as
    // if anchored at the left edge.
    root.zoomAt(2, 1, {50, 0}, false);
    EXPECT_TRUE(std::isfinite(root.visibleRange().lo));
    EXPECT_TRUE(std::isfinite(root.visibleRange().hi));
    expectRange(root.visibleRange(), 0, 500);
    // An anchor beyond the width counts as the right edge.
    root.setRect({0, 0, 100, 80});
    // The anchor is limited to pixel 100, which shows sample 500. Zoom 4 leaves 250 samples ending
    // there.
    root.zoomAt(4, 1, {400, 0}, false);
    expectRange(root.visibleRange(), 250, 500);
    // A zoom that is not a number is ignored; letting it through would turn both ends of the range
    // into NaN.
    root.zoomAt(std::nan(""), 1, {10, 0}, false);
    expectRange(root.visibleRange(), 250, 500);
}

TEST_F(PlotRootTest, ZoomInformation) {
    root.setWaveData(mono(), nullptr, true);
    ZoomInfo z = root.getZoomInfo();
    EXPECT_EQ(z.xMin, 1.0);
    EXPECT_DOUBLE_EQ(z.xMax, 1000.0 / (100.0 / 25.0));
    EXPECT_EQ(z.uniform, 0);
    root.setRect({0, 0, 2, 80});
    // Widths below 5 pixels count as 5, which keeps the limit finite: 1000 / 0.2 = 5000.
    EXPECT_DOUBLE_EQ(root.getZoomInfo().xMax, 1000.0 / (5.0 / 25.0));
    root.setLogFrequency(true);
    z = root.getZoomInfo();
    // On the logarithmic axis the limit is a fixed 24 and depends neither on the width nor on the
    // sample count.
    EXPECT_EQ(z.xMax, 24.0);
    EXPECT_DOUBLE_EQ(z.xZoom, 1.0);
}

TEST_F(PlotRootTest, ChannelsAndLanes) {
    root.setWaveData(stereo(), nullptr, true);
    paint();
    EXPECT_EQ(rec.strips().size(), 1u) << "channel 0 only";
    EXPECT_EQ(root.columns(0).size(), 100u) << "one column per pixel";
    root.setChannelOverlay(true);
    paint();
    EXPECT_EQ(rec.strips().size(), 2u);
    root.setChannelOverlay(false);
    root.splitLanes = true;
    // splitLanes is a plain field with no setter to notice the change, so the root has to be
    // marked by hand.
    root.markDirty();
    paint();
    const auto strips = rec.strips();
    ASSERT_EQ(strips.size(), 2u);
    // Each lane's band lies in its own half of the 80-pixel plot.
    for (const PixelColumn& c : strips[0].pairs) EXPECT_LE(c.second, 40.0f);
    // Strip pairs are pixel rows that grow downwards: first is the upper end and second the lower,
    // so the lower lane is checked by its first.
    for (const PixelColumn& c : strips[1].pairs) EXPECT_GE(c.first, 40.0f);
    root.setTraceEnabled(false);
    paint();
    EXPECT_EQ(rec.count(kOpColumnStrip), 0);
}

TEST_F(PlotRootTest, PlotRectAndCoordinates) {
    // An inset larger than the root leaves a plot one pixel high, and a negative one counts as 0,
    // so the height used as a divisor never reaches zero.
    root.setBottomInset(500);
    EXPECT_EQ(root.getPlotRect(), (jx::Rect{0, 0, 100, 1}));
    root.setBottomInset(-4);
    EXPECT_EQ(root.getPlotRect(), (jx::Rect{0, 0, 100, 80}));
    root.setBottomInset(20);
    root.setWaveData(mono(), nullptr, true);
    // The inset of 20 leaves 60 rows for the values 1 down to -1, so -1 is at row 60 and 0 at row
    // 30.
    EXPECT_DOUBLE_EQ(root.valueToPixelY(-1.0), 60.0);
    EXPECT_DOUBLE_EQ(root.valueToPixelY(1.0), 0.0);
    EXPECT_DOUBLE_EQ(root.pixelToValueY(30), 0.0);
    EXPECT_DOUBLE_EQ(root.valueToPixelX(500, {0, 0, 100, 80}), 50.0);
    EXPECT_DOUBLE_EQ(root.pixelToValueX(25), 250.0);
    EXPECT_DOUBLE_EQ(root.frequencyToBin(123.0), 123.0) << "time-domain, linear";
    root.setSpectrumData(mono(), true, {0, 22050}, {0, 22050});
    // The 1000 bins are spread over 0 to 22050, and half of that frequency is bin 500.
    EXPECT_DOUBLE_EQ(root.frequencyToBin(11025.0), 500.0);
    root.setRangeY(1, 1);
    // An empty value range has no scale, so the result is 0 instead of a division by zero.
    EXPECT_EQ(root.valueToPixelY(0.5), 0.0);
}

TEST_F(PlotRootTest, FillModeAndTransformApplyToTheColumns) {
    std::vector<float> positive(1000, 0.4f);
    root.setWaveData({positive.data(), nullptr, 1, 1000}, nullptr, true);
    root.setDisplayOption(kFillToZero);
    paint();
    // Every sample is 0.4, so a lower end of 0 can only come from the fill mode stretching the
    // column to the zero line.
    EXPECT_EQ(root.columns(0)[10].first, 0.0f);
    EXPECT_FLOAT_EQ(root.columns(0)[10].second, 0.4f);
    root.setDisplayOption(kFillToNone);
    // The transform receives the position in samples along with the value. Column 10 starts at
    // sample 100 and is unchanged; column 60 starts at 600 and is raised by 1.
    root.setValueTransform([](double x, float v) { return v + float(x >= 500 ? 1 : 0); });
    paint();
    EXPECT_FLOAT_EQ(root.columns(0)[10].first, 0.4f);
    EXPECT_FLOAT_EQ(root.columns(0)[60].first, 1.4f);
}

TEST_F(PlotRootTest, PyramidPathOnlyWithAUsablePyramid) {
    std::vector<float> big(64000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = std::sin(double(i) * 0.001);
    const PlotDataDescriptor data{big.data(), nullptr, 1, uint32_t(big.size())};
    PeakPyramid peaks;
    ASSERT_TRUE(peaks.build(data, 16, 2));
    root.setWaveData(data, &peaks, true);
    // The root keeps the address it was given, so a pyramid must outlive its use by the root.
    EXPECT_EQ(root.peaks(), &peaks);
    PeakPyramid broken = peaks;
    broken.channelCount = 2; // levels that no longer hold a block per channel at the top
    // usable() decides whether the altered copy still counts as a pyramid, so the rejection is
    // checked only if it says no.
    if (!broken.usable()) {
        root.setWaveData(data, &broken, true);
        EXPECT_EQ(root.peaks(), nullptr);
    }
    broken.levels.clear();
    root.setWaveData(data, &broken, true);
    EXPECT_EQ(root.peaks(), nullptr) << "a pyramid without levels is none";
    root.setWaveData(data, &peaks, true);
    paint();
    // Whole view: each column brackets its 640 samples.
    const PixelColumn c = root.columns(0)[50];
    // Column 50 covers samples 32000 to 32639, where the sine rises, so its least value is at the
    // start and its greatest at the end. Inequalities are used because a pyramid block may reach
    // past the column's edges.
    EXPECT_LE(c.first, std::sin(50 * 640 * 0.001) + 1e-6);
    EXPECT_GE(c.second, std::sin(51 * 640 * 0.001 - 0.001) - 1e-6);
}

TEST_F(PlotRootTest, ColoursFollowTheStyleSheetWhenTheContentRectChanges) {
    ScopedWidgetContext scoped;
    css::installStyleEngine();
    css::StyleContextHolder holder;
    // The flag is set first, so that the holder gives the root a context of its own to carry the
    // two colour variables.
    root.flags2 |= QVWidget::kOwnStyleContext;
    holder.ensureOwnContext(root);
    ASSERT_NE(holder.context, nullptr);
    holder.context->variables.add(QVID("--waveform-left").value, css::StyleValue::color(0xFF0000FFu));
    holder.context->variables.add(QVID("--waveform-right").value, css::StyleValue::color(0xFF00FF00u));
    std::vector<std::string> log;
    auto* layer = new LogLayer(log, "l", 0xFF000000u);
    root.addLayer(layer);
    root.rightStyle.coloursFollowStyle = 0;
    // The padding changes the content rectangle, and that is what makes the root look its colours
    // up again; adding the variables alone is not relied on.
    root.setPadding(1, 1, 1, 1);
    EXPECT_EQ(root.leftStyle.fillTopColour, 0xFF0000FFu);
    EXPECT_EQ(root.leftStyle.fillBottomColour, 0xFF0000FFu);
    EXPECT_EQ(root.leftStyle.upperEdgeColour, 0xFF0000FFu);
    EXPECT_EQ(root.leftStyle.lowerEdgeColour, 0xFF0000FFu);
    EXPECT_EQ(root.rightStyle.fillTopColour, 0xFF2040FFu) << "not following";
    EXPECT_GE(layer->invalidated, 1);
    // The holder is local and goes before the fixture's root, so the root must let go of its
    // context here.
    holder.detach(root);
}

} // namespace
} // namespace qv
