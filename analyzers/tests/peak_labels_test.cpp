// The peak search over the plot's columns and the labels' placement.
#include "analyzers/peak_labels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analyzers/tests/plot_layer_test_support.h"

namespace qv {
namespace {

std::vector<int32_t> peaks(std::vector<float> v, int32_t limit = 20, float threshold = -100) {
    return findPeakColumns(v.data(), int32_t(v.size()), threshold, 6, limit);
}

TEST(FindPeakColumns, PlateausProminenceThresholdAndRanking) {
    EXPECT_EQ(peaks({0, 0, 10, 10, 0, 0}), (std::vector<int32_t>{2})) << "a plateau gives its middle";
    EXPECT_EQ(peaks({0, 0, 10, 10, 10, 0, 0}), (std::vector<int32_t>{3}));
    EXPECT_TRUE(peaks({0, 0, 5, 0, 0}).empty()) << "5 dB above its valley";
    EXPECT_EQ(peaks({0, 0, 6, 0, 0}), (std::vector<int32_t>{2}));
    EXPECT_EQ(peaks({0, 20, 15, 30, 0}), (std::vector<int32_t>{3})) << "the higher valley counts";
    EXPECT_TRUE(peaks({-90, -90, -80, -90, -90}, 20, -75).empty()) << "below the threshold";
    EXPECT_TRUE(peaks({0, 10, 20}).empty()) << "no fall after it";
    EXPECT_EQ(peaks({0, 10, 0, 30, 0, 20, 0, 30, 0}), (std::vector<int32_t>{3, 7, 5, 1}))
        << "ties keep their order";
    EXPECT_EQ(peaks({0, 10, 0, 30, 0, 20, 0, 40, 0}, 2), (std::vector<int32_t>{7, 3}));
}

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
    double binHz() const { return kRate / 2.0 / double(kBins - 1); }
    // A peak of that level at a frequency, 2 dB down per bin.
    void addPeak(double hz, float level) {
        const double centre = hz / binHz();
        for (uint32_t k = 0; k < kBins; ++k) {
            const float v = level - float(std::fabs(double(k) - centre) * 12.0);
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
    const float level[] = {-40, -20, -10, -30, -15, -25};
    for (int i = 0; i < 6; ++i) addPeak(bins[i] * binHz(), level[i]);
    show();
    ASSERT_EQ(layer.placed.size(), 5u);
    std::vector<long> got;
    for (const auto& p : layer.placed) got.push_back(std::lround(p.frequency / binHz()));
    EXPECT_EQ(got, (std::vector<long>{68, 426, 25, 1024, 170}));
}

TEST_F(PeakLabelsTest, LeftWhenNoRoomRightAndUpWhenBlocked) {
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
    layer.maxLabels = 5;
    show();
    EXPECT_LT(layer.placed.size(), 5u);
    for (const auto& p : layer.placed) EXPECT_GE(p.box.y, 4);
}

TEST_F(PeakLabelsTest, AColumnBufferOfAnotherWidthDrawsNothing) {
    addPeak(440.0, -10);
    show();
    rec.list.clear();
    layer.paintOver(rec.list, {0, 0, 999, 300});
    EXPECT_TRUE(layer.placed.empty());
    EXPECT_TRUE(rec.opcodes().empty());
}

} // namespace
} // namespace qv
