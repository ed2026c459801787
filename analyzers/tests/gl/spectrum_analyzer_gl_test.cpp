// The spectrum analyzer end to end on the GL renderer, read back on EGL
// surfaceless: a thread standing in for the audio thread writes a 1 kHz
// sine at -6 dBFS into a real audio tap, the view takes the tap through
// attachVisualizers, and is laid out, painted and captured frame by frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "analyzers/spectrum_analyzer.h"
#include "analyzers/tests/gl/tone_player.h"
#include "audio/audio_tap.h"
#include "render/gl/tests/gl_fixture.h"
#include "ui/core/widget_context.h"
#include "ui/style/paint_props.h"
#include "ui/text/tests/label_test_support.h"

namespace qv {
namespace {

using test::near;
using test::Rgba;

constexpr double kRate = 48000;
constexpr uint32_t kBlock = 256;
constexpr int32_t kWidth = 800, kHeight = 300;

class SpectrumOnGL : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        if (fonts.open()) fonts.registry.setDefaultMonospace("DejaVu Sans", 12);
        setSize(kWidth, kHeight);
        viewport.clearColor = 0xFF000000u;
        top.setRect({0, 0, kWidth, kHeight});
        view = new QVSpectrumAnalyzer;
        top.insertChild(view, 0, nullptr, 0);
        view->setRect({0, 0, kWidth, kHeight});
        player.start(tap, kRate, kBlock, 1000.0, std::pow(10.0, -6.0 / 20.0));
    }
    void TearDown() override {
        player.stop();
        if (view) {
            top.removeChild(view, 0);
            delete view;
        }
        GLTest::TearDown();
    }
    void paintFrame() {
        top.layoutWindowTree();
        list().clear();
        PaintProps props;
        top.paintRoot(list(), props);
        ASSERT_TRUE(capture());
    }
    // Frames until the trace's highest column stands at 1 kHz at the tone's
    // level, -6 dB within the window's scalloping (false after 30 s). The
    // first transforms after the tone starts see a window only partly filled
    // with it and stand a few dB lower; a loaded machine may paint one of
    // those after the tone is already in its column.
    bool runUntilTheToneShows() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            paintFrame();
            if (HasFatalFailure()) return false;
            if (peakColumn() >= 0 && std::abs(peakColumn() - expectedColumn()) <= 2 &&
                std::abs(peakLevel() + 6.0f) <= 1.5f)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int32_t peakColumn() const {
        const PixelColumns& c = view->root.columns(0);
        if (view->root.data().length != uint32_t(QVSpectrumAnalyzer::kDefaultFftSize / 2 + 1) || c.empty())
            return -1;
        int32_t best = 0;
        for (int32_t i = 1; i < int32_t(c.size()); ++i)
            if (c[size_t(i)].second > c[size_t(best)].second) best = i;
        return best;
    }
    float peakLevel() const { return view->root.columns(0)[size_t(peakColumn())].second; }
    int32_t expectedColumn() const {
        const jx::Rect p = view->root.getPlotRect();
        return int32_t(std::lround(view->root.valueToPixelX(1000.0, p))) - p.x;
    }
    // A pixel of the view in the captured frame.
    Rgba viewAt(int32_t x, int32_t y) const {
        const WidgetPoint p = view->root.convertToRoot({x, y});
        return at(p.x, p.y);
    }

    ScopedWidgetContext scoped;
    // Outlives the lists that hold its glyphs.
    test::LabelFonts fonts;
    QVWidget top;
    QVSpectrumAnalyzer* view = nullptr;
    qva::AudioTap tap;
    test::TonePlayer player;
};

TEST_F(SpectrumOnGL, ShowsTheToneOverTheGridAndTheKeysAlongTheBottom) {
    ASSERT_EQ(attachVisualizers(&top, &tap), 1);
    ASSERT_TRUE(runUntilTheToneShows()) << "peak column " << peakColumn() << ", want " << expectedColumn()
                                        << "; level " << (peakColumn() >= 0 ? peakLevel() : -1000.0f);
    EXPECT_NEAR(peakLevel(), -6.0f, 1.5f) << "within the window's scalloping";
    const jx::Rect plot = view->root.getPlotRect();
    const int32_t x1k = plot.x + int32_t(std::lround(view->root.valueToPixelX(1000.0, plot) - plot.x));
    const int32_t lineX = plot.x + int32_t(std::lround(view->grid.frequencyTicks.offsetOf(1000.0)));
    EXPECT_NEAR(lineX, x1k, 1);
    // The major line at 1 kHz near the bottom, where the tone's trace is not:
    // 0x28 of white over black.
    const int32_t low = plot.y + plot.height - 6;
    EXPECT_TRUE(near(viewAt(lineX, low), {40, 40, 40, 255}, 3));
    EXPECT_TRUE(near(viewAt(lineX + 4, low), {0, 0, 0, 255}, 3)) << "nothing beside it";
    // The trace: the spectrum's colour at the tone's peak.
    const int32_t peakY = int32_t(std::lround(view->root.valueToPixelY(peakLevel())));
    bool lit = false;
    for (int32_t dy = -2; dy <= 2 && !lit; ++dy)
        for (int32_t dx = -1; dx <= 1 && !lit; ++dx) {
            const Rgba p = viewAt(plot.x + peakColumn() + dx, peakY + dy);
            lit = p.b > 150 && p.g > 100; // 0xFFF0C060: blue and green
        }
    EXPECT_TRUE(lit) << "the trace at the peak";
    // The root's content ends above the scroll bar row.
    const int32_t bottom = view->root.getContentRect().bottom();
    const Rgba bottomBefore = viewAt(kWidth / 2, bottom - 1);

    // The keys: a strip along the bottom 34 pixels, the plot above it.
    view->setKeyboardVisible(true);
    ASSERT_TRUE(runUntilTheToneShows());
    EXPECT_EQ(view->root.getPlotRect().height, plot.height - 34);
    const Rgba keyLine{0x60, 0x68, 0x74, 255};
    EXPECT_FALSE(near(bottomBefore, keyLine, 3)) << "no far edge before";
    EXPECT_TRUE(near(viewAt(kWidth / 2, bottom - 1), keyLine, 3)) << "the far edge line";
    // C#4's black key, from the strip's top edge.
    const double cSharp = 440.0 * std::exp2((61.0 - 69.0) / 12.0);
    const int32_t cx = int32_t(std::lround(view->root.valueToPixelX(cSharp, view->root.getPlotRect())));
    EXPECT_TRUE(near(viewAt(cx, bottom - 34 + 5), keyLine, 3)) << "a black key";
    const double e4 = 440.0 * std::exp2((64.0 - 69.0) / 12.0);
    const int32_t ex = int32_t(std::lround(view->root.valueToPixelX(e4, view->root.getPlotRect())));
    EXPECT_TRUE(near(viewAt(ex, bottom - 34 + 5), {0, 0, 0, 255}, 3)) << "a white key";

    // The peak label: a box above the tone with its texts.
    auto brightIn = [&](const jx::Rect& r) {
        int n = 0;
        for (int32_t y = r.y; y < r.bottom(); ++y)
            for (int32_t x = r.x; x < r.right(); ++x) {
                const Rgba p = viewAt(x, y);
                n += p.r > 80 && p.g > 80 && p.b > 80;
            }
        return n;
    };
    if (!fonts.current) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    view->setPeakLabelsVisible(true);
    ASSERT_TRUE(runUntilTheToneShows());
    ASSERT_FALSE(view->peakLabels.placed.empty());
    const auto& label = view->peakLabels.placed[0];
    EXPECT_NEAR(label.frequency, 1000.0, 3.0);
    EXPECT_GT(brightIn(label.box), 10) << "its texts";
    view->setPeakLabelsVisible(false);
    paintFrame();
    EXPECT_EQ(brightIn(label.box), 0) << "gone with the labels";
}

} // namespace
} // namespace qv
