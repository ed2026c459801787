// The peak search over the plot's columns and the labels' placement.
#include "analyzers/peak_labels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analyzers/tests/plot_layer_test_support.h"
#include "render/draw_commands.h"
#include "ui/style/computed_style.h"

namespace qv {
namespace {

// Feeds small level arrays to the peak search, then paints a plot root with made-up spectra and
// checks which labels the layer places and draws. The search tests go through peaks(), which fixes
// the prominence at 6 dB. The layer tests build a spectrum with addPeak(), hand it over and paint
// with show(), and then read layer.placed or the commands in rec. Peaks have to be added before
// show(), because that call fills both.
std::vector<int32_t> peaks(std::vector<float> v, int32_t limit = 20, float threshold = -100) {
    return findPeakColumns(v.data(), int32_t(v.size()), threshold, 6, limit);
}

TEST(FindPeakColumns, PlateausProminenceThresholdAndRanking) {
    // The plateau covers columns 2 and 3, and its middle, 2.5, rounds down to 2. Columns 2 to 4
    // give 3 exactly.
    EXPECT_EQ(peaks({0, 0, 10, 10, 0, 0}), (std::vector<int32_t>{2})) << "a plateau gives its middle";
    EXPECT_EQ(peaks({0, 0, 10, 10, 10, 0, 0}), (std::vector<int32_t>{3}));
    EXPECT_TRUE(peaks({0, 0, 5, 0, 0}).empty()) << "5 dB above its valley";
    EXPECT_EQ(peaks({0, 0, 6, 0, 0}), (std::vector<int32_t>{2}));
    // The 20 at column 1 has valleys of 0 and 15 beside it. Measured from 15 it stands out by 5,
    // under the required 6, and is dropped; measured from 0 it would be kept.
    EXPECT_EQ(peaks({0, 20, 15, 30, 0}), (std::vector<int32_t>{3})) << "the higher valley counts";
    EXPECT_TRUE(peaks({-90, -90, -80, -90, -90}, 20, -75).empty()) << "below the threshold";
    EXPECT_TRUE(peaks({0, 10, 20}).empty()) << "no fall after it";
    EXPECT_EQ(peaks({0, 10, 0, 30, 0, 20, 0, 30, 0}), (std::vector<int32_t>{3, 7, 5, 1}))
        << "ties keep their order";
    // The limit cuts after the ranking. Cutting during the scan would return columns 1 and 3 and
    // lose the 40 at column 7.
    EXPECT_EQ(peaks({0, 10, 0, 30, 0, 20, 0, 40, 0}, 2), (std::vector<int32_t>{7, 3}));
}

// Derived members are destroyed before base members, so layer goes before root, which still lists
// it. The base TearDown() empties that list first; an override here would have to call it.
class PeakLabelsTest : public kmo_test::PlotLayerFixture {
protected:
    static constexpr double kRate = 48000;
    static constexpr uint32_t kBins = 4097;
    void SetUp() override {
        PlotLayerFixture::SetUp();
        layer.sampleRate = kRate;
        root.addLayer(&layer);
        spectrum.assign(kBins, -100.0f);
    }
    // 4097 bins span 0 to 24000 Hz in 4096 steps, which makes a step 5.859375 Hz.
    double binHz() const { return kRate / 2.0 / double(kBins - 1); }
    // A peak of that level at a frequency, 2 dB down per bin.
    void addPeak(double hz, float level) {
        // The centre can fall between bins: 440 / 5.859375 is 75.09. At 12 dB per bin, bin 75 then
        // gets the level less 1.1 dB and bin 76 the level less 10.9 dB.
        const double centre = hz / binHz();
        for (uint32_t k = 0; k < kBins; ++k) {
            const float v = level - float(std::fabs(double(k) - centre) * 12.0);
            // Taking the maximum lets peaks overlap in any order: a weaker one never lowers a
            // stronger one or the floor.
            spectrum[k] = std::max(spectrum[k], v);
        }
    }
    void show() {
        PlotDataDescriptor d;
        d.channel0 = spectrum.data();
        d.channelCount = 1;
        d.length = kBins;
        d.spectral = 1;
        root.setSpectrumData(d, true, {0.0, kRate / 2}, {20.0, 20000.0});
        paintRoot();
    }
    PlotLayerPeakLabels layer;
    std::vector<float> spectrum;
};

TEST_F(PeakLabelsTest, A440PeakReadsItsFrequencyAndNote) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    addPeak(440.0, -10);
    show();
    ASSERT_EQ(layer.placed.size(), 1u);
    // Bin 75 lies at 439.45 Hz, 0.55 Hz off, so reporting that bin's own frequency would fail this
    // tolerance.
    EXPECT_NEAR(layer.placed[0].frequency, 440.0, 0.5);
    EXPECT_EQ(runsOf("440 Hz").size(), 1u);
    EXPECT_EQ(runsOf("A4").size(), 1u);
    const jx::Rect box = layer.placed[0].box;
    EXPECT_EQ(box.x, layer.placed[0].column + 8) << "right of the peak";
    EXPECT_NEAR(runsOf("440 Hz")[0].x, box.x + 5, 0.5);
}

TEST_F(PeakLabelsTest, TheHighestFiveOfSixWhenThereIsRoom) {
    // On whole bins, so that the columns show the levels exactly.
    const int bins[] = {10, 25, 68, 170, 426, 1024};
    // Ranked by level the bins are 68, 426, 25, 1024, 170, 10. The last, at -40 dB, is the one
    // left out.
    const float level[] = {-40, -20, -10, -30, -15, -25};
    for (int i = 0; i < 6; ++i) addPeak(bins[i] * binHz(), level[i]);
    show();
    ASSERT_EQ(layer.placed.size(), 5u);
    std::vector<long> got;
    for (const auto& p : layer.placed) got.push_back(std::lround(p.frequency / binHz()));
    EXPECT_EQ(got, (std::vector<long>{68, 426, 25, 1024, 170}));
}

TEST_F(PeakLabelsTest, LeftWhenNoRoomRightAndUpWhenBlocked) {
    // Both peaks fall near the right edge, at about columns 985 and 976 of 1000, so their boxes
    // compete for the same space. The louder one is placed first.
    addPeak(18000, -60);
    addPeak(17000, -62);
    show();
    ASSERT_EQ(layer.placed.size(), 2u);
    const auto& first = layer.placed[0];
    EXPECT_EQ(first.box.right(), first.column - 8) << "no room on the right";
    const auto& second = layer.placed[1];
    EXPECT_LT(second.box.bottom(), first.box.y) << "moved up above the first";
    EXPECT_GE(second.box.y, 4);
}

TEST_F(PeakLabelsTest, LabelsThatWouldPassTheTopAreDropped) {
    // Loud peaks close together: their boxes pile up to the top and stop.
    for (int i = 0; i < 5; ++i) addPeak(17000 + 250 * i, 0);
    // Leaves room in the limit for all five peaks, so a smaller count comes from missing space.
    layer.maxLabels = 5;
    show();
    EXPECT_LT(layer.placed.size(), 5u);
    for (const auto& p : layer.placed) EXPECT_GE(p.box.y, 4);
}

TEST_F(PeakLabelsTest, AColumnBufferOfAnotherWidthDrawsNothing) {
    addPeak(440.0, -10);
    show();
    rec.list.clear();
    // The columns held by root were made for a width of 1000. At 999 they would not match the
    // pixels, so the layer gives up and also forgets the labels from show().
    layer.paintOver(rec.list, {0, 0, 999, 300});
    EXPECT_TRUE(layer.placed.empty());
    EXPECT_TRUE(rec.opcodes().empty());
}

// The layer's own threshold: 10 % of the vertical range up from its
// bottom, -107.4 dB on -120 .. 6 dB.
TEST_F(PeakLabelsTest, PeaksInTheBottomTenthOfTheRangeGetNoLabel) {
    const struct {
        float level;
        size_t labels;
    } cases[] = {{-110.0f, 0}, {-104.0f, 1}};
    for (const auto& c : cases) {
        // The usual -100 floor would itself lie above the -107.4 threshold. Refilling also removes
        // the peak of the case before.
        spectrum.assign(kBins, -120.0f);
        addPeak(75 * binHz(), c.level);
        show();
        EXPECT_EQ(layer.placed.size(), c.labels) << c.level << " dB";
        float top = -1000;
        for (const auto& column : root.columns(0)) top = std::max(top, column.second);
        EXPECT_EQ(top > -107.4f, c.labels == 1) << top << " dB drawn";
    }
}

// One label as drawn: the leader line from the peak to the box's near
// side, the dot on the peak, the box and its two texts, in the colours
// that fall back to the readout's.
TEST_F(PeakLabelsTest, TheLabelsLeaderDotAndBox) {
    if (!hasFonts) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    addPeak(440.0, -10);
    show();
    // The layer's commands alone, without the trace under them.
    rec.list.clear();
    layer.paintOver(rec.list, plot());
    ASSERT_EQ(layer.placed.size(), 1u);
    const auto& label = layer.placed[0];
    const float peakX = float(label.column) + 0.5f;
    const float peakY = float(root.valueToPixelY(root.columns(0)[size_t(label.column)].second));
    struct Op {
        uint32_t op;
        std::vector<float> f;
        uint32_t colour = 0;
    };
    std::vector<Op> ops;
    rec.each([&](uint32_t op, const uint8_t* p, const DrawListRecord&) {
        if (op == kOpMoveTo || op == kOpLineTo)
            ops.push_back({op, {readField<float>(p, 0), readField<float>(p, 4)}});
        if (op == kOpCircle)
            ops.push_back({op, {readField<float>(p, 0), readField<float>(p, 4), readField<float>(p, 8)}});
        if (op == kOpRoundedRect) {
            std::vector<float> f;
            for (uint32_t i = 0; i < 5; ++i) f.push_back(readField<float>(p, 4 * i));
            ops.push_back({op, f});
        }
        if (op == kOpFillColor) ops.push_back({op, {}, readField<uint32_t>(p, 4)});
        if (op == kOpStrokeColor) ops.push_back({op, {readField<float>(p, 0)}, readField<uint32_t>(p, 8)});
    });
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(ops[0].op, uint32_t(kOpMoveTo));
    EXPECT_FLOAT_EQ(ops[0].f[0], peakX);
    EXPECT_FLOAT_EQ(ops[0].f[1], peakY);
    EXPECT_EQ(ops[1].op, uint32_t(kOpLineTo));
    EXPECT_FLOAT_EQ(ops[1].f[0], float(label.box.x)) << "to the left side of a box on the right";
    // The line's end follows the peak's height but stays 3 px inside the box. Here the peak is
    // near y = 40 and the box covers 4 .. 34, so the line ends at 31.
    EXPECT_FLOAT_EQ(ops[1].f[1], std::clamp(peakY, float(label.box.y + 3), float(label.box.bottom() - 3)));
    EXPECT_EQ(ops[2].op, uint32_t(kOpStrokeColor));
    EXPECT_EQ(ops[2].colour, 0x28FFFFFFu);
    EXPECT_FLOAT_EQ(ops[2].f[0], 1.0f);
    EXPECT_EQ(ops[3].op, uint32_t(kOpCircle));
    EXPECT_EQ(ops[3].f, (std::vector<float>{peakX, peakY, 2.0f}));
    EXPECT_EQ(ops[4].op, uint32_t(kOpFillColor));
    EXPECT_EQ(ops[4].colour, 0x96FFFFFFu);
    EXPECT_EQ(ops[5].op, uint32_t(kOpRoundedRect));
    EXPECT_EQ(ops[5].f, (std::vector<float>{float(label.box.x), float(label.box.y), float(label.box.width),
                                            float(label.box.height), 3.0f}));
    EXPECT_EQ(ops[6].colour, 0xFF000000u);
    EXPECT_EQ(ops[7].op, uint32_t(kOpStrokeColor));
    EXPECT_EQ(ops[7].colour, 0x28FFFFFFu);
    // Above the peak by the box's height and 18, two lines of 12 px and 3 around them.
    EXPECT_EQ(label.box.height, 2 * 3 + 2 * 12);
    // With a height of 30 the box would start 48 px above the peak. A peak near y = 40 gives about
    // -8, so the minimum of 4 applies.
    EXPECT_EQ(label.box.y, std::max(int32_t(std::lround(peakY)) - (label.box.height + 18), 4));
    const auto hz = runsOf("440 Hz"), note = runsOf("A4");
    ASSERT_EQ(hz.size(), 1u);
    ASSERT_EQ(note.size(), 1u);
    EXPECT_NEAR(hz[0].y, label.box.y + 3, 1.0);
    EXPECT_NEAR(note[0].y, label.box.y + 3 + 12, 1.0) << "one line below";
    EXPECT_EQ(note[0].colour, 0x96FFFFFFu);
}

// Colours are read once per style generation of the owner; a style change
// drops the cached font.
TEST_F(PeakLabelsTest, ColoursOncePerStyleGeneration) {
    addPeak(440.0, -10);
    show();
    paintRoot();
    EXPECT_EQ(layer.styleReads, 1u);
    css::ComputedStyle style;
    root.onComputedStyleChanged(&style);
    if (hasFonts) {
        // The font goes at the style change itself, not at the next paint. Without fonts a null
        // pointer here would prove nothing.
        EXPECT_EQ(layer.font.get(), nullptr);
    }
    paintRoot();
    paintRoot();
    EXPECT_EQ(layer.styleReads, 2u);
}

} // namespace
} // namespace qv
